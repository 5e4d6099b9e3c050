/*
 * Runs self-update in two calls joined by a request id. check fetches the manifest and, when its
 * version is newer, stores this platform's release under a new id and returns the offer.
 * download_and_install takes that id, streams the file into a temporary file beside the target,
 * and reports progress. It then verifies the minisign signature and the version in its trusted
 * comment, and renames the file over the target. One mutex guards the pending map and the id
 * counter, and close drops an id. The to_json overloads shape offers and progress events for the
 * page.
 */
#include "updater.hpp"

#include <fstream>
#include <stdexcept>

#include "minisign.hpp"
#include "self_install.hpp"
#include "semver.hpp"
#include "settings.hpp"

namespace norvane::shell {
namespace fs = std::filesystem;

nlohmann::json to_json(const UpdateOffer& offer) {
  return {{"version", offer.version}, {"currentVersion", offer.current_version},
          {"date", offer.date},       {"body", offer.body},
          {"rawJson", offer.raw_json}, {"rid", offer.rid}};
}

nlohmann::json to_json(const DownloadEvent& event) {
  switch (event.kind) {
    case DownloadEvent::Kind::Started: {
      nlohmann::json data = nlohmann::json::object();
      // contentLength is present only when a length was given; otherwise data is an empty object.
      if (event.content_length) data["contentLength"] = *event.content_length;
      return {{"event", "Started"}, {"data", data}};
    }
    case DownloadEvent::Kind::Progress:
      return {{"event", "Progress"}, {"data", {{"chunkLength", event.chunk_length}}}};
    case DownloadEvent::Kind::Finished:
      return {{"event", "Finished"}};
  }
  // Reached only for a Kind value outside the enumerators.
  return nullptr;
}

std::optional<std::string> signed_release_version(std::string_view trusted_comment) {
  constexpr std::string_view kPrefix = "norvane ";
  // The prefix must match exactly, space included. "norvane 0.3.0 FILE" gives "0.3.0"; "norvane"
  // alone or "norvane " gives nothing.
  if (trusted_comment.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string_view rest = trusted_comment.substr(kPrefix.size());
  const std::string_view version = rest.substr(0, rest.find(' '));
  if (version.empty()) return std::nullopt;
  return std::string(version);
}

Updater::Updater(UpdaterConfig config, const HttpClient& http) : config_(std::move(config)), http_(http) {}

std::optional<UpdateOffer> Updater::check(const HttpHeaders& headers) {
  HttpHeaders request_headers = headers;
  request_headers.emplace_back("Accept", "application/json");
  const HttpResponse response = http_.get(config_.endpoint, request_headers);
  // A 204 answers "nothing offered" without reading a body.
  if (response.status == 204) return std::nullopt;
  if (response.status < 200 || response.status >= 300) {
    throw std::runtime_error("release manifest request answered HTTP " + std::to_string(response.status));
  }
  ReleaseManifest manifest = parse_release_manifest(response.body);
  // Also gives nothing when either version fails to parse.
  if (!is_newer_version(manifest.version, config_.current_version)) return std::nullopt;
  PlatformRelease release = platform_release(manifest, config_.platform_key);

  // The lock covers only the counter and the map, not the request above. Ids start at 1 and only
  // grow, so 0 is never issued.
  std::lock_guard lock(mutex_);
  const uint64_t rid = next_rid_++;
  pending_[rid] = Pending{release, manifest.version};
  return UpdateOffer{manifest.version, config_.current_version, manifest.pub_date, manifest.notes, manifest.raw, rid};
}

std::string Updater::absolute_url(const std::string& url) const {
  if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) return url;
  if (!url.empty() && url[0] == '/') return url_origin(config_.endpoint) + url;
  throw std::runtime_error("release file URL is neither absolute nor rooted: " + url);
}

void Updater::download_and_install(uint64_t rid, const std::function<void(const DownloadEvent&)>& on_event) {
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(rid);
    if (it == pending_.end()) throw std::runtime_error("no pending update " + std::to_string(rid));
    // The entry is copied under the lock, so a concurrent close cannot remove it during the
    // download.
    pending = it->second;
  }
  // Refuse a malformed key or signature before spending a download on it.
  const MinisignPublicKey key = parse_minisign_public_key(config_.public_key);
  const MinisignSignature signature = parse_minisign_signature(pending.release.signature);

  const fs::path temp = make_temp_beside(config_.target);
  try {
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (!out) throw std::runtime_error("cannot write " + temp.string());
      http_.download(
          absolute_url(pending.release.url), {},
          [&](std::optional<uint64_t> length) {
            on_event({DownloadEvent::Kind::Started, length, 0});
          },
          [&](const char* data, size_t size) {
            out.write(data, static_cast<std::streamsize>(size));
            if (!out) throw std::runtime_error("cannot write " + temp.string());
            on_event({DownloadEvent::Kind::Progress, std::nullopt, size});
          });
      // The file is closed and checked before verification, so buffered bytes are written out and
      // a failed last write is caught.
      out.close();
      if (!out) throw std::runtime_error("cannot write " + temp.string());
    }
    on_event({DownloadEvent::Kind::Finished, std::nullopt, 0});
    // Verifies the file and the global signature over the trusted comment, so the
    // version read from the comment below is the one the key's holder signed.
    verify_minisign_file(key, signature, temp);
    const auto signed_version = signed_release_version(signature.trusted_comment);
    // Compares optionals, so a comment without a version never equals the offered version.
    if (signed_version != pending.version) {
      throw SignatureError("the release file was signed for version " + signed_version.value_or("(none)") +
                           ", not for the offered version " + pending.version);
    }
    replace_file_atomically(temp, config_.target);
  } catch (...) {
    std::error_code ec;
    fs::remove(temp, ec);
    throw;
  }
}

void Updater::close(uint64_t rid) {
  std::lock_guard lock(mutex_);
  pending_.erase(rid);
}

}  // namespace norvane::shell
