#pragma once
// The parent block of a request body (npiNumber, parentLastname, parentFirstname,
// parentPhone, parentEmail, parentHasSmartphone), read the same way by the registration
// form and the parents' own form, with the screens' French messages.
#include <optional>

#include "enrolment/storage.hpp"
#include "http/validation.hpp"

namespace norvane::parents {

// The parent when every field of the block passes; the failures are recorded on `body`.
std::optional<enrolment::NewParent> read_parent_block(http::BodyReader& body);

}  // namespace norvane::parents
