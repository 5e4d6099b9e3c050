// The flow layout of pdf.hpp. Two passes: the blocks are first laid out into pages of
// drawing items (text layouts, fills, rules) so that the number of pages is known, then
// each page is drawn on a cairo PDF surface with its "Page n / N" footer.
//
// Units: PDF points (1/72 inch) everywhere inside; millimetres only at the interface.
#include "documents/pdf.hpp"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <variant>

namespace norvane::documents {

namespace {

// Millimetres to PDF points: 72 points per inch over 25.4 mm per inch, so a 15 mm margin is about
// 42.5 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr const char* kFontFamily = "DejaVu Sans";
constexpr double kFooterHeight = 16;  // reserved above the bottom margin
// Padding in points on each side of a cell, 4 across and 2.5 down. It is added to the row height
// in table_row and to the text offset in draw_row.
constexpr double kCellPadX = 4, kCellPadY = 2.5;
// Grey levels for cairo's source colour, from 0 black to 1 white: rules and boxes at 0.55, header
// and totals fill at 0.88, and every odd-indexed body row at 0.96.
constexpr double kRuleGrey = 0.55, kHeaderFill = 0.88, kStripeFill = 0.96;

// ------------------------------------------------------------------- fonts, once

// One font map for the whole process, built on first use (fontconfig's scan of the
// fonts happens once). Pango font maps are not thread-safe, so every use of it (layout
// and glyph drawing) holds `lock`.
struct FontSystem {
  PangoFontMap* map = nullptr;
  std::mutex lock;
};

// The function-local static is initialised once, even when several threads call this together. The
// map is never freed, so every later render reuses the same fonts.
FontSystem& font_system() {
  static FontSystem* fonts = [] {
    auto* f = new FontSystem;  // kept for the life of the process
    f->map = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(f->map), 72.0);  // 1 pt = 1 unit
    return f;
  }();
  return *fonts;
}

// Deleter for Pango objects. g_object_unref drops one reference, so a layout shared by several
// Items through Layout copies is released only when the last copy goes.
struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
using Layout = std::shared_ptr<PangoLayout>;
using ContextPtr = std::unique_ptr<PangoContext, GObjectUnref>;

// Each render makes its own context on the shared map, and it does so while render holds the font
// lock.
ContextPtr make_context(PangoFontMap* map) {
  ContextPtr ctx(pango_font_map_create_context(map));
  // Unhinted metrics: what is measured here is what the PDF shows at any zoom.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(ctx.get(), options);
  cairo_font_options_destroy(options);
  // Glyph positions keep their fractional part, so the widths that layout_width measures match the
  // text as drawn.
  pango_context_set_round_glyph_positions(ctx.get(), FALSE);
  return ctx;
}

struct Font {
  double size = 10;
  bool bold = false;
  bool italic = false;
};

// Pango sizes are integers scaled by PANGO_SCALE (1024). With the map set to 72 dpi, 10240 units
// are 10 points.
double to_pt(double pango_units) { return pango_units / PANGO_SCALE; }

// A laid-out text. `width` > 0 wraps inside it (aligned by pango); otherwise the text
// is one line per paragraph of the text. `max_height` > 0 cuts with "…" past it.
Layout text_layout(PangoContext* ctx, const std::string& text, Font font, double width, Align align,
                   double max_height = 0) {
  Layout layout(pango_layout_new(ctx), GObjectUnref{});
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family_static(desc, kFontFamily);
  pango_font_description_set_absolute_size(desc, font.size * PANGO_SCALE);
  pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout.get(), desc);
  pango_font_description_free(desc);
  if (width > 0) {
    pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
    // Word-and-char wrapping breaks a word that is too long for the width between its characters,
    // so a long unbroken name still stays inside the width.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout.get(), align == Align::Right    ? PANGO_ALIGN_RIGHT
                                             : align == Align::Centre ? PANGO_ALIGN_CENTER
                                                                      : PANGO_ALIGN_LEFT);
    // Height and ellipsis are set only on wrapped layouts. A layout with width 0 is never cut, and
    // its alignment is left to the caller.
    if (max_height > 0) {
      pango_layout_set_height(layout.get(), static_cast<int>(max_height * PANGO_SCALE));
      pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    }
  }
  // Plain text, never markup; invalid UTF-8 becomes U+FFFD instead of cutting the text.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  pango_layout_set_text(layout.get(), valid, -1);
  g_free(valid);
  return layout;
}

