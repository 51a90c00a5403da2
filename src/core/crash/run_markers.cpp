/*
 * Judges at start-up how the previous run ended, from which marker files are still in the folder,
 * and writes or deletes those files as a run starts, plans a restart or exits. A run marker that
 * is still there is read as a run without an orderly end, so checkPreviousRun has to come before
 * writeRunMarker puts this run's marker in the same place.
 */
#include "crash/run_markers.h"

#include "crash/crash_report.h"
#include "files/file_io.h"

namespace tavrelin::crash {

PreviousRun checkPreviousRun(const std::filesystem::path& folder, const ReportContext& context) noexcept {
  // Looked up and deleted ahead of every return, so that one planned restart explains one start
  // and does not excuse a later crash.
  const bool planned = files::entryExists(folder / kUpdateRestartFileName);
  files::removeFile(folder / kUpdateRestartFileName);
  if (!files::entryExists(folder / kRunMarkerFileName)) return PreviousRun::EndedInOrder;
  if (planned) return PreviousRun::UpdateRestart;
  // Returning here keeps the older report from being replaced by the generic one.
  if (files::entryExists(folder / kReportFileName)) return PreviousRun::OlderReportPending;
  try {
    writeReport(folder, makeReport(kUnexpectedEndSummary, kUnexpectedEndDetail, context.nowMs, context.appVersion,
                                   context.operatingSystem));
  } catch (...) {
    // Never stops start-up.
  }
  return PreviousRun::EndedUnexpectedly;
}

void writeRunMarker(const std::filesystem::path& folder, std::string_view runId) noexcept {
  files::writeWholeFile(folder / kRunMarkerFileName, runId, files::WriteMode::CreateOrReplace);
}

void clearRunMarker(const std::filesystem::path& folder) noexcept { files::removeFile(folder / kRunMarkerFileName); }

bool writeUpdateRestartMarker(const std::filesystem::path& folder, std::uint64_t nowMs) noexcept {
  try {
    return files::writeWholeFile(folder / kUpdateRestartFileName, std::to_string(nowMs),
                                 files::WriteMode::CreateOrReplace);
  } catch (...) {
    return false;
  }
}

void clearUpdateRestartMarker(const std::filesystem::path& folder) noexcept {
  files::removeFile(folder / kUpdateRestartFileName);
}

}  // namespace tavrelin::crash
