/*
 * Decides whether a backup may be written, going from the cheap size test through JSON syntax,
 * product name and schema version to the members of its data object. A member passes when its key
 * is on a fixed list or fits a scoped quiz pattern and its value is a string; one bad member
 * refuses the whole backup.
 */
#include "backup/backup_check.h"

#include <array>
#include <nlohmann/json.hpp>

namespace tavrelin::backup {

namespace {

using Json = nlohmann::json;

// The names after the product prefix; each is accepted as `tavrelin.<name>`
// and as the former `morvanta.<name>`.
constexpr std::array<std::string_view, 10> kFixedNames = {
    "activity.v1", "outputs.v1",          "programmes.v1", "reports.v1",   "quiz.v1",
    "settings.v1", "templates.seeded.v1", "templates.v1",  "theme.v1",     "timer-rooms.v1",
};

constexpr std::size_t kMaxScopeLength = 32;

// An account scope: "signed-out" or a base-36 hash; lower-case letters,
// digits and hyphens only.
bool isScope(std::string_view scope) noexcept {
  if (scope.empty() || scope.size() > kMaxScopeLength) return false;
  for (char c : scope) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// `quiz.<scope>.v2` or `quiz-history.<scope>.v1`.
bool isScopedQuizName(std::string_view name) noexcept {
  struct Shape {
    std::string_view head;
    std::string_view tail;
  };
  constexpr std::array<Shape, 2> kShapes = {Shape{"quiz.", ".v2"}, Shape{"quiz-history.", ".v1"}};
  for (const auto& shape : kShapes) {
    // The length must exceed head plus tail, which leaves room for a scope and stops the two from
    // sharing a character: "quiz.v2" has 7 characters, not more than 5 + 3, so it fails although
    // both ends match.
    if (name.size() <= shape.head.size() + shape.tail.size()) continue;
    if (name.substr(0, shape.head.size()) != shape.head) continue;
    if (name.substr(name.size() - shape.tail.size()) != shape.tail) continue;
    // For "quiz.signed-out.v2" the middle is 18 - 5 - 3 = 10 characters, "signed-out".
    if (isScope(name.substr(shape.head.size(), name.size() - shape.head.size() - shape.tail.size()))) return true;
  }
  return false;
}

}  // namespace

bool isBackupKey(std::string_view key) noexcept {
  std::string_view name;
  for (std::string_view prefix : {std::string_view("tavrelin."), std::string_view("morvanta.")}) {
    if (key.size() > prefix.size() && key.substr(0, prefix.size()) == prefix) {
      name = key.substr(prefix.size());
      break;
    }
  }
  if (name.empty()) return false;
  for (auto fixed : kFixedNames) {
    if (name == fixed) return true;
  }
  return isScopedQuizName(name);
}

std::optional<std::string> checkBackup(std::string_view content) noexcept {
  // Tested before parsing, so an oversized text costs no parse; exactly 8,000,000 bytes still
  // passes.
  if (content.size() > kMaxBackupBytes) return kTooLarge;
  Json file;
  // The function is noexcept, so an exception leaving the parser would end the program.
  try {
    file = Json::parse(content);
  } catch (...) {
    return kNotJson;
  }
  if (!file.is_object()) return kUnsupportedFormat;
  const auto product = file.find("product");
  if (product == file.end() || !product->is_string()) return kUnsupportedFormat;
  const auto& name = product->get_ref<const std::string&>();
  if (name != "Tavrelin" && name != "Morvanta") return kUnsupportedFormat;
  // Only the unsigned integer 1: "1", -1 and 1.0 are refused.
  const auto schema = file.find("schemaVersion");
  if (schema == file.end() || !schema->is_number_unsigned() || schema->get<std::uint64_t>() != 1) {
    return kUnsupportedFormat;
  }
  const auto data = file.find("data");
  if (data == file.end() || !data->is_object()) return kNoData;
  // An empty data object passes, as there is no member to fail.
  for (auto member = data->begin(); member != data->end(); ++member) {
    if (!isBackupKey(member.key()) || !member.value().is_string()) return kUnsupportedData;
  }
  return std::nullopt;
}

}  // namespace tavrelin::backup