// pango_layout_get_size gives the logical size in Pango units; this helper and the next convert it
// to points.
double layout_height(const Layout& layout) {
  int w = 0, h = 0;
  pango_layout_get_size(layout.get(), &w, &h);
  return to_pt(h);
}

double layout_width(const Layout& layout) {
  int w = 0, h = 0;
  pango_layout_get_size(layout.get(), &w, &h);
  return to_pt(w);
}

// ------------------------------------------------------------------ drawing items

struct Item {
  // Kind decides which fields draw_item reads. Text and TextLine use layout, x and y, and TextLine
  // also uses line. Fill and Box use x, y, w and h. Rule uses x, y and w. All five use grey.
  enum Kind { Text, TextLine, Fill, Box, Rule } kind = Text;
  Layout layout;
  int line = 0;  // TextLine: the line of `layout`, drawn with its baseline at y
  double x = 0, y = 0, w = 0, h = 0;
  double grey = 0;
};

struct PageItems {
  std::vector<Item> items;
};

// All values are points from the page's top-left corner. bottom is the lowest y that content may
// reach, above the footer band.
struct Geometry {
  double page_w, page_h;
  double left, top, width, bottom;  // the content area
};

Geometry geometry_of(PageSize size, const Margins& m) {
  double w = 210, h = 297;
  if (size == PageSize::A4Landscape) std::swap(w, h);
  if (size == PageSize::A5Portrait) w = 148, h = 210;
  Geometry g{};
  g.page_w = w * kPointsPerMm;
  g.page_h = h * kPointsPerMm;
  g.left = m.left * kPointsPerMm;
  g.top = m.top * kPointsPerMm;
  g.width = g.page_w - (m.left + m.right) * kPointsPerMm;
  g.bottom = g.page_h - m.bottom * kPointsPerMm - kFooterHeight;
  // This check runs before render creates any cairo surface: the content must get at least 50
  // points across and 100 points down.
  if (g.width < 50 || g.bottom - g.top < 100) throw std::invalid_argument("document: margins leave no room");
  return g;
}

// The running state of the layout: the pages so far and the current height.
class Flow {
 public:
  // The constructor opens the first page. Nothing removes pages, so add can always use back().
  Flow(const Geometry& g, PangoContext* ctx) : g_(g), ctx_(ctx) { new_page(); }

  const Geometry& geometry() const { return g_; }
  PangoContext* context() const { return ctx_; }
  double y() const { return y_; }
  double room() const { return g_.bottom - y_; }
  double page_height() const { return g_.bottom - g_.top; }
  // This stays true until something advances y on the current page, and an advance of zero keeps
  // it true.
  bool at_top() const { return y_ <= g_.top; }
  void advance(double dy) { y_ += dy; }
  void new_page() {
    pages_.emplace_back();
    y_ = g_.top;
  }
  // A new page unless `height` fits here (or the page is still empty).
  void ensure(double height) {
    // A block taller than the room on an empty page still starts on that page. This keeps ensure
    // from opening blank pages one after another.
    if (height > room() && !at_top()) new_page();
  }
  void add(Item item) { pages_.back().items.push_back(std::move(item)); }
  // x and y are the layout's top-left corner, which is where pango_cairo_show_layout draws from
  // the current point.
  void text(Layout layout, double x, double y, double grey = 0) {
    Item it;
    it.kind = Item::Text, it.layout = std::move(layout), it.x = x, it.y = y, it.grey = grey;
    add(std::move(it));
  }
  void rect(Item::Kind kind, double x, double y, double w, double h, double grey) {
    Item it;
    it.kind = kind, it.x = x, it.y = y, it.w = w, it.h = h, it.grey = grey;
    add(std::move(it));
  }
  std::vector<PageItems>& pages() { return pages_; }

