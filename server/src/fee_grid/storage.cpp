/*
 * Reads and writes the fee schedules of a school's classes for one academic year. fee_grid runs
 * two queries, first the fee rows and then their installments joined to those rows in class and
 * number order, and merges them in a map keyed by classroom id. It then walks the school's class
 * list, so every class gets a row, and a class with nothing saved gets default ClassFees.
 * save_class_fees upserts the fee row, then deletes and re-inserts the installments, so it stores
 * exactly the installments it is given.
 */
#include "fee_grid/storage.hpp"

#include <map>

#include "util/clock.hpp"

namespace norvane::fee_grid {

std::vector<ClassroomFees> fee_grid(store::Database& db, const std::string& school_id, const std::string& year_id) {
  std::map<std::string, ClassFees> saved;
  for (const auto& row : db.query(
           "SELECT classroom_id, registration_fee, tuition_fee, first_installment_mandatory, first_installment_for "
           "FROM classroom_fees WHERE school_id = ? AND academic_year_id = ?",
           {school_id, year_id})) {
    ClassFees f;
    f.registration_fee = row.integer("registration_fee");
    f.tuition_fee = row.integer("tuition_fee");
    f.first_installment_mandatory = row.boolean("first_installment_mandatory");
    f.first_installment_for = row.text("first_installment_for");
    saved.emplace(row.text("classroom_id"), std::move(f));
  }
  for (const auto& row : db.query(
           "SELECT i.classroom_id AS classroom_id, i.number AS number, i.amount AS amount, i.label AS label, "
           "i.due_date AS due_date FROM classroom_fee_installments i "
           "JOIN classroom_fees f ON f.classroom_id = i.classroom_id AND f.academic_year_id = i.academic_year_id "
           "WHERE f.school_id = ? AND f.academic_year_id = ? ORDER BY i.classroom_id, i.number",
           {school_id, year_id})) {
    auto it = saved.find(row.text("classroom_id"));
    // Installments are attached only to classes read by the first query; any other row is skipped
    // rather than creating an entry.
    if (it == saved.end()) continue;
    // The query's ORDER BY i.number means each class's vector fills in number order, matching the
    // stored form that normalized produces.
    it->second.installments.push_back(
        {row.integer("number"), row.integer("amount"), row.text("label"), row.optional_text("due_date")});
  }
  std::vector<ClassroomFees> out;
  // The result follows the class list's order, not the map's, and classes with saved fees that are
  // absent from that list are left out.
  for (auto& c : classrooms::list_classrooms(db, school_id, "", std::nullopt, 0).items) {
    auto it = saved.find(c.id);
    out.push_back({std::move(c), it == saved.end() ? ClassFees{} : it->second});
  }
  return out;
}

void save_class_fees(store::Database& db, const std::string& school_id, const std::string& classroom_id,
                     const std::string& year_id, const ClassFees& fees) {
  // The conflict key is (classroom_id, academic_year_id), so saving again overwrites the amounts,
  // flags and updated_at; school_id is only written on the first insert.
  db.execute(
      "INSERT INTO classroom_fees (classroom_id, academic_year_id, school_id, registration_fee, tuition_fee, "
      "first_installment_mandatory, first_installment_for, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT (classroom_id, academic_year_id) DO UPDATE SET registration_fee = excluded.registration_fee, "
      "tuition_fee = excluded.tuition_fee, first_installment_mandatory = excluded.first_installment_mandatory, "
      "first_installment_for = excluded.first_installment_for, updated_at = excluded.updated_at",
      {classroom_id, year_id, school_id, fees.registration_fee, fees.tuition_fee, fees.first_installment_mandatory,
       fees.first_installment_for, clock::now_iso()});
  // Deleting first drops installments the new schedule no longer has; with an empty vector the
  // class ends up with no split at all.
  db.execute("DELETE FROM classroom_fee_installments WHERE classroom_id = ? AND academic_year_id = ?",
             {classroom_id, year_id});
  for (const auto& line : fees.installments)
    db.execute(
        "INSERT INTO classroom_fee_installments (classroom_id, academic_year_id, number, amount, label, due_date) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {classroom_id, year_id, line.number, line.amount, line.label, line.due_date});
}

}  // namespace norvane::fee_grid
