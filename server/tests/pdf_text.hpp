#pragma once
// A PDF's text as pdftotext (poppler-utils) reads it, with its layout kept, for tests of
// the service's documents.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace norvane::testing {

// The output of `command FILE extra` on a temporary copy of `pdf`.
inline std::string run_on_pdf(const std::string& pdf, const std::string& command, const std::string& extra = "") {
  static std::atomic<int> counter{0};
  auto path = std::filesystem::temp_directory_path() /
              ("norvane-doc-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".pdf");
  {
    std::ofstream out(path, std::ios::binary);
    out << pdf;
  }
  std::string output;
  if (FILE* pipe = ::popen((command + " '" + path.string() + "' " + extra + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
  }
  std::filesystem::remove(path);
  return output;
}

inline std::string pdf_text(const std::string& pdf) { return run_on_pdf(pdf, "pdftotext -layout -enc UTF-8", "-"); }

// The first line of `text` holding `needle`; empty when none does.
inline std::string line_with(const std::string& text, const std::string& needle) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(needle) != std::string::npos) return line;
  return "";
}

}  // namespace norvane::testing
