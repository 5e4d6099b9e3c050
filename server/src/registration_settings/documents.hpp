#pragma once
// The documents a school asks for: of pupils at registration, and of teacher candidates
// at recruitment. Both lists have one shape, kept here once: per school and year, each
// with a name, an optional description and whether it is compulsory. Applications will
// point at them, so a removed document keeps its row (soft delete) and disappears from
// the lists and from every route.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/database.hpp"

namespace norvane::registration_settings {

struct DocumentList {
  const char* table;                  // a constant table name, never a request's text
  const char* name_required_message;  // the refusal of a blank name
};
extern const DocumentList kPupilDocuments;    // required_documents
extern const DocumentList kTeacherDocuments;  // teacher_required_documents

struct Document {
  std::string id;
  std::string school_id;
  std::string year_id;
  std::string name;
  std::optional<std::string> description;
  bool is_required = true;
};

// The fields a request gives; absent ones keep their value on an update.
struct DocumentFields {
  std::optional<std::string> name;
  bool description_given = false;
  std::optional<std::string> description;  // null or blank: none
  std::optional<bool> is_required;
};

// The school's documents of the year, in the order they were added; removed ones left out.
std::vector<Document> list_documents(store::Database& db, const DocumentList& list, const std::string& school_id,
                                     const std::string& year_id);
// A document that has not been removed.
std::optional<Document> find_document(store::Database& db, const DocumentList& list, const std::string& id);
// The school of a document that has not been removed (the access resolver).
std::optional<std::string> school_of_document(store::Database& db, const DocumentList& list, const std::string& id);
// A new document at the end of the list; a missing `is_required` means compulsory.
Document insert_document(store::Database& db, const DocumentList& list, const std::string& school_id,
                         const std::string& year_id, const DocumentFields& fields);
Document update_document(store::Database& db, const DocumentList& list, Document current, const DocumentFields& fields);
void remove_document(store::Database& db, const DocumentList& list, const std::string& id);

// Reads name, description and isRequired from a body (422 with French messages): the
// name is required when creating, and never blank.
DocumentFields read_document_fields(const nlohmann::json& body, const DocumentList& list, bool creating);
nlohmann::json document_json(const Document& d);

}  // namespace norvane::registration_settings
