/*
 * Stores the document lists asked of pupils and of teacher candidates with one code path,
 * parameterised by a DocumentList that names the table and the blank-name message. Every read and
 * write filters on deleted_at IS NULL, so a removed row stays in the table but can no longer be
 * seen, changed or removed again. New rows go after the highest position ever used for that school
 * and year, and list_documents orders by position. read_document_fields turns a request body into
 * DocumentFields: insert_document fills in its defaults, and update_document merges it over the
 * current row.
 */
#include "registration_settings/documents.hpp"

#include "http/validation.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::registration_settings {

const DocumentList kPupilDocuments{"required_documents", "Le nom est requis"};
const DocumentList kTeacherDocuments{"teacher_required_documents", "Le nom du document est requis"};

namespace {
// Ends with a space so that a WHERE clause can follow.
std::string columns(const DocumentList& list) {
  return std::string("SELECT id, school_id, academic_year_id, name, description, is_required FROM ") + list.table + " ";
}

Document to_document(const store::Row& row) {
  return {row.text("id"),
          row.text("school_id"),
          row.text("academic_year_id"),
          row.text("name"),
          row.optional_text("description"),
          row.boolean("is_required")};
}
}  // namespace

std::vector<Document> list_documents(store::Database& db, const DocumentList& list, const std::string& school_id,
                                     const std::string& year_id) {
  std::vector<Document> out;
  // Ties on position fall back to the id, which keeps the order stable.
  for (const auto& row : db.query(columns(list) + "WHERE school_id = ? AND academic_year_id = ? AND deleted_at IS NULL "
                                                  "ORDER BY position, id",
                                  {school_id, year_id}))
    out.push_back(to_document(row));
  return out;
}

std::optional<Document> find_document(store::Database& db, const DocumentList& list, const std::string& id) {
  auto row = db.query_one(columns(list) + "WHERE id = ? AND deleted_at IS NULL", {id});
  if (!row) return std::nullopt;
  return to_document(*row);
}

std::optional<std::string> school_of_document(store::Database& db, const DocumentList& list, const std::string& id) {
  auto row =
      db.query_one(std::string("SELECT school_id FROM ") + list.table + " WHERE id = ? AND deleted_at IS NULL", {id});
  if (!row) return std::nullopt;
  return row->text("school_id");
}

Document insert_document(store::Database& db, const DocumentList& list, const std::string& school_id,
                         const std::string& year_id, const DocumentFields& fields) {
  // A missing name becomes empty, and a missing is_required becomes true.
  Document d{crypto::uuid_v4(),        school_id,          year_id,
             fields.name.value_or(""), fields.description, fields.is_required.value_or(true)};
  const std::string now = clock::now_iso();
  // Removed documents keep their place: positions only grow.
  auto last = db.query_one(std::string("SELECT COALESCE(MAX(position), 0) AS last FROM ") + list.table +
                               " WHERE school_id = ? AND academic_year_id = ?",
                           {school_id, year_id});
  // The MAX also counts removed rows. With positions 1 to 3, where 3 was removed, the new row
  // still gets 4. With no rows at all, COALESCE gives 0 and the first document gets 1.
  db.execute(std::string("INSERT INTO ") + list.table +
                 " (id, school_id, academic_year_id, name, description, is_required, position, created_at, updated_at)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {d.id, school_id, year_id, d.name, d.description, d.is_required, last->integer("last") + 1, now, now});
  return d;
}

// current is taken by value, merged and returned, so the caller gets the new state without reading
// it again. description_given separates an absent description, which is kept, from one sent null
// or blank, which clears it.
Document update_document(store::Database& db, const DocumentList& list, Document current,
                         const DocumentFields& fields) {
  if (fields.name) current.name = *fields.name;
  if (fields.description_given) current.description = fields.description;
  if (fields.is_required) current.is_required = *fields.is_required;
  // The deleted_at filter leaves a document removed after the caller found it unchanged, yet the
  // merged values are still returned.
  db.execute(std::string("UPDATE ") + list.table +
                 " SET name = ?, description = ?, is_required = ?, updated_at = ? WHERE id = ? AND deleted_at IS NULL",
             {current.name, current.description, current.is_required, clock::now_iso(), current.id});
  return current;
}

void remove_document(store::Database& db, const DocumentList& list, const std::string& id) {
  const std::string now = clock::now_iso();
  // Only deleted_at and updated_at change. A second call matches no row and does nothing.
  db.execute(
      std::string("UPDATE ") + list.table + " SET deleted_at = ?, updated_at = ? WHERE id = ? AND deleted_at IS NULL",
      {now, now, id});
}

DocumentFields read_document_fields(const nlohmann::json& body, const DocumentList& list, bool creating) {
  http::BodyReader reader(body);
  DocumentFields fields;
  // A name sent blank is refused on an update too; only an absent one is kept.
  const bool name_needed = creating || body.contains("name");
  // A name is required on every create and on any update that carries the key; the list's own
  // message is used when it is missing, and the limit is 255 characters.
  fields.name = reader.text("name", {.label = "Nom du document",
                                     .required = name_needed,
                                     .max_length = 255,
                                     .required_message = list.name_required_message});
  fields.description_given = body.contains("description");
  // A description sent blank stays none, and because description_given is set, an update then
  // clears the stored one.
  if (auto description =
          reader.text("description", {.label = "Description", .max_length = 2000, .required_message = {}});
      description && !description->empty())
    fields.description = *description;
  // An absent isRequired stays unset: insert then defaults it to true, and update keeps the stored
  // value.
  fields.is_required = reader.boolean("isRequired", "Document obligatoire", false);
  reader.finish();
  return fields;
}

// A missing description comes out as JSON null; the school and year ids are left out of the
// answer.
nlohmann::json document_json(const Document& d) {
  return {{"id", d.id},
          {"name", d.name},
          {"description", d.description ? nlohmann::json(*d.description) : nlohmann::json()},
          {"isRequired", d.is_required}};
}

}  // namespace norvane::registration_settings
