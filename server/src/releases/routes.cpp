// Releases of the desktop program: the manifest polled by running programs
// (GET /releases/latest.json, 204 when none), the release files, and the
// French download page (GET /telechargements).
#include <cstdio>

#include "app/app.hpp"
#include "http/context.hpp"
#include "http/errors.hpp"
#include "http/static_files.hpp"
#include "releases/download_page.hpp"
#include "releases/release_files.hpp"

namespace norvane::releases {
namespace {

using http::Access;
using http::Reply;
using http::RequestContext;

std::optional<nlohmann::json> manifest_or_log(const App& app) {
  // A missing manifest is not an error and passes through as nullopt.
  try {
    return read_latest_manifest(releases_dir(app.settings.data_dir));
  } catch (const std::exception& e) {
    // The detail goes only to stderr; the client gets a generic 500 message.
    std::fprintf(stderr, "releases: %s\n", e.what());
    throw http::ApiError(500, "Le manifeste de la dernière version est illisible.");
  }
}

Reply latest_manifest(RequestContext& ctx) {
  auto manifest = manifest_or_log(ctx.app);
  // 204 with an empty body tells polling programs that no release exists. no-cache makes them see
  // a newly published manifest on their next poll.
  if (!manifest) return Reply::raw_body(204, "", "application/json").header("Cache-Control", "no-cache");
  return Reply::raw_body(200, manifest->dump(), "application/json").header("Cache-Control", "no-cache");
}

Reply release_file(RequestContext& ctx) {
  const std::string& name = ctx.param("file");
  // A bad name, a failed resolution and a missing file all give the same 404, so the reply does
  // not reveal which check failed.
  if (!is_release_file_name(name)) http::not_found("Fichier de version introuvable.");
  const auto dir = releases_dir(ctx.app.settings.data_dir);
  auto file = http::resolve_under(dir, name);
  if (!file) http::not_found("Fichier de version introuvable.");
  auto reply = http::file_reply(*file);
  if (!reply) http::not_found("Fichier de version introuvable.");
  // .json and .minisig files are served inline, the signature as plain text. Anything else is sent
  // as an opaque attachment named after the request; the name holds no quote, having passed
  // is_release_file_name.
  const auto ext = file->extension().string();
  if (ext == ".minisig") reply->content_type = "text/plain; charset=utf-8";
  if (ext != ".json" && ext != ".minisig") {
    reply->content_type = "application/octet-stream";
    reply->header("Content-Disposition", "attachment; filename=\"" + name + "\"");
  }
  // nosniff stops browsers from guessing a content type other than the one set above.
  reply->header("X-Content-Type-Options", "nosniff");
  return *reply;
}

Reply download_page(RequestContext& ctx) {
  auto manifest = manifest_or_log(ctx.app);
  // The manifest is passed by pointer so that its absence renders the no-release page rather than
  // an error.
  return Reply::raw_body(200, render_download_page(manifest ? &*manifest : nullptr), "text/html; charset=utf-8")
      .header("Cache-Control", "no-cache");
}

}  // namespace

void register_routes(http::Router& router, App& app) {
  (void)app;
  router.get("/releases/latest.json", Access::public_route(), latest_manifest);
  router.get("/releases/{file}", Access::public_route(), release_file);
  router.get("/telechargements", Access::public_route(), download_page);
}

}  // namespace norvane::releases
