/*
 * Parses multipart/form-data as it arrives: feed appends bytes to a buffer and runs a state
 * machine from preamble through each part's boundary, headers and body to the closing boundary,
 * calling begin, data and end as parts open, stream and close. The buffer keeps only what could
 * still be a partial delimiter or header block. finish checks that the closing boundary was
 * reached, and read_multipart drives a reader over a whole body to collect the parts in memory.
 */
#include "http/multipart.hpp"

#include "http/errors.hpp"
#include "http/request.hpp"
#include "util/text.hpp"

namespace norvane::http {

namespace {

const char* kMalformed = "Le formulaire envoyé est mal formé.";

[[noreturn]] void too_large(const std::string& message) { throw ApiError(413, message); }

// The value of `key` in a header's parameters: `form-data; name="a"; filename="b.pdf"`.
std::string parameter(std::string_view header, std::string_view key) {
  // Scans each ';'-separated parameter: a quoted value runs to the next unescaped quote, a
  // backslash taking the following character literally, and an unquoted one runs to the next ';'
  // and is trimmed. Example: for `form-data; name="a"; filename="b.pdf"` and key filename the
  // answer is b.pdf; an absent key gives an empty string.
  std::size_t pos = 0;
  while ((pos = header.find(';', pos)) != std::string_view::npos) {
    ++pos;
    while (pos < header.size() && header[pos] == ' ') ++pos;
    auto eq = header.find('=', pos);
    if (eq == std::string_view::npos) break;
    std::string name = text::trim(header.substr(pos, eq - pos));
    std::string value;
    std::size_t end;
    if (eq + 1 < header.size() && header[eq + 1] == '"') {
      end = eq + 2;
      while (end < header.size() && header[end] != '"') {
        if (header[end] == '\\' && end + 1 < header.size()) ++end;
        value += header[end++];
      }
    } else {
      end = header.find(';', eq + 1);
      value = text::trim(header.substr(eq + 1, end == std::string_view::npos ? std::string_view::npos : end - eq - 1));
    }
    if (iequals(name, key)) return value;
    pos = end == std::string_view::npos ? header.size() : end;
  }
  return "";
}

}  // namespace

std::optional<std::string> MultipartReader::boundary_of(std::string_view content_type) {
  auto semicolon = content_type.find(';');
  if (!iequals(text::trim(content_type.substr(0, semicolon)), "multipart/form-data")) return std::nullopt;
  std::string boundary = parameter(content_type, "boundary");
  // The boundary must be 1 to 70 characters; otherwise nullopt, as for a non-multipart type.
  if (boundary.empty() || boundary.size() > 70) return std::nullopt;
  return boundary;
}

MultipartReader::MultipartReader(std::string boundary, MultipartLimits limits, Handler handler)
    : delimiter_("\r\n--" + boundary), limits_(limits), handler_(std::move(handler)) {}

void MultipartReader::feed(std::string_view bytes) {
  total_ += bytes.size();
  // The total counts every byte fed, the epilogue after the closing boundary included, so trailing
  // bytes can still pass the limit.
  if (total_ > limits_.max_total_bytes) too_large("Le formulaire envoyé est trop volumineux.");
  if (state_ == State::Done) return;  // the epilogue is ignored
  buffer_.append(bytes);
  while (true) {
    switch (state_) {
      case State::Preamble: {
        // The first boundary may start the body, without the line break before it.
        std::string_view first = std::string_view(delimiter_).substr(2);
        auto at = buffer_.find(first);
        if (at == std::string::npos) {
          // Only the last first.size() bytes are kept, enough to hold a boundary split across two
          // feeds.
          if (buffer_.size() > first.size()) buffer_.erase(0, buffer_.size() - first.size());
          return;
        }
        buffer_.erase(0, at + first.size());
        state_ = State::AfterBoundary;
        break;
      }
      case State::AfterBoundary: {
        if (buffer_.size() < 2) return;
        // '--' right after a boundary marks the closing one; everything after it is dropped.
        if (buffer_.compare(0, 2, "--") == 0) {
          state_ = State::Done;
          buffer_.clear();
          return;
        }
        if (buffer_.compare(0, 2, "\r\n") != 0) bad_request(kMalformed);
        buffer_.erase(0, 2);
        if (++parts_ > limits_.max_parts) too_large("Le formulaire contient trop de parties.");
        state_ = State::Headers;
        break;
      }
      case State::Headers: {
        auto end = buffer_.find("\r\n\r\n");
        if (end == std::string::npos) {
          // Without a full header block yet, a buffer already past the limit can never yield a
          // valid one, so it is refused as malformed (400), not 413.
          if (buffer_.size() > limits_.max_part_header_bytes) bad_request(kMalformed);
          return;
        }
        if (end > limits_.max_part_header_bytes) bad_request(kMalformed);
        parse_headers(std::string_view(buffer_).substr(0, end));
        buffer_.erase(0, end + 4);
        part_bytes_ = 0;
        state_ = State::Body;
        break;
      }
      case State::Body: {
        auto at = buffer_.find(delimiter_);
        // With no delimiter in the buffer, all but the last delimiter_.size() bytes are passed on,
        // since that tail could be the start of a delimiter. Example: a 12-byte delimiter and 100
        // buffered bytes give take 88.
        std::size_t take = at != std::string::npos ? at
                           : buffer_.size() > delimiter_.size() ? buffer_.size() - delimiter_.size()
                                                                 : 0;
        if (take > 0) {
          part_bytes_ += take;
          // The size limit counts only bytes handed to data and is checked before the handler sees
          // them.
          if (part_bytes_ > limits_.max_part_bytes) too_large("Un fichier du formulaire est trop volumineux.");
          if (handler_.data) handler_.data(std::string_view(buffer_).substr(0, take));
        }
        if (at == std::string::npos) {
          buffer_.erase(0, take);
          return;
        }
        buffer_.erase(0, at + delimiter_.size());
        if (handler_.end) handler_.end();
        state_ = State::AfterBoundary;
        break;
      }
      case State::Done:
        return;
    }
  }
}

void MultipartReader::parse_headers(std::string_view block) {
  PartInfo info;
  bool disposition = false;
  for (const auto& line : text::split(block, '\n')) {
    std::string_view l(line);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    auto colon = l.find(':');
    if (colon == std::string_view::npos) bad_request(kMalformed);
    std::string name = text::trim(l.substr(0, colon));
    std::string value = text::trim(l.substr(colon + 1));
    if (iequals(name, "Content-Disposition")) {
      if (!iequals(text::trim(std::string_view(value).substr(0, value.find(';'))), "form-data")) bad_request(kMalformed);
      info.name = parameter(value, "name");
      info.filename = parameter(value, "filename");
      disposition = true;
    } else if (iequals(name, "Content-Type")) {
      info.content_type = value;
    }
  }
  // A part needs a form-data Content-Disposition with a non-empty name; headers other than
  // Content-Type are ignored.
  if (!disposition || info.name.empty()) bad_request(kMalformed);
  if (handler_.begin) handler_.begin(info);
}

void MultipartReader::finish() {
  // Any state short of Done, including a body that never reached its first boundary, is malformed.
  if (state_ != State::Done) bad_request(kMalformed);
}

std::vector<Part> read_multipart(std::string_view content_type, std::string_view body, const MultipartLimits& limits) {
  auto boundary = MultipartReader::boundary_of(content_type);
  if (!boundary) bad_request("Le corps de la requête doit être un formulaire (multipart/form-data).");
  std::vector<Part> parts;
  MultipartReader reader(*boundary, limits,
                         {[&](const PartInfo& info) { parts.push_back({info, {}}); },
                          [&](std::string_view data) { parts.back().data.append(data); }, nullptr});
  // Fed in pieces, as a connection brings it.
  constexpr std::size_t kPiece = 64 * 1024;
  for (std::size_t at = 0; at < body.size(); at += kPiece) reader.feed(body.substr(at, kPiece));
  reader.finish();
  return parts;
}

}  // namespace norvane::http
