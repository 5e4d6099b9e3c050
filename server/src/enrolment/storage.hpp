#pragma once
// Pupils, parents, registrations, payments and moratoriums in the database.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "classrooms/rules.hpp"
#include "enrolment/rules.hpp"
#include "http/paging.hpp"
#include "store/database.hpp"

namespace norvane::enrolment {

// The school that owns a registration (the access resolver).
std::optional<std::string> school_of_registration(store::Database& db, const std::string& registration_id);
// The school of a pupil's latest registration: a pupil is one record across years and
// schools, and the school where the pupil is now enrolled is the one that edits it.
std::optional<std::string> school_of_student(store::Database& db, const std::string& student_id);

// What the class asks for the year; nothing when the class has no fees saved.
ClassCharges class_charges(store::Database& db, const std::string& classroom_id, const std::string& year_id);

struct Student {
  std::string id;
  std::string id_number;
  std::optional<std::string> educmaster_number;
  std::string lastname, firstname;
  std::string birth_at, birth_in;
  std::optional<std::string> phone;
  std::string fullname() const { return lastname + " " + firstname; }
};

struct NewStudent {
  std::string lastname, firstname, birth_at, birth_in;
  std::optional<std::string> phone, educmaster_number;
};

std::optional<Student> find_student(store::Database& db, const std::string& id);
std::optional<Student> student_by_educmaster(store::Database& db, const std::string& number);
// A pupil with the same normalised name and birth date already registered in the school
// (any year), whose register number is unset or `educmaster`.
std::optional<Student> returning_student(store::Database& db, const std::string& school_id, const NewStudent& s);
// Creates the pupil with the next matricule of the service (in this transaction).
Student insert_student(store::Database& db, const NewStudent& s, std::int64_t start_year);
// Another pupil than `student_id` holds the number.
bool educmaster_taken(store::Database& db, const std::string& number, const std::string& student_id);
void set_educmaster_number(store::Database& db, const std::string& student_id,
                           const std::optional<std::string>& number);

struct NewParent {
  std::string npi, lastname, firstname, phone;
  std::optional<std::string> email;
  bool has_smartphone = false;
};
// The parent with this NPI, or a new one recorded by `school_id`; answers its id.
std::string parent_by_npi_or_new(store::Database& db, const std::string& school_id, const NewParent& p);
void link_parent(store::Database& db, const std::string& student_id, const std::string& parent_id);

// The pupil's active registration of the year: its id and class.
struct ActiveRegistration {
  std::string id;
  std::string school_id;
  classrooms::ClassIdentity classroom;
};
std::optional<ActiveRegistration> active_registration(store::Database& db, const std::string& student_id,
                                                      const std::string& year_id);

std::string insert_registration(store::Database& db, const std::string& school_id, const std::string& year_id,
                                const std::string& classroom_id, const std::string& student_id,
                                const std::string& registered_on);

// A registration with everything its ledger needs.
struct Registration {
  std::string id, school_id, year_id, classroom_id, status, registered_on, created_at;
  std::int64_t year_start = 0;
  Student student;
  classrooms::ClassIdentity classroom;
  ClassCharges charges;
  std::int64_t total_paid = 0;  // completed payments
  bool has_moratorium = false;
};
std::optional<Registration> find_registration(store::Database& db, const std::string& id);

struct Payment {
  std::string id, registration_id, reference, method, status, created_at;
  std::int64_t amount = 0;
  std::optional<std::string> external_reference, payer, paid_at, recorded_by;
};
// Newest first: by payment time, then recording time.
std::vector<Payment> payments_of(store::Database& db, const std::string& registration_id);

struct NewPayment {
  std::int64_t amount = 0;
  std::string method, status;
  std::optional<std::string> external_reference, payer, paid_at, recorded_by;
};
// Records a payment of the registration with the school's next receipt number of the
// registration's year, allocated in this transaction.
Payment insert_payment(store::Database& db, const Registration& r, const NewPayment& p);

struct Moratorium {
  std::vector<ScheduleLine> lines;
  std::optional<std::string> reason;
  std::optional<std::string> set_by;  // the name of who set it
  std::string set_at;
};
std::optional<Moratorium> moratorium_of(store::Database& db, const std::string& registration_id);
void save_moratorium(store::Database& db, const std::string& registration_id, const std::vector<ScheduleLine>& lines,
                     const std::optional<std::string>& reason, const std::string& user_id);
void remove_moratorium(store::Database& db, const std::string& registration_id);

// The registration list of a school for a year.
struct RegistrationFilter {
  std::string school_id, year_id;
  std::optional<std::string> classroom_id, level, status, search;
};
// The list query (status included) and the counts by status (every filter but the status).
http::ListQuery registration_list_query(store::Database& db, const RegistrationFilter& f);
struct StatusCounts {
  std::int64_t total = 0, active = 0, cancelled = 0, transferred = 0;
};
StatusCounts status_counts(store::Database& db, const RegistrationFilter& f);
// The columns registration_list_query selects, as a registration (charges without the
// installments, which the list does not need).
Registration registration_from_list_row(const store::Row& row);

// One page of the list (by name) with the counts by status, read without touching more
// than the page's rows where it can: the counters come from the registrations' own index,
// and the school's whole year (every status, or the active ones) is walked in name order
// from the pupils' name index, so that page 1 of 3,000 registrations reads 20 of them.
struct RegistrationPage {
  std::vector<Registration> items;
  std::int64_t total = 0;  // registrations that pass every filter, the status included
  StatusCounts counts;
};
RegistrationPage registration_page(store::Database& db, const RegistrationFilter& f, const http::PageRequest& page);

}  // namespace norvane::enrolment
