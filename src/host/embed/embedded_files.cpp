/*
 * Finds embedded files by binary search and unpacks them in one step into a buffer of the recorded
 * size.
 */
#include "embed/embedded_files.h"

#include <brotli/decode.h>

#include <algorithm>

namespace tavrelin::embedded {

const EmbeddedFile* find(FileTable table, std::string_view path) noexcept {
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const EmbeddedFile& file, std::string_view wanted) { return file.path < wanted; });
  // The search stops at the first path not below the wanted one, which may be a different file or
  // the end.
  if (it == table.end() || std::string_view(it->path) != path) return nullptr;
  return &*it;
}

std::optional<std::string> decompress(const EmbeddedFile& file) {
  std::string out(file.originalSize, '\0');
  std::size_t size = out.size();
  const auto result = BrotliDecoderDecompress(file.compressedSize, reinterpret_cast<const uint8_t*>(file.compressed),
                                              &size, reinterpret_cast<uint8_t*>(out.data()));
  // The decoder sets size to the bytes written, so a short result fails too.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.originalSize) return std::nullopt;
  return out;
}

}  // namespace tavrelin::embedded
