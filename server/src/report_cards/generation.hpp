#pragma once
// Computing the report cards of a class for a period, and the class's PDF: shared by the
// routes, the demo data and the benchmark.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report_cards/storage.hpp"
#include "store/database.hpp"

namespace norvane::report_cards {

struct Generation {
  std::optional<std::string> refusal;  // the French reason nothing was computed
  std::int64_t computed = 0;
  std::int64_t skipped_published = 0;
  std::int64_t removed = 0;  // drafts of pupils who left the class
};

// Inside a write transaction: one card per active pupil of the class for the period's
// year, keyed (class, period, pupil). Published cards are left as they are, drafts are
// recomputed with their remark kept, and the drafts of pupils who left are removed.
// Refused (nothing written) when the class has no syllabus for the year, no policy covers
// its level, or no pupil has a grade in any subject of the period.
Generation generate_cards(store::Database& db, const std::string& classroom_id, const Period& period);

struct Publication {
  std::int64_t changed = 0;
  std::vector<std::string> skipped_without_grades;  // "Lastname Firstname"
};
// Publishes every draft with at least one graded line, or unpublishes every published card.
Publication publish_cards(store::Database& db, const std::string& classroom_id, const std::string& period_id,
                          bool publish);

struct PrintContext {
  std::string school_name;
  std::string school_contact;  // address, phone, e-mail on one line; may be empty
  std::string year_label;      // "2025-2026"
  std::string class_name;
  std::string period_name;
};
// The PDF of `cards`: one A4 page per pupil.
std::string render_cards(const PrintContext& context, const std::vector<Card>& cards);

}  // namespace norvane::report_cards
