/*
 * Binds command names to handlers that check the page's arguments, call the files, backup or crash
 * helpers and turn their results into a CommandOutcome. Saves to Downloads are synchronous, while
 * saves that ask for a location are asynchronous. The local handlers hold CoreServices by
 * reference and read it on each call, so its callbacks may be filled in after registration.
 */
#include "commands/core_commands.h"

#include "backup/backup_check.h"
#include "commands/command_args.h"
#include "commands/content_rules.h"
#include "crash/crash_report.h"
#include "crash/run_markers.h"
#include "files/download_path.h"
#include "files/file_io.h"
#include "files/save_as.h"
#include "cloud/cloud_room.h"
#include "propresenter/propresenter_request.h"

namespace tavrelin {

namespace {

using commands::ContentRule;

// The result has one text field for both cases: ok decides whether it is answered as the saved
// path or as the error sentence.
CommandOutcome fromDownloadSave(const files::DownloadSaveResult& result) {
  return result.ok ? CommandOutcome::success(result.pathOrError) : CommandOutcome::failure(result.pathOrError);
}

// There are three answers: the error sentence, the chosen path, or null when the call went well
// but produced no path.
CommandOutcome fromSaveAs(const files::SaveAsResult& result) {
  if (!result.ok) return CommandOutcome::failure(result.error);
  return result.path ? CommandOutcome::success(*result.path) : CommandOutcome::success();
}

// One row describes one CSV report that goes straight to Downloads. A new row in kDownloadSaves
// becomes a command with no further code.
struct DownloadSaveCommand {
  const char* name;
  ContentRule rule;
  const char* invalidText;
  const char* stem;
  const char* writeErrorText;
};

constexpr DownloadSaveCommand kDownloadSaves[] = {
    {"save_activity_log", commands::kActivityLogCsv, "The activity report is not valid.", "Tavrelin-activity-log",
     "Tavrelin could not save the activity log."},
    {"save_service_report", commands::kServiceReportCsv, "The service report is not valid.",
     "Tavrelin-service-report", "Tavrelin could not save the service report."},
};

constexpr const char* kReportsOnlyLocal = "Tavrelin can only save reports to this device.";
constexpr const char* kPdfWriteError = "Tavrelin could not save the PDF report.";

void registerDownloadSaves(CommandDispatcher& dispatcher, CoreServices& services) {
  for (const auto& save : kDownloadSaves) {
    dispatcher.addSync(save.name, [&services, save](const Json& args) {
      const auto content = commands::stringArg(args, "content");
      // A missing content, a content that is not a string and one that breaks the rule all get the
      // same sentence.
      if (!content || !commands::acceptsContent(save.rule, *content)) return CommandOutcome::failure(save.invalidText);
      std::optional<std::filesystem::path> folder;
      // Calling an empty std::function throws, so an unset callback is skipped and saveToDownloads
      // receives an empty folder.
      if (services.downloadsFolder) folder = services.downloadsFolder();
      return fromDownloadSave(files::saveToDownloads(folder, save.stem, "csv", *content, save.writeErrorText));
    });
  }
}

void registerBackupSave(CommandDispatcher& dispatcher, CoreServices& services) {
  dispatcher.addSync("save_tavrelin_backup", [&services](const Json& args) {
    const auto content = commands::stringArg(args, "content");
    if (!content) return CommandOutcome::failure(backup::kNotJson);
    // The sense is inverted here: a value is the reason for refusal, and an empty result means the
    // backup may be saved.
    if (auto refusal = backup::checkBackup(*content)) return CommandOutcome::failure(*refusal);
    std::optional<std::filesystem::path> folder;
    if (services.downloadsFolder) folder = services.downloadsFolder();
    return fromDownloadSave(files::saveToDownloads(folder, "Tavrelin-backup", "json", *content,
                                                   "Tavrelin could not save the backup in Downloads."));
  });
}

// These commands are asynchronous because askSaveLocation blocks its thread until the user
// answers, which would freeze the UI thread. Content from the page is checked before the window
// opens, so invalid data never leads to a question.
void registerSaveAs(CommandDispatcher& dispatcher, CoreServices& services) {
  dispatcher.addAsync("save_quiz_report", [&services](const Json& args) {
    const auto content = commands::stringArg(args, "content");
    if (!content || !commands::acceptsContent(commands::kQuizReportCsv, *content)) {
      return CommandOutcome::failure("The quiz report is not valid.");
    }
    return fromSaveAs(files::saveWithDialog(services.askSaveLocation,
                                            {"CSV report", "csv", "Tavrelin-quiz-report.csv"}, *content,
                                            {"Tavrelin could not save the quiz report.", kReportsOnlyLocal}));
  });

  dispatcher.addAsync("save_quiz_report_pdf", [&services](const Json& args) {
    // The limit is applied here as well as in the rule, because acceptsContent sees the bytes only
    // after conversion. An array of 8,000,001 elements is therefore turned away without building a
    // string of that size.
    const auto bytes = commands::byteArrayArg(args, "bytes", commands::kPdfReport.maxBytes);
    // The ending is strict: bytes that finish with "%%EOF" and a newline are refused.
    if (!bytes || !commands::acceptsContent(commands::kPdfReport, *bytes)) {
      return CommandOutcome::failure("The PDF quiz report is not valid.");
    }
    return fromSaveAs(files::saveWithDialog(services.askSaveLocation,
                                            {"PDF report", "pdf", "Tavrelin-quiz-report.pdf"}, *bytes,
                                            {kPdfWriteError, kReportsOnlyLocal}));
  });

  dispatcher.addAsync("save_service_report_pdf", [&services](const Json& args) {
    constexpr const char* kInvalid = "The PDF service report is not valid.";
    const auto single = commands::boolArg(args, "singleService");
    const auto bytes = commands::byteArrayArg(args, "bytes", commands::kPdfReport.maxBytes);
    // This tests whether singleService was sent, not whether it is true. A value of false passes
    // and selects the summary file name below.
    if (!single || !bytes || !commands::acceptsContent(commands::kPdfReport, *bytes)) {
      return CommandOutcome::failure(kInvalid);
    }
    const char* name = *single ? "Tavrelin-service-report.pdf" : "Tavrelin-service-summary.pdf";
    return fromSaveAs(files::saveWithDialog(services.askSaveLocation, {"PDF report", "pdf", name}, *bytes,
                                            {kPdfWriteError, kReportsOnlyLocal}));
  });

  dispatcher.addAsync("save_bundled_quiz_sample", [&services](const Json& args) {
    const auto format = commands::stringArg(args, "format");
    // An empty optional equals no string, so a missing format makes both comparisons fail and ends
    // as an unsupported format.
    const bool csv = format == "csv";
    if (!csv && format != "xlsx") return CommandOutcome::failure("Unsupported sample format.");
    // The file type offered here and the bytes passed below hang on the same flag and must stay
    // paired. The bytes come from services and not from the page, so no ContentRule is applied.
    const files::SaveDialogRequest request =
        csv ? files::SaveDialogRequest{"CSV file", "csv", "Tavrelin-sample-quiz.csv"}
            : files::SaveDialogRequest{"Excel workbook", "xlsx", "Tavrelin-sample-quiz.xlsx"};
    return fromSaveAs(files::saveWithDialog(services.askSaveLocation, request,
                                            csv ? services.samples.csv : services.samples.xlsx,
                                            {"Tavrelin could not save the sample.",
                                             "Tavrelin can only save samples to this device."}));
  });
}

// An unset crash directory is handled in two ways. Quitting, reading or deleting a report and
// cancelling a restart still succeed, as there is no folder to work in; preparing a restart fails,
// because its marker has to be written.
void registerRunCommands(CommandDispatcher& dispatcher, CoreServices& services) {
  dispatcher.addSync("quit_app", [&services](const Json&) {
    // The marker is cleared before exitApp is called, so it does not depend on how much still runs
    // once the exit has begun.
    if (auto folder = services.crashDirectory.get()) crash::clearRunMarker(*folder);
    if (services.exitApp) services.exitApp(0);
    return CommandOutcome::success();
  });

  dispatcher.addSync("app_run_id", [&services](const Json&) { return CommandOutcome::success(services.runId.get()); });

  dispatcher.addSync("get_pending_crash_report", [&services](const Json&) {
    auto folder = services.crashDirectory.get();
    if (!folder) return CommandOutcome::success();
    auto report = crash::readPendingReport(*folder);
    // A missing report and a damaged one look the same here, and the page gets null for both.
    if (!report) return CommandOutcome::success();
    // toJson is used instead of serialise so that the page receives an object and not a string
    // holding JSON text.
    return CommandOutcome::success(crash::toJson(*report));
  });

  dispatcher.addSync("delete_pending_crash_report", [&services](const Json&) {
    auto folder = services.crashDirectory.get();
    if (!folder) return CommandOutcome::success();
    if (files::removeFile(*folder / crash::kReportFileName) == files::RemoveResult::Failed) {
      return CommandOutcome::failure("Tavrelin could not delete the diagnostic report.");
    }
    return CommandOutcome::success();
  });

  dispatcher.addSync("prepare_for_update_restart", [&services](const Json&) {
    constexpr const char* kFailed = "Tavrelin could not prepare the update restart.";
    auto folder = services.crashDirectory.get();
    if (!folder) return CommandOutcome::failure(kFailed);
    // Without a clock the marker is still written, with 0 as its time.
    const std::uint64_t now = services.clockMs ? services.clockMs() : 0;
    if (!crash::writeUpdateRestartMarker(*folder, now)) return CommandOutcome::failure(kFailed);
    return CommandOutcome::success();
  });

  dispatcher.addSync("cancel_update_restart", [&services](const Json&) {
    if (auto folder = services.crashDirectory.get()) crash::clearUpdateRestartMarker(*folder);
    return CommandOutcome::success();
  });
}

}  // namespace

// The dispatcher stores handlers by name and a later registration replaces an earlier one, so
// names must not clash between these groups.
void registerCoreCommands(CommandDispatcher& dispatcher, CoreServices& services) {
  registerRunCommands(dispatcher, services);
  registerDownloadSaves(dispatcher, services);
  registerBackupSave(dispatcher, services);
  registerSaveAs(dispatcher, services);
  propresenter::registerProPresenterCommands(dispatcher);
  cloud::registerCloudCommands(dispatcher);
}

}  // namespace tavrelin
