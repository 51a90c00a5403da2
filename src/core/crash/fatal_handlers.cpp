/*
 * Leaves a crash report on disk when the process dies from a fatal signal or an uncaught
 * exception. prepareFatalReport runs in normal context and stores the paths and the unchanging
 * JSON in globals; writeFatalReport, which may run inside a signal handler, then adds only the
 * time and the detail, without allocating. installFatalHandlers prepares before it installs, so
 * the globals are filled before a handler can first use them. Both handlers write the report and
 * then end the process through the signal's default action.
 */
#include "crash/fatal_handlers.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>

#include "crash/crash_report.h"
#include "text/utf8.h"

namespace tavrelin::crash {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Prepared in advance; read-only once the handlers are installed.
char gReportPath[4096] = {0};
char gTemporaryPath[4096] = {0};
std::string* gMiddle = nullptr;  // from `","appVersion"` up to the detail's opening quote
// The first writer sets this, and later faults on any thread leave its report alone.
// prepareFatalReport clears it again.
std::atomic<bool> gReported{false};

// Buffered writer over a file descriptor; no allocation.
class SafeWriter {
 public:
  explicit SafeWriter(int fd) : fd_(fd) {}
  ~SafeWriter() { flush(); }
  void put(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      if (used_ == sizeof buffer_) flush();
      buffer_[used_++] = bytes[i];
    }
  }
  void put(const char* text) { put(text, std::strlen(text)); }
  void putNumber(std::uint64_t value) {
    char digits[24];
    // Digits come out lowest first, so 1700 is stored as 0, 0, 7, 1 and sent backwards. The do
    // loop makes 0 print one digit, and 24 places are enough for the 20 digits of the largest
    // value.
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) put(&digits[--n], 1);
  }
  void flush() {
    std::size_t done = 0;
    while (done < used_) {
      const ssize_t wrote = ::write(fd_, buffer_ + done, used_ - done);
      if (wrote <= 0) break;
      done += static_cast<std::size_t>(wrote);
    }
    // Emptied even after a failed write, so put always has room and cannot index past the buffer.
    used_ = 0;
  }

 private:
  int fd_;
  char buffer_[512];
  std::size_t used_ = 0;
};