 private:
  Geometry g_;
  PangoContext* ctx_;
  double y_ = 0;
  std::vector<PageItems> pages_;
};

// --------------------------------------------------------------------- the blocks

struct ParagraphBlock {
  std::string text;
  TextStyle style;
};
struct HeadingBlock {
  std::string text;
};
struct KeyValuesBlock {
  std::vector<KeyValue> lines;
  // A share of the content width, clamped to 0.05–0.9 when the block is placed.
  double key_width;
};
struct SpaceBlock {
  // Converted to points only when placed, and dropped at the top of a page.
  double millimetres;
};
struct PageBreakBlock {};

// A paragraph is placed line by line: the lines that do not fit go on to the next page.
// Each line is its own drawing item, so that text extraction, search and copy find every
// line once, on the page where it shows.
void place_lines(Flow& flow, const Layout& layout, double x, double grey, double gap_after) {
  struct Line {
    double top, bottom, baseline, x;
  };
  std::vector<Line> lines;
  PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
  // A Pango layout has at least one line, even for empty text, so the body runs once before the
  // iterator is advanced.
  do {
    int y0 = 0, y1 = 0;
    PangoRectangle logical;
    pango_layout_iter_get_line_yrange(iter, &y0, &y1);
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    // Ranges and baselines are measured from the top of the whole layout. logical.x holds pango's
    // offset for centred or right-aligned lines.
    lines.push_back({to_pt(y0), to_pt(y1), to_pt(pango_layout_iter_get_baseline(iter)), to_pt(logical.x)});
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    double height = line.bottom - line.top;
    // Each line is checked on its own, so the line that does not fit opens a new page and the
    // lines after it follow there.
    flow.ensure(height);
    Item it;
    it.kind = Item::TextLine, it.layout = layout, it.line = static_cast<int>(i);
    // The item's y is the baseline, because pango_cairo_show_layout_line draws from the baseline.
    // For example, a line whose top is 12 and baseline 21.3, placed at flow y 100, gets y 109.3.
    it.x = x + line.x, it.y = flow.y() + (line.baseline - line.top), it.grey = grey;
    flow.add(std::move(it));
    flow.advance(height);
  }
  flow.advance(gap_after);
}

void place(Flow& flow, const Header& h) {
  const Geometry& g = flow.geometry();
  PangoContext* ctx = flow.context();
  // Every header line is capped at an eighth of the content height and cut with an ellipsis past
  // it.
  const double cap = flow.page_height() / 8;  // no header line takes the page
  struct Line {
    Layout layout;
    double grey;
    double gap_after;
  };
  std::vector<Line> lines;
  if (!h.school_name.empty())
    lines.push_back({text_layout(ctx, h.school_name, {13, true}, g.width, Align::Left, cap), 0, 1});
  for (const auto& contact : h.contact_lines)
    lines.push_back({text_layout(ctx, contact, {8.5}, g.width, Align::Left, cap), 0.35, 0});
  std::vector<Line> titles;
  if (!h.title.empty()) titles.push_back({text_layout(ctx, h.title, {15, true}, g.width, Align::Centre, cap), 0, 2});
  if (!h.subtitle.empty())
    titles.push_back({text_layout(ctx, h.subtitle, {10.5}, g.width, Align::Centre, cap), 0.25, 0});

  const double rule_gap = 6;
  double total = 0;
  for (auto& l : lines) total += layout_height(l.layout) + l.gap_after;
  // The two rule gaps count only when both groups exist, which is the same condition under which
  // the rule is drawn below.
  if (!lines.empty() && !titles.empty()) total += 2 * rule_gap;
  for (auto& l : titles) total += layout_height(l.layout) + l.gap_after;
  // The whole header goes through one ensure and is added item by item to a single page, so it is
  // never split.
  flow.ensure(total);

  for (auto& l : lines) {
    flow.text(l.layout, g.left, flow.y(), l.grey);
    flow.advance(layout_height(l.layout) + l.gap_after);
  }
  if (!lines.empty() && !titles.empty()) {
    flow.advance(rule_gap);
    // A rule of height 0 across the content width, between the school lines and the titles.
    flow.rect(Item::Rule, g.left, flow.y(), g.width, 0, kRuleGrey);
    flow.advance(rule_gap);
  }
  for (auto& l : titles) {
    flow.text(l.layout, g.left, flow.y(), l.grey);
    flow.advance(layout_height(l.layout) + l.gap_after);
  }
  // 5 mm, about 14.2 points, of space below the header.
  flow.advance(5 * kPointsPerMm);
}

