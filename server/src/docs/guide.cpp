/*
 * Builds the user guide from the embedded Markdown files and serves it as HTML. Each file becomes
 * a page with a slug taken from its name and a title taken from its first "# " heading. The page
 * list is built on the first call and kept for the life of the program. Rendering goes through
 * cmark, and relative ".md" links are first rewritten into /guide routes. The rendered page is
 * then wrapped in a document whose navigation lists every page, using the same inline style as the
 * expired-link refusal page.
 */
#include "docs/guide.hpp"

#include <cmark.h>

#include <cstdlib>
#include <memory>

#include "util/embedded.hpp"
#include "util/text.hpp"

namespace norvane::docs {

namespace {

std::string first_heading(const std::string& markdown) {
  // Only a line that begins with "# " counts as a heading, so "## Section" is skipped; a file with
  // no such line gets the title "Guide".
  for (const auto& line : text::split(markdown, '\n'))
    if (line.rfind("# ", 0) == 0) return text::trim(line.substr(2));
  return "Guide";
}

// "02-espaces.md#menu" -> "/guide/espaces#menu"; other links unchanged.
std::string rewrite_link(const std::string& url) {
  // A link with a scheme, or one starting with "/", already points outside the guide and is left
  // untouched.
  if (url.find("://") != std::string::npos || url.rfind("/", 0) == 0) return url;
  auto hash = url.find('#');
  std::string file = url.substr(0, hash);
  // Only file names ending in ".md" are rewritten, and "a.md" is the shortest that qualifies. In
  // "02-espaces.md#menu" the file part becomes slug "espaces" and "#menu" is appended again.
  if (file.size() < 4 || file.substr(file.size() - 3) != ".md") return url;
  return "/guide/" + slug_for(file) + (hash == std::string::npos ? "" : url.substr(hash));
}

const char* kStyle =
    "body{margin:0;font-family:system-ui,-apple-system,'Segoe UI',Roboto,sans-serif;color:#1f2937;"
    "background:#f8fafc;line-height:1.6}"
    ".layout{display:flex;min-height:100vh}"
    "nav{width:260px;background:#0f2a4a;color:#fff;padding:1.5rem 1rem;flex-shrink:0}"
    "nav h1{font-size:1.1rem;margin:0 0 1rem}nav a{display:block;color:#cbd5e1;text-decoration:none;"
    "padding:.35rem .5rem;border-radius:6px}nav a.current,nav a:hover{background:#1e3a5f;color:#fff}"
    "main{flex:1;max-width:860px;padding:2rem 3rem}main h1{color:#0f2a4a}"
    "code{background:#e2e8f0;padding:0 .25rem;border-radius:4px}"
    "table{border-collapse:collapse}td,th{border:1px solid #cbd5e1;padding:.3rem .6rem}"
    "@media(max-width:700px){.layout{flex-direction:column}nav{width:auto}main{padding:1rem}}";

}  // namespace

std::string slug_for(const std::string& file_name) {
  std::string name = file_name;
  // A name of exactly ".md" keeps its suffix, because at least one character must come before it.
  if (name.size() > 3 && name.substr(name.size() - 3) == ".md") name.resize(name.size() - 3);
  std::size_t i = 0;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  // The leading digits and one '-' or '_' are removed only when such a separator follows them.
  // "12.md" therefore keeps the slug "12", and "3x.md" keeps "3x".
  if (i > 0 && i < name.size() && (name[i] == '-' || name[i] == '_')) name = name.substr(i + 1);
  return name;
}

const std::vector<GuidePage>& guide_pages() {
  // Function-local static: the list is initialised once, on the first call, and every later call
  // returns the same vector.
  static const std::vector<GuidePage> pages = [] {
    std::vector<GuidePage> out;
    for (const auto& file : guide_files()) {
      std::string markdown(file.content);
      out.push_back({slug_for(std::string(file.name)), first_heading(markdown), markdown});
    }
    return out;
  }();
  return pages;
}

std::string render_markdown(const std::string& markdown) {
  cmark_node* doc = cmark_parse_document(markdown.data(), markdown.size(), CMARK_OPT_DEFAULT);
  cmark_iter* iter = cmark_iter_new(doc);
  cmark_event_type event;
  // Link URLs are rewritten by walking the tree before rendering, so the HTML already carries the
  // /guide routes.
  while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (event == CMARK_EVENT_ENTER && cmark_node_get_type(node) == CMARK_NODE_LINK) {
      const char* url = cmark_node_get_url(node);
      if (url) {
        std::string rewritten = rewrite_link(url);
        cmark_node_set_url(node, rewritten.c_str());
      }
    }
  }
  cmark_iter_free(iter);
  // Without CMARK_OPT_UNSAFE, raw HTML and javascript: links are left out.
  char* html = cmark_render_html(doc, CMARK_OPT_DEFAULT);
  // The buffer from cmark_render_html is copied into a std::string and then released with free;
  // the tree is freed after that.
  std::string out(html);
  std::free(html);
  cmark_node_free(doc);
  return out;
}

std::string guide_document(const std::vector<GuidePage>& pages, const GuidePage& page) {
  std::string nav;
  for (const auto& p : pages)
    nav += "<a href=\"/guide/" + text::escape_html(p.slug) + "\"" + (p.slug == page.slug ? " class=\"current\"" : "") +
           ">" + text::escape_html(p.title) + "</a>";
  return "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
         "<title>" + text::escape_html(page.title) + " - Guide d'utilisation - Norvane</title><style>" + kStyle +
         "</style></head><body><div class=\"layout\"><nav><h1>Guide d'utilisation</h1>" + nav +
         "</nav><main>" + render_markdown(page.markdown) + "</main></div></body></html>";
}

std::string guide_refusal_document() {
  return std::string("<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Guide d'utilisation - "
                     "Norvane</title><style>") +
         kStyle +
         "</style></head><body><main><h1>Lien expiré</h1><p>Ce lien vers le guide d'utilisation n'est plus valable. "
         "Rouvrez le guide depuis l'application, avec le bouton « Guide d'utilisation » du menu.</p></main>"
         "</body></html>";
}

}  // namespace norvane::docs
