#pragma once
// The run marker (`run-in-progress`) and the planned-restart marker
// (`update-restart-planned`) that tell the next start how this run ended.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavrelin::crash {

inline constexpr const char* kRunMarkerFileName = "run-in-progress";
inline constexpr const char* kUpdateRestartFileName = "update-restart-planned";

enum class PreviousRun {
  EndedInOrder,        // no run marker: orderly exit, or the first run
  UpdateRestart,       // the marker was left by a planned update restart
  OlderReportPending,  // an unclean end, but an older report is still waiting
  EndedUnexpectedly    // an unclean end; a new report was written
};

struct ReportContext {
  std::uint64_t nowMs = 0;
  std::string appVersion;
  std::string operatingSystem;
};

// The start-up check: consumes the planned-restart marker and writes the
// "ended unexpectedly" report when the previous run left its marker behind.
PreviousRun checkPreviousRun(const std::filesystem::path& folder, const ReportContext& context) noexcept;

// Replaces the run marker's content with this run's identifier (no line end).
void writeRunMarker(const std::filesystem::path& folder, std::string_view runId) noexcept;
void clearRunMarker(const std::filesystem::path& folder) noexcept;

// Writes the planned-restart marker (Unix milliseconds as decimal text).
bool writeUpdateRestartMarker(const std::filesystem::path& folder, std::uint64_t nowMs) noexcept;
void clearUpdateRestartMarker(const std::filesystem::path& folder) noexcept;

}  // namespace tavrelin::crash
