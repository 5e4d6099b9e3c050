#pragma once
// The built web client: files of the client directory, with index.html for every
// other path (history-based routes of the single-page application).
#include <filesystem>
#include <optional>
#include <string>

#include "http/router.hpp"

namespace norvane::http {

std::string content_type_for(const std::filesystem::path& file);

// Safe join: the file under `root` named by the URL path, or nullopt when the path
// leaves the root (.., absolute parts, NUL) or names no regular file.
std::optional<std::filesystem::path> resolve_under(const std::filesystem::path& root, const std::string& url_path);

// A file read whole into a reply with its content type; nullopt when unreadable.
std::optional<Reply> file_reply(const std::filesystem::path& file);

class StaticSite {
 public:
  explicit StaticSite(std::filesystem::path root) : root_(std::move(root)) {}
  // The answer for a GET of `path`: the file, else index.html, else the page saying
  // the web client is not built.
  Reply serve(const std::string& path) const;

 private:
  std::filesystem::path root_;
};

}  // namespace norvane::http
