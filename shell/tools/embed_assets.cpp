// Build step: compresses every file of a directory (the client build) with Brotli
// into one blob and writes a C++ source that describes the table and pulls the
// blob into the binary with `.incbin` (far faster to compile than byte arrays).
//
//   norvane-embed-assets <input-dir> <output.cpp> <output.bin> <table-name>
//
// Outputs are rewritten only when their content changes, and the compression is
// skipped when the input listing (path, size, modification time) is unchanged,
// so a build without client changes costs nothing.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool same_content(const fs::path& path, const std::string& content) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return false;
  return read_file(path) == content;
}

void write_if_changed(const fs::path& path, const std::string& content) {
  if (same_content(path, content)) return;
  fs::create_directories(path.parent_path());
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, path);
}

std::string brotli_compress(const std::string& input) {
  size_t out_size = BrotliEncoderMaxCompressedSize(input.size());
  if (out_size == 0) out_size = input.size() + 1024;
  std::string out(out_size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                             reinterpret_cast<const uint8_t*>(input.data()), &out_size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(out_size);
  return out;
}

// Escapes a string for a C++ string literal.
std::string cpp_literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

uint64_t fnv1a(const std::string& data) {
  uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : data) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

struct InputFile {
  std::string table_path;  // "/assets/app.js"
  fs::path disk_path;
};

std::vector<InputFile> list_files(const fs::path& root) {
  std::vector<InputFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string rel = fs::relative(entry.path(), root).generic_string();
    files.push_back({"/" + rel, entry.path()});
  }
  std::sort(files.begin(), files.end(),
            [](const InputFile& a, const InputFile& b) { return a.table_path < b.table_path; });
  return files;
}

std::string listing_stamp(const std::vector<InputFile>& files, const std::string& table_name) {
  std::ostringstream out;
  out << "table " << table_name << "\n";
  for (const auto& f : files) {
    auto mtime = fs::last_write_time(f.disk_path).time_since_epoch().count();
    out << f.table_path << ' ' << fs::file_size(f.disk_path) << ' ' << mtime << '\n';
  }
  return out.str();
}

bool valid_identifier(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: norvane-embed-assets <input-dir> <output.cpp> <output.bin> <table-name>\n";
    return 2;
  }
  const fs::path input_dir = argv[1];
  const fs::path out_cpp = argv[2];
  const fs::path out_bin = fs::absolute(argv[3]);
  const std::string table_name = argv[4];
  try {
    if (!valid_identifier(table_name)) throw std::runtime_error("invalid table name " + table_name);
    if (!fs::is_directory(input_dir) || !fs::exists(input_dir / "index.html")) {
      std::cerr << "\n*** The client build is missing: " << input_dir.string() << "/index.html not found.\n"
                << "*** The desktop program embeds the built client. Build it first with\n"
                << "***   make build-client      (or: cd client && npm run build)\n\n";
      return 1;
    }
    if (out_bin.string().find('"') != std::string::npos) throw std::runtime_error("blob path contains a quote");

    const auto files = list_files(input_dir);
    const std::string stamp = listing_stamp(files, table_name);
    fs::path stamp_path = out_bin;
    stamp_path += ".stamp";
    if (same_content(stamp_path, stamp) && fs::exists(out_cpp) && fs::exists(out_bin)) return 0;

    std::string blob;
    std::ostringstream entries;
    uint64_t total_size = 0;
    for (const auto& f : files) {
      const std::string content = read_file(f.disk_path);
      const std::string packed = brotli_compress(content);
      if (blob.size() + packed.size() > UINT32_MAX || content.size() > UINT32_MAX)
        throw std::runtime_error("client build too large for the table");
      entries << "    {" << cpp_literal(f.table_path) << ", " << blob.size() << "u, " << packed.size() << "u, "
              << content.size() << "u},\n";
      blob += packed;
      total_size += content.size();
    }

    std::ostringstream cpp;
    cpp << "// Generated by norvane-embed-assets from " << input_dir.generic_string() << ". Do not edit.\n"
        << "// " << files.size() << " files, " << total_size << " bytes, " << blob.size()
        << " bytes compressed; blob hash " << std::hex << fnv1a(blob) << std::dec << ".\n"
        << "#include \"embedded_table.hpp\"\n\n"
        << "asm(\".section .rodata\\n\"\n"
        << "    \".balign 16\\n\"\n"
        << "    \"" << table_name << "_blob:\\n\"\n"
        << "    \".incbin \\\"" << out_bin.generic_string() << "\\\"\\n\"\n"
        << "    \".byte 0\\n\"\n"
        << "    \".previous\\n\");\n"
        << "extern \"C\" const unsigned char " << table_name << "_blob[];\n\n"
        << "namespace {\n"
        << "constexpr norvane::shell::EmbeddedFile kFiles[] = {\n"
        << entries.str() << "};\n"
        << "}  // namespace\n\n"
        << "namespace norvane::shell {\n"
        << "extern const EmbeddedTable " << table_name << ";\n"
        << "const EmbeddedTable " << table_name << "{kFiles, " << files.size() << "u, " << table_name
        << "_blob};\n"
        << "}  // namespace norvane::shell\n";

    write_if_changed(out_bin, blob);
    write_if_changed(out_cpp, cpp.str());
    write_if_changed(stamp_path, stamp);
    std::cout << "embedded " << files.size() << " files: " << total_size << " bytes, " << blob.size()
              << " compressed\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "norvane-embed-assets: " << e.what() << "\n";
    return 1;
  }
}
