#pragma once
// The user guide: French Markdown pages compiled into the program, rendered to HTML.
#include <string>
#include <vector>

namespace norvane::docs {

struct GuidePage {
  std::string slug;      // file name without its number prefix and ".md": "01-connexion.md" -> "connexion"
  std::string title;     // the first "# " heading
  std::string markdown;
};

// The embedded pages in file-name order.
const std::vector<GuidePage>& guide_pages();
std::string slug_for(const std::string& file_name);

// Markdown to HTML (raw HTML in the source is not passed through); links to other
// pages ("connexion.md", "02-espaces.md#menu") become /guide/<slug> links.
std::string render_markdown(const std::string& markdown);

// A full HTML document: the table of contents and the page.
std::string guide_document(const std::vector<GuidePage>& pages, const GuidePage& page);
std::string guide_refusal_document();

}  // namespace norvane::docs
