/*
 * Wraps the embedded documentation page in a view, sized by its byte array.
 */
#include "doc_page.h"

#include "control_page_html.h"

namespace tavrelin::control {

std::string_view documentation_page() {
  return std::string_view(reinterpret_cast<const char*>(kControlPageHtml), sizeof kControlPageHtml);
}

}  // namespace tavrelin::control
