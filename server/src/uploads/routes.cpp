// Uploaded documents under /uploads/ (stored with random names in DATA/uploads).
//
// An uploaded file is never live content of the application's origin: only PDF, PNG
// and JPEG (recognised by their content, not their name) are shown inline; anything
// else, HTML and SVG included, is a download, sandboxed and never sniffed.
#include "app/app.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/static_files.hpp"
#include "uploads/uploads.hpp"

namespace norvane::uploads {

const char* inline_type(std::string_view content) {
  auto starts = [&](std::string_view magic) { return content.substr(0, magic.size()) == magic; };
  if (starts("%PDF-")) return "application/pdf";
  if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts("\xff\xd8\xff")) return "image/jpeg";
  return nullptr;
}

void register_routes(http::Router& r, App&) {
  r.get("/uploads/{file...}", http::Access::public_route(), [](http::RequestContext& ctx) {
    auto file = http::resolve_under(ctx.app.settings.data_dir / "uploads", ctx.param("file"));
    if (!file) http::not_found("Fichier introuvable.");
    auto reply = http::file_reply(*file);
    if (!reply) http::not_found("Fichier introuvable.");
    reply->header("Cache-Control", "private, max-age=3600");
    reply->header("X-Content-Type-Options", "nosniff");
    if (const char* type = inline_type(*reply->raw)) {
      reply->content_type = type;
      reply->header("Content-Disposition", "inline");
    } else {
      reply->content_type = "application/octet-stream";
      reply->header("Content-Disposition", "attachment");
      reply->header("Content-Security-Policy", "sandbox");
    }
    return *reply;
  });
}

}  // namespace norvane::uploads
