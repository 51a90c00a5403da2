#pragma once
// Sending one e-mail through the SMTP server named in the relay's
// configuration (libcurl). Encryption is required: smtps://, or smtp:// with
// STARTTLS; plain SMTP only to a server on this computer (loopback). The
// password is never logged.

#include <string>

namespace tavrelin::relay {

struct SmtpSettings {
  // smtps://host[:port] or smtp://host[:port]; empty: no mail is sent.
  std::string url;
  std::string username;
  std::string password;
  // A PEM file of authorities to trust for the server instead of the system's.
  std::string ca_file;
  // The address invitations come from, and its display name.
  std::string from_address;
  std::string from_name = "Tavrelin";
  long timeout_ms = 20000;
};

// The host of an smtp:// or smtps:// URL, lower case; empty when the URL is
// neither or has no host.
std::string smtp_host(const std::string& url);

bool is_loopback_host(const std::string& host);

// Null when the URL may be used; else why not, as a sentence.
const char* smtp_url_problem(const std::string& url);

// Sends `message` (headers and body, CRLF line ends) from settings.from_address
// to `to`. True once the server accepted it.
bool send_mail(const SmtpSettings& settings, const std::string& to, const std::string& message);

}  // namespace tavrelin::relay
