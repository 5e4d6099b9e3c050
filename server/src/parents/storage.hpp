#pragma once
// Parents in the database: a school's parents (those linked to a pupil registered there,
// any year, and those recorded there), their children in a school, pupils found by
// number, the recording of a parent with its account, and the smartphone flag.
#include <optional>
#include <string>
#include <vector>

#include "enrolment/storage.hpp"
#include "http/paging.hpp"
#include "store/database.hpp"

namespace norvane::parents {

// Every school that shares the parent (the access resolver): where it was recorded and
// where its children are registered, any year. Empty when there is no such parent.
std::vector<std::string> schools_of_parent(store::Database& db, const std::string& parent_id);
bool is_parent_of_school(store::Database& db, const std::string& parent_id, const std::string& school_id);

// The list of a school's parents, by name; `search` (case and accents ignored) looks in
// the names, the phone, the e-mail and the NPI. The columns are those of parent_query.
http::ListQuery parent_list_query(store::Database& db, const std::string& school_id,
                                  const std::optional<std::string>& search);
// One parent with the list's columns.
std::optional<store::Row> find_parent(store::Database& db, const std::string& parent_id);

struct Child {
  std::string parent_id, id, lastname, firstname;
};
// The children of these parents who are registered in the school (any year), by name;
// one query whatever the number of parents.
std::vector<Child> children_in_school(store::Database& db, const std::string& school_id,
                                      const std::vector<std::string>& parent_ids);

struct Pupil {
  std::string id, lastname, firstname, id_number;
  std::optional<std::string> educmaster_number;
};
// Pupils registered in the school (any year) whose matricule or Educmaster number is
// `number`; at most two (enough to tell an ambiguous number).
std::vector<Pupil> pupils_by_number(store::Database& db, const std::string& school_id, const std::string& number);

struct ParentName {
  std::string lastname, firstname;
};
std::vector<ParentName> parents_of_pupil(store::Database& db, const std::string& student_id);

// The parent with the NPI, or a new one recorded by the school, with a user account in
// both cases (made when the parent has none). An existing parent's fields are never
// changed. Inside a write transaction.
struct RecordedParent {
  std::string id;
  bool existed = false;
  std::string lastname, firstname;  // as stored
};
RecordedParent record_parent(store::Database& db, const std::string& school_id, const enrolment::NewParent& parent,
                             const std::string& mail_domain, const std::string& kind = "parent");

// Gives the parent a user account when it has none: the account of the same NPI, else a
// new one with no usable password (the parent sets one through "Mot de passe oublié"),
// signing in with the parent's e-mail when no account uses it, else with an internal
// address of the service's domain. Answers the account id.
std::string ensure_parent_account(store::Database& db, const std::string& parent_id, const std::string& mail_domain);

// Links the pupil to the parent; false when they were linked already.
bool link_pupil(store::Database& db, const std::string& student_id, const std::string& parent_id);

// Answers whether a parent was changed (false when there is no such parent).
bool set_smartphone(store::Database& db, const std::string& parent_id, std::optional<bool> has_smartphone);

}  // namespace norvane::parents
