#!/usr/bin/env bash
# Makes a throw-away certificate authority and a server certificate for
# "localhost" and 127.0.0.1 signed by it, for the account service's tests.
# Usage: make_test_ca.sh <folder>   (writes ca.pem, server.pem, server-key.pem)
# With TRUST_HOME=<home folder>, also adds the authority to that home's NSS
# database ($TRUST_HOME/.pki/nssdb), which Chromium and Qt WebEngine read.
set -euo pipefail
dir="$1"
mkdir -p "$dir"
cd "$dir"
if [ ! -s ca.pem ] || [ ! -s server.pem ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Tavrelin test authority" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout ca-key.pem -out ca.pem 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server-key.pem -out server.csr 2>/dev/null
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > server.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 30 -extfile server.ext \
    -out server.pem 2>/dev/null
  rm -f server.csr server.ext ca.srl
  chmod 600 ca-key.pem server-key.pem
fi
if [ -n "${TRUST_HOME:-}" ]; then
  db="$TRUST_HOME/.pki/nssdb"
  mkdir -p "$db"
  [ -f "$db/cert9.db" ] || certutil -N -d "sql:$db" --empty-password
  certutil -D -d "sql:$db" -n "Tavrelin test authority" >/dev/null 2>&1 || true
  certutil -A -d "sql:$db" -n "Tavrelin test authority" -t "C,," -i ca.pem
fi
