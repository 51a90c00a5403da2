/*
 * Checks SMTP URLs and hands one message to a mail server through libcurl. send_mail() validates
 * the URL, decides from its scheme and host whether TLS is required, sets up a handle and blocks
 * until the transfer ends. libcurl pulls the message text through read_upload(), which keeps its
 * position in an Upload. Failures of every kind come back as false.
 */
#include "smtp_sender.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "net/curl_transfer.h"

namespace tavrelin::relay {

namespace {

// Holds a reference, so the message must outlive the transfer; send_mail() ensures this by
// performing it before returning.
struct Upload {
  const std::string& text;
  std::size_t sent = 0;
};

// Copies the next piece and advances the position. With 40000 bytes and a 16384-byte buffer, the
// calls return 16384, 16384 and 7232; a further call would return 0, which libcurl takes as the
// end.
std::size_t read_upload(char* buffer, std::size_t size, std::size_t count, void* data) {
  auto* upload = static_cast<Upload*>(data);
  const std::size_t room = size * count;
  const std::size_t left = upload->text.size() - upload->sent;
  const std::size_t n = std::min(room, left);
  std::memcpy(buffer, upload->text.data() + upload->sent, n);
  upload->sent += n;
  return n;
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string smtp_host(const std::string& url) {
  std::string rest;
  if (starts_with(url, "smtps://")) rest = url.substr(8);
  else if (starts_with(url, "smtp://")) rest = url.substr(7);
  else return {};
  rest = rest.substr(0, rest.find('/'));
  if (rest.find('@') != std::string::npos) return {};  // credentials belong in their own settings
  std::string host;
  // An IPv6 address contains colons, so its end is the closing bracket and not the first colon:
  // [::1]:25 gives ::1.
  if (!rest.empty() && rest[0] == '[') {
    const auto close = rest.find(']');
    if (close == std::string::npos) return {};
    host = rest.substr(1, close - 1);
  } else {
    host = rest.substr(0, rest.find(':'));
  }
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  return host;
}

// Expects the form smtp_host() returns: lower case, with no brackets around an IPv6 address.
bool is_loopback_host(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

const char* smtp_url_problem(const std::string& url) {
  // The bytes are read as unsigned; as signed chars, those from 0x80 up could be negative and
  // count as control characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return "setting smtp_url must not contain spaces or control characters.";
  if (smtp_host(url).empty()) return "setting smtp_url must be smtps://host[:port] or smtp://host[:port].";
  return nullptr;
}

bool send_mail(const SmtpSettings& settings, const std::string& to, const std::string& message) {
  if (settings.url.empty() || smtp_url_problem(settings.url)) return false;
  net::initialiseCurlOnce();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return false;
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + to + ">").c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipient_guard(recipients, &curl_slist_free_all);
  if (!recipients) return false;

  const bool secure_from_start = starts_with(settings.url, "smtps://");
  // smtp:// to another computer must switch to TLS (STARTTLS) or fail;
  // only a server on loopback may be spoken to in the clear.
  const long use_ssl = secure_from_start || !is_loopback_host(smtp_host(settings.url)) ? CURLUSESSL_ALL : CURLUSESSL_NONE;
  const std::string from = "<" + settings.from_address + ">";
  Upload upload{message};
  CURL* handle = curl.get();
  // Each option is set only if the ones before it succeeded, and the result is tested once before
  // the transfer. A refused TLS or verification option therefore stops the mail instead of sending
  // it with weaker settings.
  bool prepared = curl_easy_setopt(handle, CURLOPT_URL, settings.url.c_str()) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075500
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps") == CURLE_OK;
#else
  prepared = prepared &&
             curl_easy_setopt(handle, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_SMTP | CURLPROTO_SMTPS)) == CURLE_OK;
#endif
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_USE_SSL, use_ssl) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  // The value 2 makes libcurl require that the certificate matches the host name, in addition to
  // the chain check above.
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  if (!settings.ca_file.empty())
    prepared = prepared && curl_easy_setopt(handle, CURLOPT_CAINFO, settings.ca_file.c_str()) == CURLE_OK;
  // Without a username no credentials are set.
  if (!settings.username.empty()) {
    prepared = prepared && curl_easy_setopt(handle, CURLOPT_USERNAME, settings.username.c_str()) == CURLE_OK;
    prepared = prepared && curl_easy_setopt(handle, CURLOPT_PASSWORD, settings.password.c_str()) == CURLE_OK;
  }
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.c_str()) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_READFUNCTION, &read_upload) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_READDATA, &upload) == CURLE_OK;
  // The setter is variadic and does not convert its argument, so the size must be cast to
  // curl_off_t.
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size())) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, settings.timeout_ms) == CURLE_OK;
  // Connecting gets at most 10 seconds of the total: 20000 ms gives 10000, while 3000 ms stays
  // 3000.
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, std::min(settings.timeout_ms, 10000L)) == CURLE_OK;
  // Keeps libcurl from using signals for timeouts, which would be unsafe in a process with several
  // threads.
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  if (!prepared) return false;
  return curl_easy_perform(handle) == CURLE_OK;
}

}  // namespace tavrelin::relay
