// The streaming multipart/form-data reader: parts in any piece sizes, limits per part,
// on the part count and in total, malformed bodies refused.
#include <gtest/gtest.h>

#include "http/errors.hpp"
#include "http/multipart.hpp"

namespace multipart_test {

using namespace norvane::http;

namespace {

// The boundary named here is "----formbound7"; in the body each delimiter line adds two more
// dashes in front of it.
const std::string kType = "multipart/form-data; boundary=----formbound7";

// Each part gets a name, a filename and a PDF content type only when a filename is given, and its
// data followed by CRLF; the preamble and epilogue are text the reader must skip.
std::string form(const std::vector<std::tuple<std::string, std::string, std::string>>& parts) {
  std::string body = "preamble to ignore\r\n";
  for (const auto& [name, filename, data] : parts) {
    body += "------formbound7\r\nContent-Disposition: form-data; name=\"" + name + "\"";
    if (!filename.empty()) body += "; filename=\"" + filename + "\"\r\nContent-Type: application/pdf";
    body += "\r\n\r\n" + data + "\r\n";
  }
  return body + "------formbound7--\r\nepilogue";
}

// Returns the status of the ApiError thrown by f, or 0 when f returns normally; any other
// exception propagates.
int refusal_status(const std::function<void()>& f) {
  try {
    f();
  } catch (const ApiError& e) {
    return e.status();
  }
  return 0;
}

}  // namespace

TEST(Multipart, ReadsPartsWhateverThePiecesTheyArriveIn) {
  // A file whose content looks like a boundary without being one.
  std::string file = "%PDF-1.4\r\n----formbound\r\n--x\r\n" + std::string(5000, 'z');
  std::string body = form({{"kind", "", "acte-de-naissance"}, {"document", "acte.pdf", file}, {"empty", "", ""}});
  // Pieces of 1, 7 and 100 bytes and the whole body split the input at every kind of position,
  // including inside delimiters and headers.
  for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(100), body.size()}) {
    std::vector<Part> parts;
    // The first callback opens a new Part when a part's headers have been read, and the second
    // appends data to the last one opened.
    MultipartReader reader(*MultipartReader::boundary_of(kType), {},
                           {[&](const PartInfo& info) { parts.push_back({info, {}}); },
                            [&](std::string_view d) { parts.back().data.append(d); }, nullptr});
    for (std::size_t at = 0; at < body.size(); at += piece) reader.feed(std::string_view(body).substr(at, piece));
    reader.finish();
    ASSERT_EQ(parts.size(), 3u) << piece;
    EXPECT_EQ(parts[0].info.name, "kind");
    EXPECT_EQ(parts[0].data, "acte-de-naissance");
    EXPECT_EQ(parts[1].info.filename, "acte.pdf");
    EXPECT_EQ(parts[1].info.content_type, "application/pdf");
    EXPECT_EQ(parts[1].data, file) << piece;
    EXPECT_EQ(parts[2].data, "");
  }
}

TEST(Multipart, LimitsAndMalformedBodiesAreRefused) {
  // The same small limits apply to every case below.
  MultipartLimits small{.max_parts = 2, .max_part_bytes = 100, .max_total_bytes = 1000, .max_part_header_bytes = 200};
  struct Case {
    std::string name;
    std::string type;
    std::string body;
    int status;
  };
  // Content of 101 bytes, a third part and a body pushed past 1000 bytes by its epilogue each
  // answer 413; a missing closing delimiter, a part with no name, a header block longer than 200
  // bytes and a non-form content type each answer 400.
  const std::vector<Case> cases = {
      {"part over its limit", kType, form({{"f", "a.pdf", std::string(101, 'x')}}), 413},
      {"too many parts", kType, form({{"a", "", "1"}, {"b", "", "2"}, {"c", "", "3"}}), 413},
      {"total over the limit", kType, form({{"a", "", std::string(90, 'x')}}) + std::string(1000, ' '), 413},
      {"no closing boundary", kType, "------formbound7\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1", 400},
      {"part without a name", kType, "------formbound7\r\nContent-Disposition: form-data\r\n\r\n1\r\n------formbound7--", 400},
      {"header block too long", kType, "------formbound7\r\nX: " + std::string(300, 'h') + "\r\n\r\n", 400},
      {"not a form", "application/json", "{}", 400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal_status([&] { read_multipart(c.type, c.body, small); }), c.status) << c.name;
  }
  // Within the limits the same reader accepts.
  EXPECT_EQ(read_multipart(kType, form({{"a", "", std::string(100, 'x')}, {"b", "", ""}}), small).size(), 2u);
}

}  // namespace multipart_test
