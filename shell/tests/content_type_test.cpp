/*
 * Checks content_type_for, which picks a media type from a request path and its body bytes, and
 * is_html_type. The table shows that recognised bytes win whatever the extension says. Otherwise
 * the extension decides: it is matched without regard to case and only in the last path segment.
 * Anything unknown falls back to application/octet-stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "content_type.hpp"

using namespace norvane::shell;

namespace {

struct TypeCase {
  const char* path;
  std::string bytes;
  const char* expected;
};

class ContentTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentTypes, BytesFirstThenExtension) {
  const auto& c = GetParam();
  EXPECT_EQ(content_type_for(c.path, c.bytes), c.expected) << c.path;
}

const std::string kPng("\x89PNG\r\n\x1a\n....", 12);
// The explicit length keeps every byte; built from a bare C string, the leading NUL would end the
// string at once and leave it empty.
const std::string kIco("\x00\x00\x01\x00\x01\x00", 6);

// A .txt path with markup gives text/html and a .jpg path with kPng bytes gives image/png, so
// sniffed bytes outrank the extension. An empty .html body still gets text/html from its
// extension, and /dir.v2/file gets octet-stream because its only dot sits in a folder name.
INSTANTIATE_TEST_SUITE_P(
    Table, ContentTypes,
    ::testing::Values(
        TypeCase{"/index.html", "<!doctype html><html></html>", "text/html"},
        TypeCase{"/page", "\xEF\xBB\xBF  \n<!DOCTYPE HTML>", "text/html"},
        TypeCase{"/x.txt", "<html><body>", "text/html"},
        TypeCase{"/empty.html", "", "text/html"},
        TypeCase{"/a.js", "export const a = 1;", "text/javascript"},
        TypeCase{"/a.MJS", "export {}", "text/javascript"},
        TypeCase{"/a.css", "body{}", "text/css"},
        TypeCase{"/a.json", "{}", "application/json"},
        TypeCase{"/manifest.webmanifest", "{}", "application/manifest+json"},
        TypeCase{"/logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml"},
        TypeCase{"/logo.jpg", kPng, "image/png"},
        TypeCase{"/favicon.ico", kIco, "image/x-icon"},
        TypeCase{"/photo.jpeg", "\xFF\xD8\xFF\xE0", "image/jpeg"},
        TypeCase{"/anim", "GIF89a..", "image/gif"},
        TypeCase{"/i", std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16), "image/webp"},
        TypeCase{"/f.woff2", "wOF2....", "font/woff2"},
        TypeCase{"/dir.v2/file", "abc", "application/octet-stream"},
        TypeCase{"/archive.xyz", "abc", "application/octet-stream"},
        TypeCase{"/noext", "abc", "application/octet-stream"}));

// Only the part before any ';' is compared, and it must equal text/html exactly; a longer name or
// the XHTML type does not count.
TEST(ContentTypes, HtmlTypeIgnoresParameters) {
  EXPECT_TRUE(is_html_type("text/html"));
  EXPECT_TRUE(is_html_type("text/html; charset=utf-8"));
  EXPECT_FALSE(is_html_type("text/htmlx"));
  EXPECT_FALSE(is_html_type("application/xhtml+xml"));
}

}  // namespace
