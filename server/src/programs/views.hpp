#pragma once
// Programmes as the answers show them: the full programme (editor and teacher's panel)
// and one subject's summary in a class's list.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "programs/rules.hpp"
#include "programs/storage.hpp"

namespace norvane::programs {

// {id, name, code} of a course of the catalogue (its id as the name when unknown).
nlohmann::json course_json(const std::string& course_id);

// The programme with its figures and its items in order. The teacher's read of a class
// session adds, on every item, the ids of the sessions that covered it.
nlohmann::json program_json(const Program& program, const ProgramProgress& progress, bool with_session_ids);

// {course, program}: the program part is null when the class has none for the course.
nlohmann::json summary_json(const std::string& course_id, const Program* program, const ProgramProgress* progress);

}  // namespace norvane::programs
