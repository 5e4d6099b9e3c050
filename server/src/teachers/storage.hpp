#pragma once
// Every SQL statement of the teachers family: the list, a teacher's identity and tax data,
// the courses taught, the registration of a teacher (account, profile, membership) and
// the numbering and creation of contracts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "teachers/rules.hpp"

namespace norvane::teachers {

struct TeacherCourse {
  std::string id;
  std::string name;
};

struct Teacher {
  std::string membership_id;
  std::string user_id;
  std::string firstname;
  std::string lastname;
  std::string email;
  std::optional<std::string> phone;
  std::optional<std::string> npi;
  std::optional<std::string> ifu;
  std::optional<bool> ifu_is_commercial;
  std::string created_at;
  std::optional<std::string> contract_type;  // of the listed year: active first, else the latest draft
  std::vector<TeacherCourse> courses;        // in the catalogue's order
};

struct TeacherFilter {
  std::optional<std::string> search;     // names, e-mail, phone, NPI; case and accents ignored
  std::optional<std::string> course_id;  // teachers of this course only
};

// The teachers of the school (memberships holding ROLE_TEACHER) by last name, then first
// name; contract types are those of `year_id` (none when no year). Two queries: the rows,
// then their courses.
std::vector<Teacher> list_teachers(store::Database& db, const std::string& school_id,
                                   const std::optional<std::string>& year_id, const TeacherFilter& filter);
// One teacher, with the contract type of `year_id`.
std::optional<Teacher> find_teacher(store::Database& db, const std::string& membership_id,
                                    const std::optional<std::string>& year_id);

// The school of a teacher's membership; nullopt for an unknown id or a membership that
// does not hold ROLE_TEACHER.
std::optional<std::string> school_of_teacher(store::Database& db, const std::string& membership_id);

// Another account than `user_id` uses this e-mail (any case).
bool email_taken(store::Database& db, const std::string& email, const std::string& user_id);
void update_identity(store::Database& db, const std::string& user_id, const std::string& firstname,
                     const std::string& lastname, const std::string& email, const std::string& phone);
void set_tax_identifier(store::Database& db, const std::string& user_id, const std::optional<std::string>& ifu,
                        const std::optional<bool>& is_commercial);
// The schools where the user is a member: their cached answers show the user's identity.
std::vector<std::string> schools_of_user(store::Database& db, const std::string& user_id);

void replace_courses(store::Database& db, const std::string& membership_id, const std::vector<std::string>& course_ids);

// ---- Registration of a teacher ----

std::optional<Candidate> user_by_npi(store::Database& db, const std::string& npi);
std::optional<Candidate> user_by_email(store::Database& db, const std::string& email);
std::vector<std::string> users_by_phone(store::Database& db, const std::string& stored_phone);

struct PersonDetails {
  std::string phone;  // stored form
  std::optional<std::string> birth_date;
  std::optional<std::string> gender;
  std::optional<std::string> address;
};
// Contact details of an account just created.
void set_person_details(store::Database& db, const std::string& user_id, const PersonDetails& details);

struct Profile {
  std::string education_level;
  std::string diploma;
  std::string subjects;
  std::int64_t years_of_experience = 0;
};
// Creates the profile when the user has none; an existing profile is kept as it is.
void ensure_profile(store::Database& db, const std::string& user_id, const Profile& profile);
std::optional<Profile> profile_of(store::Database& db, const std::string& user_id);

struct SchoolMembership {
  std::string id;
  bool is_teacher = false;
};
std::optional<SchoolMembership> membership_of(store::Database& db, const std::string& user_id,
                                              const std::string& school_id);
void add_teacher_role(store::Database& db, const std::string& membership_id);

// ---- Contracts ----

// The next reference of the school's contracts for the year starting in `start_year`,
// gap-free ("CT-2025-0001", "CT-2025-0002"...). Call it in the transaction that inserts
// the contract: a rolled-back creation gives its number back.
std::string next_contract_reference(store::Database& db, const std::string& school_id, std::int64_t start_year);

struct NewContract {
  std::string school_id;
  std::string membership_id;
  std::string academic_year_id;
  std::int64_t year_start = 0;
  std::string type;
  std::string status = "draft";
  std::string start_date;
  std::optional<std::string> end_date;
  std::optional<std::int64_t> salary;
  std::vector<std::int64_t> paid_months;  // empty: none
  std::optional<std::string> notes;
};
struct CreatedContract {
  std::string id;
  std::string reference;
};
CreatedContract insert_contract(store::Database& db, const NewContract& contract);

}  // namespace norvane::teachers
