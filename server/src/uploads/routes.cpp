// Uploaded documents under /uploads/ (stored with random names in DATA/uploads).
#include "app/app.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/static_files.hpp"

namespace norvane::uploads {

void register_routes(http::Router& r, App&) {
  r.get("/uploads/{file...}", http::Access::public_route(), [](http::RequestContext& ctx) {
    auto file = http::resolve_under(ctx.app.settings.data_dir / "uploads", ctx.param("file"));
    if (!file) http::not_found("Fichier introuvable.");
    auto reply = http::file_reply(*file);
    if (!reply) http::not_found("Fichier introuvable.");
    reply->header("Cache-Control", "private, max-age=3600");
    reply->header("Content-Disposition", "inline");
    return *reply;
  });
}

}  // namespace norvane::uploads
