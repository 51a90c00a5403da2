#pragma once
// Small text helpers of the account service: query strings, JSON answers,
// e-mail checks and time stamps.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavrelin::accounts {

std::string percentDecode(std::string_view text);
std::string percentEncode(std::string_view text);
// Splits "a=1&b=2" (without the "?"); repeated names keep every value.
std::multimap<std::string, std::string> parseQuery(std::string_view query);
// Trimmed and lower-cased; empty when it is not "x@y.z" without spaces.
std::string normaliseEmail(std::string_view email);
std::string trim(std::string_view text);
// "2026-12-15T20:15:12.000Z".
std::string isoTime(std::int64_t epochMs);

}  // namespace tavrelin::accounts
