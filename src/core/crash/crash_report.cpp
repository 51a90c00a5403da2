/*
 * Builds crash reports, converts them to and from JSON, and keeps one in a fixed file inside a
 * given folder. makeReport cleans the texts, and serialise still replaces invalid UTF-8 in reports
 * built another way. Reading goes through readPendingReport and parse, which answer nothing for
 * unusable content.
 */
#include "crash/crash_report.h"

#include "files/file_io.h"
#include "text/utf8.h"

namespace tavrelin::crash {

namespace {
// A valid report is far smaller; anything bigger is not one of ours.
constexpr std::size_t kMaxReportFileBytes = 256 * 1024;
}  // namespace

const char* operatingSystemName() noexcept {
#if defined(__APPLE__)
  return "macos";
#elif defined(_WIN32)
  return "windows";
#elif defined(__linux__)
  return "linux";
#else
  return "unknown";
#endif
}

CrashReport makeReport(std::string_view summary, std::string_view detail, std::uint64_t nowMs,
                       std::string_view appVersion, std::string_view operatingSystem) {
  CrashReport report;
  // The id and occurredAtMs come from the same number: 1700 gives "crash-1700".
  report.id = "crash-" + std::to_string(nowMs);
  report.occurredAtMs = nowMs;
  report.appVersion = text::sanitise(appVersion);
  report.operatingSystem = text::sanitise(operatingSystem);
  report.summary = text::truncateCharacters(summary, kSummaryMaxCharacters);
  report.technicalDetail = text::truncateCharacters(detail, kDetailMaxCharacters);
  return report;
}

// The key order matters beyond looks: prepareFatalReport cuts a piece out of this text, from
// appVersion up to the opening quote of technicalDetail, so id and occurredAtMs must stay in front
// and technicalDetail last.
nlohmann::ordered_json toJson(const CrashReport& report) {
  nlohmann::ordered_json json;
  json["id"] = report.id;
  json["occurredAtMs"] = report.occurredAtMs;
  json["appVersion"] = report.appVersion;
  json["operatingSystem"] = report.operatingSystem;
  json["summary"] = report.summary;
  json["technicalDetail"] = report.technicalDetail;
  return json;
}

std::string serialise(const CrashReport& report) {
  return toJson(report).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<CrashReport> parse(std::string_view content) {
  // With exceptions switched off, a syntax error comes back as a discarded value.
  const auto json = nlohmann::json::parse(content, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  const auto text = [&](const char* key) -> const std::string* {
    auto it = json.find(key);
    return it != json.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  auto when = json.find("occurredAtMs");
  const auto *id = text("id"), *version = text("appVersion"), *os = text("operatingSystem"),
             *summary = text("summary"), *detail = text("technicalDetail");
  // The time must be a non-negative whole number: -5 and 12.0 are both refused. Additional keys
  // are ignored.
  if (!id || !version || !os || !summary || !detail || when == json.end() || !when->is_number_unsigned()) {
    return std::nullopt;
  }
  // The pointers refer into the local json, so the strings are copied before it is destroyed.
  return CrashReport{*id, when->get<std::uint64_t>(), *version, *os, *summary, *detail};
}

void writeReport(const std::filesystem::path& folder, const CrashReport& report) noexcept {
  try {
    files::writeWholeFile(folder / kReportFileName, serialise(report), files::WriteMode::CreateOrReplace);
  } catch (...) {
    // A report that cannot be written is lost; the caller carries on.
  }
}

std::optional<CrashReport> readPendingReport(const std::filesystem::path& folder) noexcept {
  try {
    const auto content = files::readWholeFile(folder / kReportFileName, kMaxReportFileBytes);
    if (!content) return std::nullopt;
    return parse(*content);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace tavrelin::crash
