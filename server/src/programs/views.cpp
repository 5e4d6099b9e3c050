/*
 * Turns computed programme progress into the JSON that answers send, with camelCase keys and null
 * for each absent optional. item_json calls itself on each child, so a chapter's object carries
 * its sub-items. program_json wraps the whole tree with the programme's own figures, and
 * summary_json keeps only the totals for a class's list. Minutes become hours through hours_of,
 * rounded to one decimal.
 */
#include "programs/views.hpp"

#include "classrooms/catalogue.hpp"

namespace norvane::programs {

namespace {
using nlohmann::json;

json pacing_json(const std::optional<Pacing>& p) {
  // Absent pacing, when no duration is planned, becomes JSON null rather than an empty object.
  if (!p) return nullptr;
  json out = json::object();
  out["realHours"] = hours_of(p->real_minutes);
  out["plannedHours"] = p->planned_hours;
  out["sessionCount"] = p->session_count;
  out["contentDonePercent"] = p->content_done_percent;
  out["budgetConsumedPercent"] = p->budget_consumed_percent;
  out["status"] = pacing_code(p->status);
  return out;
}

json item_json(const ItemProgress& item, bool with_session_ids) {
  json out = json::object();
  out["id"] = item.id;
  out["parentId"] = item.parent_id ? json(*item.parent_id) : json();
  out["title"] = item.title;
  out["position"] = item.position;
  out["isLeaf"] = item.is_leaf;
  out["status"] = item.status ? json(status_code(*item.status)) : json();
  out["statusLabel"] = item.status ? json(status_label(*item.status)) : json();
  out["doneLeafCount"] = item.done_leaf_count;
  out["leafCount"] = item.leaf_count;
  out["expectedDuration"] = item.expected_hours ? json(*item.expected_hours) : json();
  out["realHours"] = hours_of(item.real_minutes);
  // This sessionCount counts every covering session that is not cancelled, whether completed or
  // not. The pacing's sessionCount counts completed sessions only.
  out["sessionCount"] = item.covering_session_ids.size();
  out["pacing"] = pacing_json(item.pacing);
  // The std::set serialises as an array sorted by id, not in session order.
  if (with_session_ids) out["coveringSessionIds"] = item.covering_session_ids;
  json children = json::array();
  for (const auto& child : item.children) children.push_back(item_json(child, with_session_ids));
  out["children"] = std::move(children);
  return out;
}
}  // namespace

json course_json(const std::string& course_id) {
  const classrooms::Course* course = classrooms::find_course(course_id);
  json out = json::object();
  out["id"] = course_id;
  // When the catalogue has no such course, the id is used for both name and code.
  out["name"] = course ? course->name : course_id;
  out["code"] = course ? course->code : course_id;
  return out;
}

json program_json(const Program& program, const ProgramProgress& progress, bool with_session_ids) {
  json out = json::object();
  out["id"] = program.id;
  out["classroomId"] = program.classroom_id;
  out["course"] = course_json(program.course_id);
  out["academicYearId"] = program.year_id;
  out["description"] = program.description ? json(*program.description) : json();
  out["itemCount"] = progress.item_count;
  out["progressPercent"] = progress.progress_percent;
  out["doneLeafCount"] = progress.done_leaf_count;
  out["leafCount"] = progress.leaf_count;
  out["pacing"] = pacing_json(progress.pacing);
  json items = json::array();
  for (const auto& chapter : progress.chapters) items.push_back(item_json(chapter, with_session_ids));
  out["items"] = std::move(items);
  out["updatedAt"] = program.updated_at;
  return out;
}

json summary_json(const std::string& course_id, const Program* program, const ProgramProgress* progress) {
  json out = json::object();
  out["course"] = course_json(course_id);
  // A programme part needs both pointers. If either is null, program is null while course is still
  // filled.
  if (!program || !progress) {
    out["program"] = nullptr;
    return out;
  }
  json p = json::object();
  p["id"] = program->id;
  p["itemCount"] = progress->item_count;
  p["progressPercent"] = progress->progress_percent;
  p["doneLeafCount"] = progress->done_leaf_count;
  p["leafCount"] = progress->leaf_count;
  p["totalExpectedDuration"] = progress->planned_hours ? json(*progress->planned_hours) : json();
  p["totalRealHours"] = hours_of(progress->real_minutes);
  p["sessionCount"] = progress->session_count;
  // This is null when the programme has no pacing, that is, no planned hours.
  p["pacingStatus"] = progress->pacing ? json(pacing_code(progress->pacing->status)) : json();
  out["program"] = std::move(p);
  return out;
}

}  // namespace norvane::programs
