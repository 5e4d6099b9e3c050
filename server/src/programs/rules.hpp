#pragma once
// The rules of a programme that need no database: the progress of its leaves, the hours
// the class spent on each item and the pacing of the whole and of each chapter.
//
// A programme is a list of chapters, each with its sub-items (two levels). A chapter
// without sub-item is itself a leaf. Sessions tick the leaves they covered; everything
// else is derived here from those ticks and the sessions' lengths:
//
//   - Leaf status, read in programme order (chapters, then their sub-items, depth-first):
//       pending      "À traiter"  no session covered the leaf;
//       in_progress  "En cours"   covered, and no later leaf is covered yet;
//       done         "Traité"     covered, and a later leaf is covered: the class moved on.
//     A leaf never covered stays pending even when later leaves are covered (skipped).
//     The last leaf of a programme therefore stays "En cours" once covered.
//   - A covering session is any session that ticked the leaf and is not cancelled; its
//     hours count once it is completed. A session's length is departure − arrival when
//     both times are recorded and the departure is after the arrival, else its slot's
//     scheduled length. A session that covered several leaves of the programme shares its
//     length equally between them; a branch's hours are the sum of its leaves' shares.
//   - plannedHours is the sum of the chapters' expected durations; without any there is
//     no pacing (null).
//   - contentDonePercent: the planned content covered, each chapter with a duration
//     weighing its hours and counting the share of its leaves done.
//     budgetConsumedPercent: every completed hour of the programme against plannedHours
//     (it goes past 100 when the class overran the plan).
//     The status compares the two, as shown (whole percents): content more than
//     kPacingTolerancePoints behind the budget is `behind`, more than that ahead is
//     `ahead`, otherwise `on_track`. A chapter with a duration gets the same reading on
//     its own leaves and hours.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::programs {

// Points of percentage the covered content may lag or lead the consumed budget and
// still be on track.
inline constexpr int kPacingTolerancePoints = 10;

// Limits of what the editor may store.
inline constexpr std::int64_t kMaxExpectedHours = 999;
inline constexpr std::size_t kMaxTitleLength = 200;
inline constexpr std::size_t kMaxDescriptionLength = 4000;
inline constexpr std::size_t kMaxItemsPerProgram = 400;

enum class LeafStatus { Pending, InProgress, Done };
std::string_view status_code(LeafStatus s);   // "pending", "in_progress", "done"
std::string_view status_label(LeafStatus s);  // "À traiter", "En cours", "Traité"

enum class PacingStatus { Behind, OnTrack, Ahead };
std::string_view pacing_code(PacingStatus s);  // "behind", "on_track", "ahead"

// Content against budget, in whole percents.
PacingStatus pacing_status(int content_done_percent, int budget_consumed_percent);

// The length of a session in minutes: departure − arrival ("HH:MM") when both are valid
// and the departure is after the arrival, else the slot's scheduled minutes (never below 0).
int session_minutes(const std::optional<std::string>& arrival, const std::optional<std::string>& departure,
                    int slot_start_minute, int slot_end_minute);

// `part` of `whole` as a whole percent, rounded to the nearest (halves up); 0 when whole is 0.
int percent(double part, double whole);
// Hours rounded to one decimal, from minutes (90 → 1.5, 80 → 1.3).
double hours_of(double minutes);

// What the database holds.
struct ItemRecord {
  std::string id;
  std::optional<std::string> parent_id;  // none for a chapter
  std::string title;
  std::int64_t position = 0;
  std::optional<std::int64_t> expected_hours;  // chapters only
};

struct SessionRecord {
  std::string id;
  bool completed = false;  // only completed sessions count hours
  bool cancelled = false;  // a cancelled session covers nothing
  int minutes = 0;         // from session_minutes()
};

struct Tick {
  std::string session_id;
  std::string item_id;
};

struct Pacing {
  double real_minutes = 0;
  std::int64_t planned_hours = 0;
  int session_count = 0;  // completed sessions counted in real_minutes
  int content_done_percent = 0;
  int budget_consumed_percent = 0;
  PacingStatus status = PacingStatus::OnTrack;
};

struct ItemProgress {
  std::string id;
  std::optional<std::string> parent_id;
  std::string title;
  std::int64_t position = 0;
  std::optional<std::int64_t> expected_hours;
  bool is_leaf = true;
  std::optional<LeafStatus> status;  // leaves only
  int done_leaf_count = 0;           // for a leaf: 1 when done, else 0
  int leaf_count = 0;                // for a leaf: 1
  double real_minutes = 0;           // its share of completed sessions' minutes
  std::set<std::string> covering_session_ids;  // sessions (not cancelled) that covered it or its leaves
  std::optional<Pacing> pacing;                // chapters with an expected duration
  std::vector<ItemProgress> children;
};

struct ProgramProgress {
  std::vector<ItemProgress> chapters;  // in order, each with its sub-items in order
  int item_count = 0;
  int done_leaf_count = 0;
  int leaf_count = 0;
  int progress_percent = 0;  // done leaves over all leaves, rounded down (100 only when all are done)
  double real_minutes = 0;   // every completed session that covered a leaf, counted once
  int session_count = 0;     // those completed sessions
  std::optional<std::int64_t> planned_hours;  // none when no chapter has a duration
  std::optional<Pacing> pacing;               // none without planned hours
};

// Builds the tree and its figures. Items are ordered by position then id among their
// siblings; a sub-item whose parent is missing, or itself a sub-item, is left out. Ticks
// naming an unknown item or session, or an item that is not a leaf, are ignored.
ProgramProgress compute_progress(const std::vector<ItemRecord>& items, const std::vector<SessionRecord>& sessions,
                                 const std::vector<Tick>& ticks);

// The leaves of the tree in programme order.
std::vector<const ItemProgress*> leaves_in_order(const ProgramProgress& progress);

}  // namespace norvane::programs