void place(Flow& flow, const ParagraphBlock& p) {
  const Geometry& g = flow.geometry();
  Layout layout =
      text_layout(flow.context(), p.text, {p.style.size, p.style.bold, p.style.italic}, g.width, p.style.align);
  // The gap below a paragraph is 0.6 of its font size: 10 pt text leaves 6 points.
  place_lines(flow, layout, g.left, p.style.grey, p.style.size * 0.6);
}

void place(Flow& flow, const HeadingBlock& h) {
  const Geometry& g = flow.geometry();
  // The heading is capped at a quarter of the content height.
  Layout layout = text_layout(flow.context(), h.text, {11, true}, g.width, Align::Left, flow.page_height() / 4);
  double height = layout_height(layout);
  flow.ensure(height + 40);  // with room for a few lines of what follows
  // There are 4 points of space above a heading, dropped when the heading opens a page.
  flow.advance(flow.at_top() ? 0 : 4);
  flow.text(layout, g.left, flow.y());
  flow.advance(height + 4);
}

void place(Flow& flow, const KeyValuesBlock& kv) {
  const Geometry& g = flow.geometry();
  // With key_width 0.35 on 510.2 points, the key column is 178.6 points wide. Keys wrap in 172.6
  // of them, keeping a 6-point gap, and values wrap in the remaining 331.7.
  double key_w = g.width * std::clamp(kv.key_width, 0.05, 0.9);
  const double gap = 6;
  for (const auto& line : kv.lines) {
    // Both layouts are capped at one content height, so a pair never needs more than a page.
    Layout key = text_layout(flow.context(), line.key, {10}, key_w - gap, Align::Left, flow.page_height());
    Layout value =
        text_layout(flow.context(), line.value, {10, line.bold}, g.width - key_w, Align::Left, flow.page_height());
    // The pair is as tall as its taller side plus 3 points, and it moves to the next page as a
    // whole.
    double height = std::max(layout_height(key), layout_height(value)) + 3;
    flow.ensure(height);
    flow.text(key, g.left, flow.y(), 0.35);
    flow.text(value, g.left + key_w, flow.y());
    flow.advance(height);
  }
  flow.advance(4);
}

void place(Flow& flow, const SpaceBlock& s) {
  if (flow.at_top()) return;
  double dy = s.millimetres * kPointsPerMm;
  // A space that would reach the bottom opens a new page instead. The space itself is dropped
  // there, as at any page top.
  if (dy >= flow.room()) flow.new_page();
  else
    flow.advance(dy);
}

void place(Flow& flow, const PageBreakBlock&) {
  // At the top of a page this does nothing, so two page breaks in a row give only one new page.
  if (!flow.at_top()) flow.new_page();
}

// Tables: rows of cells laid out in their columns; a row never splits.
struct Cell {
  Layout layout;
  double dx = 0, dy = 0;  // offset within the cell's padding (alignment, shrunk text)
};
struct Row {
  std::vector<Cell> cells;
  double height = 0;
};

