#pragma once
// What each save command accepts as file content. Checks run in the order
// size, NUL bytes, beginning, required text, ending, so an oversized file is
// refused before anything else is looked at.

#include <cstddef>
#include <string_view>

namespace tavrelin::commands {

struct ContentRule {
  std::size_t minBytes = 0;
  std::size_t maxBytes = 0;
  bool forbidNul = false;
  std::string_view prefix;
  std::string_view mustContain;
  std::string_view suffix;  // nothing may follow it
};

bool acceptsContent(const ContentRule& rule, std::string_view content) noexcept;

inline constexpr ContentRule kActivityLogCsv{16, 1'500'000, true,
                                             R"("Date and time","Category","Action","Detail","Actor")", {}, {}};
inline constexpr ContentRule kServiceReportCsv{16, 2'000'000, true, R"("Event date","Programme","Item","Status")", {},
                                               {}};
inline constexpr ContentRule kQuizReportCsv{1, 3'000'000, true, R"("Quiz",)", R"("ANSWER DETAILS")", {}};
inline constexpr ContentRule kPdfReport{5, 8'000'000, false, "%PDF-", {}, "%%EOF"};

}  // namespace tavrelin::commands
