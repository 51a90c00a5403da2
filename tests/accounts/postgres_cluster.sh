#!/usr/bin/env bash
# Starts or stops a private PostgreSQL cluster for the account service tests:
# its own data folder, socket folder and port, nothing shared with a system
# server. As root the server runs as the "postgres" user.
# Usage: postgres_cluster.sh start <folder> <port>   (prints the connection string)
#        postgres_cluster.sh stop <folder>
set -euo pipefail
action="$1"
dir="$2"
bin="$(dirname "$(readlink -f "$(command -v pg_ctl 2>/dev/null || ls -d /usr/lib/postgresql/*/bin/pg_ctl | sort -V | tail -1)")")"
as_owner=()
if [ "$(id -u)" -eq 0 ]; then as_owner=(runuser -u postgres --); fi

case "$action" in
  start)
    port="$3"
    rm -rf "$dir"
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U tavrelin -A trust -E UTF8 --no-instructions >"$dir/initdb.log" 2>&1
    "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir -p $port -c listen_addresses='' -c fsync=off" start >/dev/null
    "${as_owner[@]}" "$bin/createdb" -h "$dir" -p "$port" -U tavrelin accounts_test
    echo "host=$dir port=$port user=tavrelin dbname=accounts_test"
    ;;
  stop)
    [ -d "$dir/data" ] && "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
esac