Row table_row(Flow& flow, const Table& t, const std::vector<double>& widths, const std::vector<std::string>& texts,
              bool bold, double max_height) {
  Row row;
  for (std::size_t c = 0; c < t.columns.size(); ++c) {
    const Column& col = t.columns[c];
    const std::string empty;
    const std::string& text = c < texts.size() ? texts[c] : empty;
    // The inner width is never below 4 points, so a very narrow column still gets a positive wrap
    // width.
    double inner = std::max(widths[c] - 2 * kCellPadX, 4.0);
    Font font{t.font_size, bold};
    Layout layout;
    double dx = 0, dy = 0;
    if (col.wrap) {
      layout = text_layout(flow.context(), text, font, inner, col.align, max_height);
    } else {
      layout = text_layout(flow.context(), text, font, 0, col.align);
      double w = layout_width(layout);
      if (w > inner) {  // shrink to fit rather than break or cut, centred on the line
        double full_height = layout_height(layout);
        // Too-wide text is scaled by inner/w, with 2% to spare, and never drops below 3 points.
        // For example, 9 pt text 120 points wide in a 100-point cell becomes 9 × 100/120 × 0.98 =
        // 7.35 pt.
        font.size = std::max(font.size * inner / w * 0.98, 3.0);
        layout = text_layout(flow.context(), text, font, 0, col.align);
        w = layout_width(layout);
        // dy centres the smaller text vertically in the height of the full-size line. That height
        // stays the row's minimum, so shrunk rows are as tall as unshrunk ones.
        dy = (full_height - layout_height(layout)) / 2;
        row.height = std::max(row.height, full_height);
      }
      // Alignment is computed here because text_layout gives pango an alignment only for wrapped
      // layouts.
      if (col.align == Align::Right) dx = std::max(inner - w, 0.0);
      if (col.align == Align::Centre) dx = std::max((inner - w) / 2, 0.0);
    }
    row.height = std::max(row.height, layout_height(layout));
    row.cells.push_back({std::move(layout), dx, dy});
  }
  // Padding above and below the tallest cell.
  row.height += 2 * kCellPadY;
  return row;
}

void draw_row(Flow& flow, const Row& row, const std::vector<double>& widths, double fill) {
  const Geometry& g = flow.geometry();
  double x = g.left, y = flow.y();
  double total = 0;
  for (double w : widths) total += w;
  // A fill of 1 (white) adds no Fill item. Header and totals rows use 0.88, and striped rows use
  // 0.96.
  if (fill < 1) flow.rect(Item::Fill, g.left, y, total, row.height, fill);
  for (std::size_t c = 0; c < row.cells.size(); ++c) {
    // Each cell gets its own box, so neighbouring cells share an edge that is stroked twice.
    flow.rect(Item::Box, x, y, widths[c], row.height, kRuleGrey);
    const Cell& cell = row.cells[c];
    flow.text(cell.layout, x + kCellPadX + cell.dx, y + kCellPadY + cell.dy);
    x += widths[c];
  }
  flow.advance(row.height);
}

