#pragma once
// Programmes in the database: one per class, course and academic year, its chapters and
// sub-items, and the leaves each class session ticked. Sessions are read here directly
// (their times, status and slot) to derive the programme's progress.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "programs/rules.hpp"
#include "store/database.hpp"

namespace norvane::programs {

// The access resolvers: the school of a programme, of a programme item and of a session.
std::optional<std::string> school_of_program(store::Database& db, const std::string& program_id);
std::optional<std::string> school_of_item(store::Database& db, const std::string& item_id);
std::optional<std::string> school_of_session(store::Database& db, const std::string& session_id);

struct Program {
  std::string id;
  std::string school_id;
  std::string classroom_id;
  std::string course_id;
  std::string year_id;
  std::optional<std::string> description;
  std::string created_at;
  std::string updated_at;
};

std::optional<Program> find_program(store::Database& db, const std::string& id);
std::optional<Program> find_program_for(store::Database& db, const std::string& classroom_id,
                                        const std::string& course_id, const std::string& year_id);
// The class's programmes of the year, by course id.
std::map<std::string, Program> programs_of_classroom(store::Database& db, const std::string& classroom_id,
                                                     const std::string& year_id);

struct Opened {
  Program program;
  bool created = false;
};
// The programme of (class, course, year), made with `description` when there is none.
// Two requests at the same time both answer the one row the unique key lets in.
Opened open_program(store::Database& db, const std::string& school_id, const std::string& classroom_id,
                    const std::string& course_id, const std::string& year_id,
                    const std::optional<std::string>& description);
void set_description(store::Database& db, const std::string& program_id, const std::optional<std::string>& description);
// Removes the programme with its items and the ticks sessions made on them.
void delete_program(store::Database& db, const std::string& program_id);
// Holds every other change of the programme (its items, the ticks on them) until this
// transaction ends.
void lock_program(store::Database& db, const std::string& program_id);
void touch_program(store::Database& db, const std::string& program_id);

struct Item {
  ItemRecord record;
  std::string program_id;
};
std::optional<Item> find_item(store::Database& db, const std::string& item_id);
std::vector<ItemRecord> items_of(store::Database& db, const std::string& program_id);
std::int64_t item_count(store::Database& db, const std::string& program_id);
bool has_children(store::Database& db, const std::string& item_id);

// Appends a chapter (no parent) or a sub-item of `parent_id` after its siblings. A chapter
// that was a leaf hands the ticks made on it to its first sub-item, so that the hours
// already spent on it stay counted.
std::string add_item(store::Database& db, const std::string& program_id, const std::optional<std::string>& parent_id,
                     const std::string& title);
void rename_item(store::Database& db, const std::string& item_id, const std::string& title);
void set_expected_hours(store::Database& db, const std::string& item_id, std::optional<std::int64_t> hours);
// Removes the item, its sub-items and the ticks made on them.
void delete_item(store::Database& db, const std::string& item_id);

// What the progress is computed from: the items, the sessions that ticked any of them,
// and the ticks.
struct Coverage {
  std::vector<ItemRecord> items;
  std::vector<SessionRecord> sessions;
  std::vector<Tick> ticks;
};
Coverage coverage_of(store::Database& db, const std::string& program_id);
ProgramProgress progress_of(store::Database& db, const std::string& program_id);

// The courses of the class's live slots of the year (its own and those it attends as a
// guest class), without repeats.
std::vector<std::string> courses_of_classroom(store::Database& db, const std::string& classroom_id,
                                              const std::string& year_id);

struct Session {
  std::string id;
  std::string school_id;
  std::string membership_id;  // the teacher
  std::string classroom_id;
  std::string course_id;
  std::string year_id;  // the slot's
  std::string status;   // in_progress | completed | cancelled
};
std::optional<Session> find_session(store::Database& db, const std::string& session_id);
// The session's ticks become exactly `item_ids`.
void replace_session_ticks(store::Database& db, const std::string& session_id,
                           const std::vector<std::string>& item_ids);

}  // namespace norvane::programs
