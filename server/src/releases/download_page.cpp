/*
 * Builds the public download page from a release manifest. download_links flattens the manifest's
 * platforms object and packages array into DownloadLink values, dropping any entry whose url fails
 * safe_url. render_download_page wraps those links in a self-contained HTML document and escapes
 * each manifest value with text::escape_html. A null manifest yields a page saying that no version
 * is published.
 */
#include "releases/download_page.hpp"

#include "util/text.hpp"

#include <array>
#include <utility>

namespace norvane::releases {
namespace {

std::string string_field(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  // Answers an empty string for a missing or non-string field, so callers test for emptiness
  // rather than presence.
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// Only web addresses and paths of this service become links.
bool safe_url(const std::string& url) {
  // A protocol-relative "//host" is refused, while other schemes such as javascript: match none of
  // the prefixes. An empty url also fails, so entries without a url are dropped.
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 || (url.rfind("/", 0) == 0 && url.rfind("//", 0) != 0);
}

// Display texts for platform keys known in advance; an unknown key still gets a link, labelled by
// the key itself.
struct PlatformLabel {
  const char* key;
  const char* label;
  const char* description;
};

constexpr std::array<PlatformLabel, 4> kPlatforms{{
    {"linux-x86_64", "Linux (x86-64) : programme autonome",
     "Un seul fichier à rendre exécutable ; il se met à jour automatiquement."},
    {"linux-x86_64-deb", "Debian / Ubuntu (.deb)",
     "Paquet système : installez chaque nouvelle version par-dessus la précédente."},
    {"linux-aarch64", "Linux (ARM 64 bits) : programme autonome",
     "Un seul fichier à rendre exécutable ; il se met à jour automatiquement."},
    {"windows-x86_64", "Windows (x86-64)", "Programme d'installation pour Windows."},
}};

// An explicit signature_url wins. Otherwise a non-empty signature field implies a detached file
// beside the package, e.g. "/releases/app.deb" gives "/releases/app.deb.minisig". With neither, no
// signature link is shown.
std::string signature_url_for(const std::string& url, const nlohmann::json& entry) {
  std::string explicit_url = string_field(entry, "signature_url");
  if (!explicit_url.empty()) return explicit_url;
  return string_field(entry, "signature").empty() ? "" : url + ".minisig";
}

}  // namespace

std::vector<DownloadLink> download_links(const nlohmann::json& manifest) {
  std::vector<DownloadLink> links;
  auto platforms = manifest.find("platforms");
  if (platforms != manifest.end() && platforms->is_object()) {
    auto add = [&](const std::string& key, const nlohmann::json& entry, const char* label, const char* description) {
      if (!entry.is_object()) return;
      std::string url = string_field(entry, "url");
      if (!safe_url(url)) return;
      // label and description are null only for unknown platforms, which fall back to their key
      // and an empty description.
      links.push_back({label ? label : key, description ? description : "", url, signature_url_for(url, entry)});
    };
    // Two passes: first the kPlatforms order, whatever the manifest's key order, then the
    // remaining keys in the order nlohmann::json iterates them.
    for (const auto& known : kPlatforms) {
      auto it = platforms->find(known.key);
      if (it != platforms->end()) add(known.key, *it, known.label, known.description);
    }
    for (const auto& [key, entry] : platforms->items()) {
      bool known = false;
      // Scans the four known keys so that a platform already listed in the first pass is never
      // added twice.
      for (const auto& k : kPlatforms) known = known || key == k.key;
      if (!known) add(key, entry, nullptr, nullptr);
    }
  }
  auto packages = manifest.find("packages");
  if (packages != manifest.end() && packages->is_array()) {
    for (const auto& entry : *packages) {
      if (!entry.is_object()) continue;
      std::string url = string_field(entry, "url");
      if (!safe_url(url)) continue;
      std::string label = string_field(entry, "label");
      // Without a label, the URL itself is shown as the link text.
      links.push_back({label.empty() ? url : label, string_field(entry, "description"), url,
                       signature_url_for(url, entry)});
    }
  }
  return links;
}

std::string render_download_page(const nlohmann::json* manifest) {
  std::string html =
      "<!doctype html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Télécharger Norvane</title>\n<style>"
      "body{margin:0;font-family:system-ui,-apple-system,'Segoe UI',Roboto,sans-serif;color:#0f172a;"
      "background:#f1f5f9;line-height:1.5}"
      "header{background:#003466;color:#fff;padding:1.5rem 2rem}header h1{margin:0;font-size:1.5rem}"
      "main{max-width:760px;margin:2rem auto;padding:0 1rem}"
      ".card{background:#fff;border:1px solid #e2e8f0;border-radius:8px;padding:1.25rem 1.5rem;margin-bottom:1rem}"
      "ul{list-style:none;padding:0;margin:0}li{padding:.75rem 0;border-top:1px solid #e2e8f0}"
      "li:first-child{border-top:0}a.file{color:#003466;font-weight:600}"
      ".hint{color:#475569;font-size:.9rem}.sig{font-size:.8rem;color:#64748b;margin-left:.5rem}"
      "pre{white-space:pre-wrap;font-family:inherit;margin:0}"
      "</style>\n</head>\n<body>\n<header><h1>Télécharger Norvane</h1></header>\n<main>\n";
  if (!manifest) {
    html += "<div class=\"card\"><p>Aucune version n'est publiée pour le moment.</p></div>\n";
  } else {
    const std::string version = string_field(*manifest, "version");
    const std::string date = string_field(*manifest, "pub_date");
    const std::string notes = string_field(*manifest, "notes");
    html += "<div class=\"card\"><h2>Version " + text::escape_html(version) + "</h2>\n";
    // A date shorter than ten characters is omitted, which keeps substr(8, 2) within range.
    if (date.size() >= 10) {
      // "2025-03-01T..." shown as 01/03/2025
      html += "<p class=\"hint\">Publiée le " + text::escape_html(date.substr(8, 2) + "/" + date.substr(5, 2) + "/" +
                                                             date.substr(0, 4)) +
              "</p>\n";
    }
    if (!notes.empty()) html += "<pre>" + text::escape_html(notes) + "</pre>\n";
    html += "</div>\n<div class=\"card\"><h2>Paquets</h2>\n";
    const auto links = download_links(*manifest);
    if (links.empty()) {
      html += "<p>Aucun paquet n'est disponible pour cette version.</p>\n";
    } else {
      html += "<ul>\n";
      for (const auto& link : links) {
        // Values are escaped even inside href, because every URL and label comes from the manifest
        // file.
        html += "<li><a class=\"file\" href=\"" + text::escape_html(link.url) + "\">" + text::escape_html(link.label) + "</a>";
        if (!link.signature_url.empty()) {
          html += "<a class=\"sig\" href=\"" + text::escape_html(link.signature_url) + "\">signature</a>";
        }
        if (!link.description.empty()) html += "<div class=\"hint\">" + text::escape_html(link.description) + "</div>";
        html += "</li>\n";
      }
      html += "</ul>\n";
    }
    // The closing note is written whenever a manifest exists, even when no package is listed.
    html +=
        "<p class=\"hint\">Chaque fichier est signé (minisign). Le programme autonome vérifie lui-même la "
        "signature de ses mises à jour.</p>\n</div>\n";
  }
  html += "</main>\n</body>\n</html>\n";
  return html;
}

}  // namespace norvane::releases
