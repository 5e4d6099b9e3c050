#pragma once
// multipart/form-data read as a stream: bytes are fed as they come, each part is handed
// over piece by piece (a file part never needs to be held whole), and the part count,
// each part's size, its headers and the total are capped. Refusals are ApiErrors: 400
// for a malformed body, 413 past a limit.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::http {

struct MultipartLimits {
  std::size_t max_parts = 20;
  std::size_t max_part_bytes = 10 * 1024 * 1024;
  std::size_t max_total_bytes = 16 * 1024 * 1024;
  std::size_t max_part_header_bytes = 8 * 1024;
};

struct PartInfo {
  std::string name;          // the form field
  std::string filename;      // empty for a plain field
  std::string content_type;  // as declared; empty when absent
};

class MultipartReader {
 public:
  struct Handler {
    std::function<void(const PartInfo&)> begin;
    std::function<void(std::string_view)> data;
    std::function<void()> end;
  };
  MultipartReader(std::string boundary, MultipartLimits limits, Handler handler);

  void feed(std::string_view bytes);
  // The body ended: it must have ended with the closing boundary.
  void finish();

  // The boundary of a multipart/form-data content type; nullopt for any other type.
  static std::optional<std::string> boundary_of(std::string_view content_type);

 private:
  enum class State { Preamble, AfterBoundary, Headers, Body, Done };
  void parse_headers(std::string_view block);

  std::string delimiter_;  // "\r\n--" + boundary
  MultipartLimits limits_;
  Handler handler_;
  std::string buffer_;
  State state_ = State::Preamble;
  std::size_t total_ = 0;
  std::size_t parts_ = 0;
  std::size_t part_bytes_ = 0;
};

struct Part {
  PartInfo info;
  std::string data;
};

// A whole multipart/form-data body read into its parts (small forms).
std::vector<Part> read_multipart(std::string_view content_type, std::string_view body, const MultipartLimits& limits);

}  // namespace norvane::http
