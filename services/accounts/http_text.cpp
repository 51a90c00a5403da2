/*
 * Converts between the text of web requests and plain values: percent-coding, query strings,
 * e-mail addresses and timestamps. The functions keep no state between calls. Query parsing builds
 * on percentDecode, and e-mail clean-up on trim.
 */
#include "http_text.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace tavrelin::accounts {

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// The cast matters because std::isspace is undefined for negative values, which a plain char can
// hold for bytes above 127.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

// Malformed escapes are kept as they stand: "%zz" stays "%zz", while "%2B" gives 2 * 16 + 11 = 43,
// a plus sign. A literal plus becomes a space.
std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// A space is written as %20, not as a plus; percentDecode reads both.
std::string percentEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Splits before decoding, so an encoded & or = stays inside its name or value. Repeated names are
// all kept. "a=1&&b" gives a with "1" and b with an empty value; "a=b=c" gives a with "b=c".
std::multimap<std::string, std::string> parseQuery(std::string_view query) {
  std::multimap<std::string, std::string> out;
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      if (eq == std::string_view::npos) {
        out.emplace(percentDecode(pair), "");
      } else {
        out.emplace(percentDecode(pair.substr(0, eq)), percentDecode(pair.substr(eq + 1)));
      }
    }
    start = end + 1;
  }
  return out;
}

std::string trim(std::string_view text) {
  std::size_t a = 0;
  std::size_t b = text.size();
  while (a < b && isSpace(text[a])) ++a;
  while (b > a && isSpace(text[b - 1])) --b;
  return std::string(text.substr(a, b - a));
}

// Returns the trimmed, lower-case address, or an empty string when it is refused.
std::string normaliseEmail(std::string_view email) {
  std::string value = trim(email);
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (value.empty() || value.size() > 254) return {};
  for (const char c : value) {
    if (isSpace(c)) return {};
  }
  const std::size_t at = value.find('@');
  if (at == std::string::npos || at == 0 || value.find('@', at + 1) != std::string::npos) return {};
  const std::size_t dot = value.rfind('.');
  if (dot == std::string::npos || dot < at + 2 || dot + 1 >= value.size()) return {};
  return value;
}

// Formats in UTC with milliseconds: 1500 gives "1970-01-01T00:00:01.500Z".
std::string isoTime(std::int64_t epochMs) {
  const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char out[40];
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(epochMs % 1000));
  return out;
}

}  // namespace tavrelin::accounts