void place(Flow& flow, const Table& t) {
  if (t.columns.empty()) return;
  const Geometry& g = flow.geometry();
  double sum = 0;
  // Negative widths count as 0. When every width is 0 or less, the columns share the width
  // equally. Widths 0.08, 0.52 and 0.40 on 510.2 points give 40.8, 265.3 and 204.1 points.
  for (const auto& c : t.columns) sum += std::max(c.width, 0.0);
  std::vector<double> widths;
  for (const auto& c : t.columns)
    widths.push_back(sum > 0 ? g.width * std::max(c.width, 0.0) / sum : g.width / t.columns.size());

  std::vector<std::string> titles;
  for (const auto& c : t.columns) titles.push_back(c.title);
  // Column titles are bold, and each is capped at a quarter of the content height.
  Row header = table_row(flow, t, widths, titles, true, flow.page_height() / 4);
  // A cell may take a whole page under the column titles, no more (cut with "…").
  double max_cell = flow.page_height() - header.height - 2 * kCellPadY - 1;

  std::vector<Row> rows;
  for (const auto& r : t.rows) rows.push_back(table_row(flow, t, widths, r, false, max_cell));
  if (t.rows.empty()) {
    // With no rows, one italic cell spans the whole width. It is drawn without fill and kept on
    // the same page as the header.
    Layout empty = text_layout(flow.context(), t.empty_text, {t.font_size, false, true}, g.width - 2 * kCellPadX,
                               Align::Centre, max_cell);
    Row row;
    row.cells.push_back({empty});
    row.height = layout_height(empty) + 2 * kCellPadY;
    flow.ensure(header.height + row.height);
    draw_row(flow, header, widths, kHeaderFill);
    draw_row(flow, row, {g.width}, 1);
  } else {
    // The header and the first row are kept together, so column titles never end a page alone.
    flow.ensure(header.height + rows.front().height);
    draw_row(flow, header, widths, kHeaderFill);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // A row that does not fit opens a new page, and that page starts with the column titles
      // again.
      if (rows[i].height > flow.room()) {
        flow.new_page();
        draw_row(flow, header, widths, kHeaderFill);
      }
      // Stripes fall on odd indexes: the second, fourth and later body rows.
      draw_row(flow, rows[i], widths, i % 2 ? kStripeFill : 1);
    }
  }
  if (!t.totals.empty()) {
    Row totals = table_row(flow, t, widths, t.totals, true, max_cell);
    // Totals follow the same rule as body rows: on a new page they come after the column titles
    // again.
    if (totals.height > flow.room()) {
      flow.new_page();
      draw_row(flow, header, widths, kHeaderFill);
    }
    draw_row(flow, totals, widths, kHeaderFill);
  }
  // 4 mm, about 11.3 points, of space after the table.
  flow.advance(4 * kPointsPerMm);
}

// cairo's write callback. closure is the std::string that render passes in, and each chunk of PDF
// bytes is appended to it.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void draw_item(cairo_t* cr, const Item& it) {
  // save and restore keep one item's colour and line width from reaching the next item.
  cairo_save(cr);
  cairo_set_source_rgb(cr, it.grey, it.grey, it.grey);
  switch (it.kind) {
    case Item::Text:
      cairo_move_to(cr, it.x, it.y);
      pango_cairo_show_layout(cr, it.layout.get());
      break;
    case Item::TextLine:
      cairo_move_to(cr, it.x, it.y);
      // line is the index that place_lines stored for this line of the shared layout.
      pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(it.layout.get(), it.line));
      break;
    case Item::Fill:
      cairo_rectangle(cr, it.x, it.y, it.w, it.h);
      cairo_fill(cr);
      break;
    case Item::Box:
      cairo_set_line_width(cr, 0.4);
      cairo_rectangle(cr, it.x, it.y, it.w, it.h);
      cairo_stroke(cr);
      break;
    case Item::Rule:
      cairo_set_line_width(cr, 0.6);
      cairo_move_to(cr, it.x, it.y);
      cairo_line_to(cr, it.x + it.w, it.y);
      cairo_stroke(cr);
      break;
  }
  cairo_restore(cr);
}

}  // namespace

struct Document::Block {
  template <class T>
  explicit Block(T&& block) : content(std::forward<T>(block)) {}
  // One block of any kind. render's std::visit calls the place overload that matches the kind
  // held.
  std::variant<Header, ParagraphBlock, HeadingBlock, KeyValuesBlock, Table, SpaceBlock, PageBreakBlock> content;
};

Document::Document(PageSize size, Margins margins) : size_(size), margins_(margins) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

