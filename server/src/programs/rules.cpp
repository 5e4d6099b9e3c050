/*
 * Computes a programme's progress and pacing from its items, sessions and ticks, and gives the
 * codes and labels that display them. compute_progress builds a two-level tree ordered by position
 * and maps each tick to a leaf and a session that is not cancelled. It shares each completed
 * session's minutes among the leaves it covered and sets leaf statuses from the last covered leaf.
 * It then rolls leaf figures up into chapters and, where chapters have expected hours, into
 * chapter and programme pacing.
 */
#include "programs/rules.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "timetables/rules.hpp"

namespace norvane::programs {

std::string_view status_code(LeafStatus s) {
  switch (s) {
    case LeafStatus::Done: return "done";
    case LeafStatus::InProgress: return "in_progress";
    case LeafStatus::Pending: break;
  }
  // Pending breaks out to the shared return, which also covers any value outside the enum.
  return "pending";
}

std::string_view status_label(LeafStatus s) {
  switch (s) {
    case LeafStatus::Done: return "Traité";
    case LeafStatus::InProgress: return "En cours";
    case LeafStatus::Pending: break;
  }
  return "À traiter";
}

std::string_view pacing_code(PacingStatus s) {
  switch (s) {
    case PacingStatus::Behind: return "behind";
    case PacingStatus::Ahead: return "ahead";
    case PacingStatus::OnTrack: break;
  }
  return "on_track";
}

PacingStatus pacing_status(int content_done_percent, int budget_consumed_percent) {
  // Within kPacingTolerancePoints either way counts as on track; e.g. if the tolerance were 10, 40
  // % done against 55 % consumed is behind, and against 45 % is on track.
  if (content_done_percent < budget_consumed_percent - kPacingTolerancePoints) return PacingStatus::Behind;
  if (content_done_percent > budget_consumed_percent + kPacingTolerancePoints) return PacingStatus::Ahead;
  return PacingStatus::OnTrack;
}

int session_minutes(const std::optional<std::string>& arrival, const std::optional<std::string>& departure,
                    int slot_start_minute, int slot_end_minute) {
  if (arrival && departure) {
    auto a = timetables::parse_time(*arrival), d = timetables::parse_time(*departure);
    // Recorded times win only when both parse and departure is later; otherwise the slot length is
    // used, floored at 0.
    if (a && d && *d > *a) return *d - *a;
  }
  return std::max(0, slot_end_minute - slot_start_minute);
}

int percent(double part, double whole) {
  if (whole <= 0) return 0;
  // Rounds half up to a whole percent; e.g. 2 of 3 gives 66.67 + 0.5, floored to 67. A zero or
  // negative whole gives 0.
  return static_cast<int>(std::floor(part * 100.0 / whole + 0.5));
}

// Minutes to hours with one decimal: 95 minutes gives round(15.83) / 10 = 1.6.
double hours_of(double minutes) { return std::round(minutes / 6.0) / 10.0; }

namespace {

Pacing pacing_of(double real_minutes, std::int64_t planned_hours, int session_count, double content_fraction) {
  Pacing p;
  p.real_minutes = real_minutes;
  p.planned_hours = planned_hours;
  p.session_count = session_count;
  p.content_done_percent = percent(content_fraction, 1.0);
  // Real minutes against planned hours in minutes; e.g. 540 minutes of a 12-hour chapter is 75 %.
  p.budget_consumed_percent = percent(real_minutes, static_cast<double>(planned_hours) * 60.0);
  p.status = pacing_status(p.content_done_percent, p.budget_consumed_percent);
  return p;
}

ItemProgress node_of(const ItemRecord& r) {
  ItemProgress n;
  n.id = r.id;
  n.parent_id = r.parent_id;
  n.title = r.title;
  n.position = r.position;
  n.expected_hours = r.expected_hours;
  return n;
}

bool by_position(const ItemRecord* a, const ItemRecord* b) {
  // Ties on position fall back to id, so equal positions still give a fixed order.
  return a->position != b->position ? a->position < b->position : a->id < b->id;
}

}  // namespace

std::vector<const ItemProgress*> leaves_in_order(const ProgramProgress& progress) {
  std::vector<const ItemProgress*> out;
  for (const auto& chapter : progress.chapters) {
    if (chapter.is_leaf) out.push_back(&chapter);
    for (const auto& child : chapter.children) out.push_back(&child);
  }
  return out;
}

ProgramProgress compute_progress(const std::vector<ItemRecord>& items, const std::vector<SessionRecord>& sessions,
                                 const std::vector<Tick>& ticks) {
  ProgramProgress out;

  // The tree, two levels, siblings by position.
  std::vector<const ItemRecord*> chapters;
  // Looked up only by chapter ids, so sub-items whose parent is missing or is itself a sub-item
  // never enter the tree.
  std::map<std::string, std::vector<const ItemRecord*>> children;
  for (const auto& r : items) {
    if (r.parent_id)
      children[*r.parent_id].push_back(&r);
    else
      chapters.push_back(&r);
  }
  std::sort(chapters.begin(), chapters.end(), by_position);
  for (const auto* c : chapters) {
    ItemProgress chapter = node_of(*c);
    auto it = children.find(c->id);
    if (it != children.end()) {
      std::sort(it->second.begin(), it->second.end(), by_position);
      for (const auto* s : it->second) chapter.children.push_back(node_of(*s));
    }
    chapter.is_leaf = chapter.children.empty();
    out.chapters.push_back(std::move(chapter));
  }

  // Leaves in programme order, and what covered each.
  std::vector<ItemProgress*> leaves;
  for (auto& chapter : out.chapters) {
    ++out.item_count;
    if (chapter.is_leaf) leaves.push_back(&chapter);
    for (auto& child : chapter.children) {
      ++out.item_count;
      leaves.push_back(&child);
    }
  }
  std::unordered_map<std::string, std::size_t> leaf_index;
  for (std::size_t i = 0; i < leaves.size(); ++i) leaf_index.emplace(leaves[i]->id, i);
  std::unordered_map<std::string, const SessionRecord*> session_by_id;
  for (const auto& s : sessions) session_by_id.emplace(s.id, &s);

  std::map<std::string, std::set<std::size_t>> leaves_of_session;  // session id → the leaves it covered
  for (const auto& t : ticks) {
    auto leaf = leaf_index.find(t.item_id);
    auto session = session_by_id.find(t.session_id);
    // Ticks on unknown items, on chapters that have sub-items, on unknown sessions or on cancelled
    // sessions are ignored.
    if (leaf == leaf_index.end() || session == session_by_id.end() || session->second->cancelled) continue;
    leaves_of_session[t.session_id].insert(leaf->second);
    leaves[leaf->second]->covering_session_ids.insert(t.session_id);
  }

  // A completed session's minutes, shared equally by the leaves it covered.
  for (const auto& [session_id, covered] : leaves_of_session) {
    const SessionRecord& s = *session_by_id.at(session_id);
    // A session that is neither completed nor cancelled still marks its leaves as covered, but
    // adds no minutes and no session count.
    if (!s.completed) continue;
    ++out.session_count;
    out.real_minutes += s.minutes;
    // e.g. a 55-minute session covering two leaves adds 27.5 minutes to each.
    const double share = static_cast<double>(s.minutes) / static_cast<double>(covered.size());
    for (std::size_t i : covered) leaves[i]->real_minutes += share;
  }

  // Statuses: covered leaves before the last covered one are done.
  std::optional<std::size_t> last_covered;
  for (std::size_t i = 0; i < leaves.size(); ++i)
    if (!leaves[i]->covering_session_ids.empty()) last_covered = i;
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    ItemProgress& leaf = *leaves[i];
    leaf.leaf_count = 1;
    if (leaf.covering_session_ids.empty())
      leaf.status = LeafStatus::Pending;
    else
      leaf.status = i < *last_covered ? LeafStatus::Done : LeafStatus::InProgress;
    leaf.done_leaf_count = leaf.status == LeafStatus::Done ? 1 : 0;
    out.leaf_count += 1;
    out.done_leaf_count += leaf.done_leaf_count;
  }

