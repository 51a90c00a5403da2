#pragma once
// Last-moment crash reports for failures C++ cannot recover from: an
// exception nobody caught (std::terminate) and fatal signals (SIGSEGV,
// SIGABRT, SIGBUS, SIGFPE, SIGILL). Everything the report needs except the
// time and the failure's message is prepared when the handlers are
// installed, so that the signal path only formats numbers and calls
// open/write/close. After writing, the default action runs (the process ends).

#include <filesystem>
#include <string_view>

namespace tavrelin::crash {

// Prepares the report text and installs the handlers. Call once, from start-up.
void installFatalHandlers(const std::filesystem::path& folder, std::string_view appVersion,
                          std::string_view operatingSystem);

// Prepares the report text without installing anything (tests).
void prepareFatalReport(const std::filesystem::path& folder, std::string_view appVersion,
                        std::string_view operatingSystem);

// Writes the native-error report with `message` as its detail ("Native
// application panic" when null or empty). Async-signal-safe. Only the first
// call in a process writes; later ones do nothing, so the abort that follows
// an uncaught exception does not replace that exception's message.
void writeFatalReport(const char* message) noexcept;

// The detail text for a fatal signal ("Fatal signal SIGSEGV (segmentation fault)").
const char* fatalSignalDetail(int signal) noexcept;

}  // namespace tavrelin::crash