Document& Document::header(Header header) {
  // Only the first header with a title fills an empty PDF title. A pdf_title call, made before or
  // after, takes its place.
  if (pdf_title_.empty()) pdf_title_ = header.title;
  blocks_.emplace_back(std::move(header));
  return *this;
}
Document& Document::paragraph(std::string text, TextStyle style) {
  blocks_.emplace_back(ParagraphBlock{std::move(text), style});
  return *this;
}
Document& Document::heading(std::string text) {
  blocks_.emplace_back(HeadingBlock{std::move(text)});
  return *this;
}
Document& Document::key_values(std::vector<KeyValue> lines, double key_width) {
  blocks_.emplace_back(KeyValuesBlock{std::move(lines), key_width});
  return *this;
}
Document& Document::table(Table table) {
  blocks_.emplace_back(std::move(table));
  return *this;
}
Document& Document::space(double millimetres) {
  blocks_.emplace_back(SpaceBlock{millimetres});
  return *this;
}
Document& Document::page_break() {
  blocks_.emplace_back(PageBreakBlock{});
  return *this;
}
Document& Document::footer_note(std::string text) {
  // A later call replaces the earlier note, and one note is shown on every page.
  footer_note_ = std::move(text);
  return *this;
}
Document& Document::pdf_title(std::string title) {
  pdf_title_ = std::move(title);
  return *this;
}

std::string Document::render() const {
  const Geometry g = geometry_of(size_, margins_);
  std::string out;
  // The surface is sized in points. Every byte it writes goes through append_bytes into out.
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append_bytes, &out, g.page_w, g.page_h);
  {
    FontSystem& fonts = font_system();
    // The lock covers layout, the font metrics and the drawing of glyphs, from the first block to
    // cairo_destroy.
    std::lock_guard<std::mutex> hold(fonts.lock);
    ContextPtr ctx = make_context(fonts.map);
    Flow flow(g, ctx.get());
    // Every block is placed before anything is drawn, so pages.size() is the final N in each
    // footer.
    for (const auto& block : blocks_) std::visit([&](const auto& b) { place(flow, b); }, block.content);

    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Norvane");
    if (!pdf_title_.empty()) {
      gchar* title = g_utf8_make_valid(pdf_title_.data(), static_cast<gssize>(pdf_title_.size()));
      cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title);
      g_free(title);
    }
    cairo_t* cr = cairo_create(surface);
    const auto& pages = flow.pages();
    // The footer text starts 9 points above the bottom margin, inside the 16-point band that
    // geometry_of keeps free.
    const double footer_y = g.page_h - margins_.bottom * kPointsPerMm - 9;
    for (std::size_t n = 0; n < pages.size(); ++n) {
      for (const auto& item : pages[n].items) draw_item(cr, item);
      Layout number = text_layout(ctx.get(), "Page " + std::to_string(n + 1) + " / " + std::to_string(pages.size()),
                                  {8}, 0, Align::Right);
      // The page number is right-aligned by hand: its x is the right edge minus its measured
      // width. The fields follow Item's order: kind, layout, line, x, y, w, h, grey.
      draw_item(cr, Item{Item::Text, number, 0, g.left + g.width - layout_width(number), footer_y, 0, 0, 0.35});
      if (!footer_note_.empty()) {
        // The note takes three quarters of the width and is capped at 10 points high, so it stays
        // clear of the page number.
        Layout note = text_layout(ctx.get(), footer_note_, {7.5}, g.width * 0.75, Align::Left, 10);
        draw_item(cr, Item{Item::Text, note, 0, g.left, footer_y, 0, 0, 0.35});
      }
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
  }                               // the layouts and the context go while the font map is held
  cairo_surface_finish(surface);  // writes the fonts and the file: cairo alone, no lock
  // The status is read before the surface is destroyed, and out is returned only when cairo
  // reports success.
  cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string("document: PDF output failed: ") + cairo_status_to_string(status));
  return out;
}

}  // namespace norvane::documents
