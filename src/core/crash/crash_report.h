#pragma once
// The one pending diagnostic report, `pending-crash-report.json` in the
// application data folder, and the run-marker files beside it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavrelin::crash {

inline constexpr const char* kReportFileName = "pending-crash-report.json";
inline constexpr std::size_t kSummaryMaxCharacters = 180;
inline constexpr std::size_t kDetailMaxCharacters = 4000;

inline constexpr const char* kUnexpectedEndSummary = "The previous Tavrelin session ended unexpectedly.";
inline constexpr const char* kUnexpectedEndDetail = "Unexpected process termination detected during the next launch.";
inline constexpr const char* kNativeErrorSummary = "Tavrelin encountered a native application error.";
inline constexpr const char* kNativeErrorNoMessage = "Native application panic";

// The operating-system family written into reports.
const char* operatingSystemName() noexcept;

struct CrashReport {
  std::string id;  // "crash-<occurredAtMs>"
  std::uint64_t occurredAtMs = 0;
  std::string appVersion;
  std::string operatingSystem;
  std::string summary;
  std::string technicalDetail;
};

// A report made now: texts made valid UTF-8 and cut to their limits.
CrashReport makeReport(std::string_view summary, std::string_view detail, std::uint64_t nowMs,
                       std::string_view appVersion, std::string_view operatingSystem);

// Compact JSON, keys in the fixed order.
std::string serialise(const CrashReport& report);
nlohmann::ordered_json toJson(const CrashReport& report);

// The report in `content`, or nothing when it is not a JSON object carrying
// all six keys with the right types.
std::optional<CrashReport> parse(std::string_view content);

// Writes the report as the whole content of the report file. Never throws;
// a write error is ignored.
void writeReport(const std::filesystem::path& folder, const CrashReport& report) noexcept;

// The pending report, or nothing when missing, unreadable or damaged.
std::optional<CrashReport> readPendingReport(const std::filesystem::path& folder) noexcept;

}  // namespace tavrelin::crash