// JSON string content: valid UTF-8, at most `maxCharacters` characters.
void putJsonText(SafeWriter& out, const char* text, std::size_t maxCharacters) {
  const std::size_t size = std::strlen(text);
  std::size_t at = 0;
  for (std::size_t count = 0; at < size && count < maxCharacters; ++count) {
    std::size_t used = 0;
    const char32_t c = text::decodeOne(text + at, size - at, used);
    // Progress relies on decodeOne setting used to at least 1; with 0 the same character would
    // repeat until the count ran out.
    at += used;
    if (c == '"' || c == '\\') {
      const char escaped[2] = {'\\', static_cast<char>(c)};
      out.put(escaped, 2);
    } else if (c < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      const char escaped[6] = {'\\', 'u', '0', '0', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
      out.put(escaped, 6);
    } else {
      char encoded[4];
      out.put(encoded, text::encodeOne(c, encoded));
    }
  }
}

std::uint64_t nowMs() {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
  // For example, 5 seconds and 250,000,000 nanoseconds give 5250.
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

// The default action is restored before raising; otherwise the SIGABRT raised by onTerminate would
// enter onFatalSignal first. Inside a handler the signal is blocked, so the raised one takes
// effect when the handler returns.
void runDefaultAction(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
}

void onFatalSignal(int signal) {
  writeFatalReport(fatalSignalDetail(signal));
  runDefaultAction(signal);
}

void onTerminate() {
  // Not a signal context: the exception's message may be read normally.
  std::string message;
  // terminate can also be called with no exception in flight. The message then stays empty and
  // writeFatalReport puts in its standard text.
  if (auto failure = std::current_exception()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (const std::string& text) {
      message = text;
    } catch (const char* text) {
      message = text ? text : "";
    } catch (...) {
    }
  }
  writeFatalReport(message.c_str());
  runDefaultAction(SIGABRT);
  // A terminate handler must not return, so this ends the process if the raise did not.
  std::_Exit(134);
}

void installAlternateStack() {
  // A stack overflow arrives as SIGSEGV with no stack left to run the handler.
  static char stack[64 * 1024];
  // The stack is static because the kernel uses this memory long after the function has returned.
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = sizeof stack;
  ::sigaltstack(&alternate, nullptr);
}

}  // namespace

const char* fatalSignalDetail(int signal) noexcept {
  switch (signal) {
    case SIGSEGV: return "Fatal signal SIGSEGV (segmentation fault)";
    case SIGABRT: return "Fatal signal SIGABRT (abort)";
    case SIGBUS: return "Fatal signal SIGBUS (bus error)";
    case SIGFPE: return "Fatal signal SIGFPE (arithmetic error)";
    case SIGILL: return "Fatal signal SIGILL (illegal instruction)";
    default: return kNativeErrorNoMessage;
  }
}

void prepareFatalReport(const std::filesystem::path& folder, std::string_view appVersion,
                        std::string_view operatingSystem) {
  const std::string report = (folder / kReportFileName).string();
  const std::string temporary = report + ".writing";
  // The temporary path is the longer one and both buffers are the same size, so one check covers
  // both. On a first call, returning here leaves gMiddle null and writeFatalReport then does
  // nothing.
  if (temporary.size() >= sizeof gTemporaryPath) return;
  std::memcpy(gReportPath, report.c_str(), report.size() + 1);
  std::memcpy(gTemporaryPath, temporary.c_str(), temporary.size() + 1);
  // The fixed part of the record, escaped once by the ordinary serialiser.
  const auto fixed = makeReport(kNativeErrorSummary, "", 0, appVersion, operatingSystem);
  std::string json = serialise(fixed);
  const std::string detailKey = "\"technicalDetail\":\"";
  const std::string versionKey = ",\"appVersion\":";
  // With version 1.0 the kept piece runs from ,"appVersion":"1.0" through "technicalDetail":" and
  // drops the placeholder id and time before it. Quotes inside values are escaped, so neither key
  // can be matched within a text.
  const auto from = json.find(versionKey);
  const auto to = json.rfind(detailKey) + detailKey.size();
  static std::string middle;
  middle = json.substr(from, to - from);
  gMiddle = &middle;
  gReported.store(false);
}

void installFatalHandlers(const std::filesystem::path& folder, std::string_view appVersion,
                          std::string_view operatingSystem) {
  prepareFatalReport(folder, appVersion, operatingSystem);
  installAlternateStack();
  std::set_terminate(onTerminate);
  for (int signal : kFatalSignals) {
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    // SA_ONSTACK runs the handler on the alternate stack. SA_RESETHAND restores the default action
    // on entry, so the same fault inside the handler ends the process instead of looping.
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

void writeFatalReport(const char* message) noexcept {
  if (gMiddle == nullptr || gReportPath[0] == '\0') return;
  if (gReported.exchange(true)) return;
  // Written beside the report and renamed over it, so a reader sees the old
  // report or the new one, never half of one.
  const int fd = ::open(gTemporaryPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::uint64_t when = nowMs();
  {
    // The writer lives in its own block because its destructor flushes the last bytes, which must
    // happen before the descriptor is closed.
    SafeWriter out(fd);
    out.put("{\"id\":\"crash-");
    out.putNumber(when);
    out.put("\",\"occurredAtMs\":");
    out.putNumber(when);
    out.put(gMiddle->data(), gMiddle->size());
    putJsonText(out, message && *message ? message : kNativeErrorNoMessage, kDetailMaxCharacters);
    out.put("\"}");
  }
  ::close(fd);
  ::rename(gTemporaryPath, gReportPath);
}

}  // namespace tavrelin::crash
