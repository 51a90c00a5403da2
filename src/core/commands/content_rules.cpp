/*
 * Tests file content against a ContentRule by plain byte comparison; an empty prefix, required
 * text or suffix matches everything, so a rule sets only what it needs.
 */
#include "commands/content_rules.h"

namespace tavrelin::commands {

bool acceptsContent(const ContentRule& rule, std::string_view content) noexcept {
  if (content.size() < rule.minBytes || content.size() > rule.maxBytes) return false;
  if (rule.forbidNul && content.find('\0') != std::string_view::npos) return false;
  if (!content.starts_with(rule.prefix)) return false;
  if (!rule.mustContain.empty() && content.find(rule.mustContain) == std::string_view::npos) return false;
  return content.ends_with(rule.suffix);
}

}  // namespace tavrelin::commands
