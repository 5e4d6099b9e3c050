#pragma once
// Files compiled into the program at build time (migrations, user guide pages).
#include <span>
#include <string_view>

namespace norvane {

struct EmbeddedFile {
  std::string_view name;     // file name without directory, e.g. "0001_core.sql"
  std::string_view content;  // raw bytes
};

std::span<const EmbeddedFile> migration_files();
std::span<const EmbeddedFile> guide_files();

}  // namespace norvane
