/*
 * Reads the relay's JSON settings into a RelayConfig and stops at the first wrong one with a
 * sentence for the operator. load_config parses the file and hands it to config_from_json, which
 * fetches values through text and number, completes relative paths and checks settings that depend
 * on each other. Each problem ends in refuse, which throws, so a caller never receives a
 * half-checked configuration.
 */
#include "relay_config.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "smtp_sender.h"

namespace tavrelin::relay {

namespace {

using nlohmann::json;

// The sentence continues "The relay configuration ", so callers pass the rest of it, starting in
// lower case.
[[noreturn]] void refuse(const std::string& sentence) { throw std::runtime_error("The relay configuration " + sentence); }

std::string text(const json& file, const char* key, const std::string& fallback = {}) {
  const auto it = file.find(key);
  // A null counts as a missing setting, here and in number.
  if (it == file.end() || it->is_null()) return fallback;
  if (!it->is_string()) refuse(std::string("setting ") + key + " must be text.");
  return it->get<std::string>();
}

std::uint64_t number(const json& file, const char* key, std::uint64_t fallback, std::uint64_t low, std::uint64_t high) {
  const auto it = file.find(key);
  if (it == file.end() || it->is_null()) return fallback;
  // The type test comes first because it keeps negative numbers, fractions and text away from the
  // conversions after it. Both limits are allowed values.
  if (!it->is_number_unsigned() || it->get<std::uint64_t>() < low || it->get<std::uint64_t>() > high)
    refuse(std::string("setting ") + key + " must be a whole number from " + std::to_string(low) + " to " +
           std::to_string(high) + ".");
  return it->get<std::uint64_t>();
}

std::string resolved(const std::string& folder, const std::string& path) {
  // An empty path stays empty and so still means "not set"; joined to the folder it would name the
  // folder itself.
  if (path.empty() || std::filesystem::path(path).is_absolute()) return path;
  return (std::filesystem::path(folder) / path).string();
}

std::string without_trailing_slash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

bool is_origin(const std::string& url, bool allow_http) {
  const bool https = url.rfind("https://", 0) == 0;
  const bool http = url.rfind("http://", 0) == 0;
  if (!https && !(allow_http && http)) return false;
  // Skips the three characters of "://"; one of the two prefixes has matched by now, so they are
  // there.
  const std::string rest = url.substr(url.find("://") + 3);
  if (rest.empty()) return false;
  for (unsigned char c : rest)
    if (c <= 0x20 || c == 0x7f || c == '/' || c == '?' || c == '#' || c == '@' || c == '\'' || c == '"' || c == '\\')
      return false;
  return true;
}

}  // namespace

// Fields keep their defaults from RelayConfig unless the file sets them. Settings this function
// does not ask for are passed over without an error.
RelayConfig config_from_json(const json& file, const std::string& folder) {
  if (!file.is_object()) refuse("file must hold one JSON object.");
  RelayConfig config;
  config.listen_address = text(file, "listen_address", config.listen_address);
  // The upper limit of 65535 makes the cast to 16 bits lossless.
  config.port = static_cast<std::uint16_t>(number(file, "port", config.port, 0, 65535));
  config.certificate = resolved(folder, text(file, "certificate"));
  config.private_key = resolved(folder, text(file, "private_key"));
  // True when exactly one of the two is set: a certificate is no use without its key.
  if (config.certificate.empty() != config.private_key.empty())
    refuse("needs both certificate and private_key, or neither (behind a reverse proxy).");
  config.public_url = without_trailing_slash(text(file, "public_url"));
  // Participants' pages and sockets are reached over the internet: https,
  // except for a trial on this computer.
  const bool local_trial = config.public_url.rfind("http://127.0.0.1", 0) == 0 ||
                           config.public_url.rfind("http://localhost", 0) == 0;
  // A relay on this computer alone may leave it out: its own address is used.
  const bool loopback_only = config.listen_address == "127.0.0.1" || config.listen_address == "::1";
  if (!(config.public_url.empty() && loopback_only) && !is_origin(config.public_url, local_trial))
    refuse("setting public_url must be the relay's https origin, such as https://relay.example.org.");
  config.io_threads = static_cast<unsigned>(number(file, "io_threads", 0, 0, 64));
  config.account_threads = static_cast<unsigned>(number(file, "account_threads", 4, 1, 64));

  config.rooms.relay_name = text(file, "relay_name");
  if (config.rooms.relay_name.size() > 32) refuse("setting relay_name must be at most 32 characters.");
  // With these characters alone the name can stand in a link without percent-encoding.
  for (unsigned char c : config.rooms.relay_name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      refuse("setting relay_name may hold only lowercase letters and digits.");
  // The default is 12 hours; the range runs from one minute to 7 * 86400 = 604800 seconds, a week.
  config.rooms.room_lifetime = std::chrono::seconds(number(file, "room_lifetime_seconds", 43200, 60, 7 * 86400));
  config.rooms.max_rooms = number(file, "max_rooms", 2000, 1, 1000000);
  config.rooms.limits.max_connections_total =
      number(file, "max_connections_total", 20000, 1, 10000000);
  config.rooms.limits.max_connections_per_address =
      number(file, "max_connections_per_address", 512, 1, 10000000);

  config.accounts.url = without_trailing_slash(text(file, "account_service_url"));
  // Plain http is refused here even for a local trial, because call_account_service speaks only
  // https.
  if (!is_origin(config.accounts.url, false))
    refuse("setting account_service_url must be the account service's https origin.");
  config.accounts.public_key = text(file, "account_service_public_key");
  // A key shorter than 20 characters is reported as missing, just like an absent one.
  if (config.accounts.public_key.size() < 20) refuse("setting account_service_public_key is missing.");
  config.accounts.ca_file = resolved(folder, text(file, "account_service_ca_file"));
  // Given in seconds and kept in milliseconds: the default 10 becomes 10000.
  config.accounts.timeout_ms = static_cast<long>(number(file, "account_check_seconds", 10, 1, 60) * 1000);

  if (const auto origins = file.find("allowed_origins"); origins != file.end() && !origins->is_null()) {
    if (!origins->is_array()) refuse("setting allowed_origins must be a list of origins.");
    // A list in the file replaces the default origin and does not add to it, so an empty list
    // allows no origin.
    config.allowed_origins.clear();
    for (const auto& origin : *origins) {
      // The router compares origins as whole strings, so several of them in one text would never
      // match.
      if (!origin.is_string() || origin.get<std::string>().empty() || origin.get<std::string>().find_first_of(" \t\r\n,") != std::string::npos)
        refuse("setting allowed_origins must be a list of origins such as tavrelin://localhost.");
      config.allowed_origins.push_back(origin.get<std::string>());
    }
  }

  SmtpSettings& smtp = config.invitations.smtp;
  smtp.url = text(file, "smtp_url");
  // Without smtp_url the mail settings are neither read nor checked, so a relay that sends no
  // invitations needs none of them.
  if (!smtp.url.empty()) {
    if (const char* problem = smtp_url_problem(smtp.url)) refuse(problem);
    smtp.username = text(file, "smtp_username");
    smtp.password = text(file, "smtp_password");
    const std::string variable = text(file, "smtp_password_env", "TAVRELIN_RELAY_SMTP_PASSWORD");
    // A password in the file wins over the environment, and an empty smtp_password_env turns the
    // lookup off. An unset variable leaves the password empty without an error.
    if (smtp.password.empty() && !variable.empty()) {
      if (const char* value = std::getenv(variable.c_str())) smtp.password = value;
    }
    smtp.ca_file = resolved(folder, text(file, "smtp_ca_file"));
    smtp.from_address = text(file, "mail_from");
    if (!is_plain_email(smtp.from_address)) refuse("setting mail_from must be the address invitations are sent from.");
    smtp.from_name = text(file, "mail_from_name", "Tavrelin");
    // The name ends up in the From header, where a line break would start a new one.
    for (unsigned char c : smtp.from_name)
      if (c < 0x20 || c == 0x7f) refuse("setting mail_from_name must be one line of text.");
    smtp.timeout_ms = static_cast<long>(number(file, "smtp_timeout_seconds", 20, 1, 120) * 1000);
  }
  config.invitations.per_hour = static_cast<unsigned>(number(file, "invitations_per_hour", 20, 1, 10000));
  return config;
}

RelayConfig load_config(const std::string& path) {
  std::ifstream in(path);
  if (!in) refuse("file " + path + " could not be read.");
  std::stringstream contents;
  contents << in.rdbuf();
  // With exceptions off, a syntax error gives a discarded value, so the operator reads a sentence
  // and not a parser message.
  const json file = json::parse(contents.str(), nullptr, false);
  if (file.is_discarded()) refuse("file " + path + " is not valid JSON.");
  // A bare file name has an empty parent folder, so relative paths then count from the working
  // directory.
  return config_from_json(file, std::filesystem::path(path).parent_path().string());
}

}  // namespace tavrelin::relay
