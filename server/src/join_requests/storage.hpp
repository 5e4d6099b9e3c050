#pragma once
// Requests to join a school, and their decision by the school's heads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"

namespace norvane::join_requests {

struct JoinRequest {
  std::string id;
  std::string school_id;
  std::string user_id;
  std::string firstname, lastname, email;
  std::vector<std::string> roles;
  std::optional<std::string> message;
  std::string status;  // pending, approved, rejected
  std::string created_at;
};

std::vector<JoinRequest> pending_requests(store::Database& db, const std::string& school_id);
// The request when it belongs to the school; nullopt otherwise.
std::optional<JoinRequest> find_request(store::Database& db, const std::string& school_id, const std::string& id);
std::string create_request(store::Database& db, const std::string& school_id, const std::string& user_id,
                           const std::vector<std::string>& roles, const std::optional<std::string>& message);

// Decides a pending request; false when it is no longer pending (someone decided it
// first). Approving grants the requested roles, adding to a membership the user may
// already hold. Call inside a write transaction.
bool approve(store::Database& db, const JoinRequest& request, const std::string& decided_by);
bool reject(store::Database& db, const JoinRequest& request, const std::string& decided_by);

}  // namespace norvane::join_requests