  // Chapters: their leaves' figures, and a pacing of their own when they have a duration.
  std::int64_t planned = 0;
  bool any_planned = false;
  double planned_content = 0;  // hours of planned chapters, weighted by their share done
  for (auto& chapter : out.chapters) {
    std::set<std::string> completed_sessions;
    if (!chapter.is_leaf) {
      for (const auto& child : chapter.children) {
        chapter.leaf_count += child.leaf_count;
        chapter.done_leaf_count += child.done_leaf_count;
        chapter.real_minutes += child.real_minutes;
        chapter.covering_session_ids.insert(child.covering_session_ids.begin(), child.covering_session_ids.end());
      }
    }
    for (const auto& id : chapter.covering_session_ids)
      if (session_by_id.at(id)->completed) completed_sessions.insert(id);
    if (chapter.expected_hours && *chapter.expected_hours > 0) {
      const double fraction =
          chapter.leaf_count ? static_cast<double>(chapter.done_leaf_count) / chapter.leaf_count : 0.0;
      chapter.pacing = pacing_of(chapter.real_minutes, *chapter.expected_hours,
                                 static_cast<int>(completed_sessions.size()), fraction);
      planned += *chapter.expected_hours;
      planned_content += static_cast<double>(*chapter.expected_hours) * fraction;
      any_planned = true;
    }
  }

  // Integer division floors: 2 of 3 leaves gives 66, where percent() would give 67.
  out.progress_percent = out.leaf_count ? out.done_leaf_count * 100 / out.leaf_count : 0;
  if (any_planned) {
    out.planned_hours = planned;
    // Content done is the mean over planned chapters weighted by their hours; e.g. 10 h at 50 %
    // and 20 h at 25 % give (5 + 5) / 30, so 33 %. Real minutes and session count here include
    // chapters without a duration.
    out.pacing = pacing_of(out.real_minutes, planned, out.session_count, planned_content / static_cast<double>(planned));
  }
  return out;
}

}  // namespace norvane::programs
