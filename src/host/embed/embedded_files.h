#pragma once
// Files carried inside the executable: brotli-compressed at build time by
// `tavrelin_embed` and keyed by URL path ("/index.html", "/assets/…").

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrelin::embedded {

struct EmbeddedFile {
  const char* path;             // URL path, always starting with '/'
  const char* compressed;       // brotli stream
  std::size_t compressedSize;
  std::size_t originalSize;
};

// A table sorted by path, as the generator writes it.
using FileTable = std::span<const EmbeddedFile>;

const EmbeddedFile* find(FileTable table, std::string_view path) noexcept;

// The file's original bytes, or nothing when the stream is damaged.
std::optional<std::string> decompress(const EmbeddedFile& file);

}  // namespace tavrelin::embedded
