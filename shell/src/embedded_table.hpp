// The table of files compiled into the program: each entry is a path with a
// leading "/" and the file's bytes compressed with Brotli, stored in one blob.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvane::shell {

struct EmbeddedFile {
  const char* path;
  uint32_t offset;           // into the table's blob
  uint32_t compressed_size;  // Brotli bytes
  uint32_t size;             // bytes once decompressed
};

struct EmbeddedTable {
  const EmbeddedFile* files;  // sorted by path
  size_t count;
  const unsigned char* blob;
};

// The client build, generated at build time by tools/embed_assets.cpp.
extern const EmbeddedTable kClientTable;

}  // namespace norvane::shell
