/*
 * Turns a JSON settings file into one ServerConfig that starts from its defaults, which optional
 * keys then override. Required strings go through requireString, and file paths are anchored at
 * the configuration's own folder. The token lifetime and sign-in limits are checked last, so the
 * check covers the merged values.
 */
#include "config.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace tavrelin::accounts {

namespace {
// A missing key, a value that is not a string and an empty string all raise the same error, which
// names the key.
std::string requireString(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_string() || it->get<std::string>().empty()) {
    throw std::runtime_error(std::string("The configuration needs a \"") + key + "\" setting.");
  }
  return it->get<std::string>();
}
}  // namespace

ServerConfig loadConfig(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("The configuration file " + path + " could not be read.");
  // With exceptions off, bad JSON yields a discarded value, which is not an object and so fails
  // the next check.
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (!j.is_object()) throw std::runtime_error("The configuration file " + path + " is not a JSON object.");
  // Made absolute first, because a bare file name has an empty parent path.
  const std::filesystem::path base = std::filesystem::absolute(path).parent_path();
  const auto resolve = [&](const std::string& p) {
    const std::filesystem::path fp(p);
    return fp.is_absolute() ? p : (base / fp).lexically_normal().string();
  };

  ServerConfig c;
  c.listenAddress = j.value("listen_address", c.listenAddress);
  c.port = j.value("port", c.port);
  c.threads = j.value("threads", c.threads);
  c.tls.certificateChain = resolve(requireString(j, "certificate"));
  c.tls.privateKey = resolve(requireString(j, "private_key"));
  c.database = requireString(j, "database");
  // Only the part after the seven-character prefix is a path; other connection strings pass
  // through unchanged.
  if (c.database.rfind("sqlite:", 0) == 0) c.database = "sqlite:" + resolve(c.database.substr(7));
  c.service.publicKey = requireString(j, "public_key");
  if (c.service.publicKey.size() < 20) throw std::runtime_error("The public key must have at least 20 characters.");
  // Entries that are not strings are skipped. The default origin applies only when the key is
  // absent or not an array, so an empty array does not bring it in.
  if (const auto it = j.find("allowed_origins"); it != j.end() && it->is_array()) {
    for (const auto& o : *it) {
      if (o.is_string()) c.service.allowedOrigins.push_back(o.get<std::string>());
    }
  } else {
    c.service.allowedOrigins = {"tavrelin://localhost"};
  }
  c.service.accessTokenSeconds = j.value("access_token_seconds", c.service.accessTokenSeconds);
  c.service.refreshTokenDays = j.value("refresh_token_days", c.service.refreshTokenDays);
  c.service.invitationDays = j.value("invitation_days", c.service.invitationDays);
  c.service.signInAttempts = j.value("sign_in_attempts", c.service.signInAttempts);
  c.service.signInWindowSeconds = j.value("sign_in_window_seconds", c.service.signInWindowSeconds);
  c.service.recoveryRedirectPrefix = j.value("recovery_redirect_prefix", std::string());
  const std::string outbox = j.value("mail_outbox", std::string());
  // An empty setting must stay empty: resolving it would yield the configuration's folder.
  c.service.mailOutbox = outbox.empty() ? outbox : resolve(outbox);
  if (c.service.accessTokenSeconds < 60 || c.service.signInAttempts < 1 || c.service.signInWindowSeconds < 1) {
    throw std::runtime_error("The token lifetime or sign-in limits in the configuration are out of range.");
  }
  return c;
}

}  // namespace tavrelin::accounts
