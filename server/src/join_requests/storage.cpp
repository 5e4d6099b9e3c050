/*
 * Stores join requests in join_requests, joining the requester's names and e-mail from users on
 * every read. Roles travel as one comma-separated column: create_request writes them normalised
 * and joined, and from_row splits them back. approve and reject share decide, a conditional update
 * that succeeds only while the request is pending. approve then grants the roles, through a new
 * membership or by adding them to the one the user already holds.
 */
#include "join_requests/storage.hpp"

#include "auth/accounts.hpp"
#include "auth/roles.hpp"
#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::join_requests {

namespace {
// Ends with a space so callers can append their WHERE clause directly.
const std::string kSelect =
    "SELECT r.id, r.school_id, r.user_id, u.firstname, u.lastname, u.email, r.roles, r.message, r.status, "
    "r.created_at FROM join_requests r JOIN users u ON u.id = r.user_id ";

// Empty pieces are dropped: "teacher,,secretary" gives two roles, and "" gives none because its
// only piece is empty.
std::vector<std::string> split_roles(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    auto part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) out.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

JoinRequest from_row(const store::Row& row) {
  return {row.text("id"),        row.text("school_id"), row.text("user_id"),
          row.text("firstname"), row.text("lastname"),  row.text("email"),
          split_roles(row.text("roles")), row.optional_text("message"), row.text("status"),
          row.text("created_at")};
}

// Marks the request decided only while it is pending: of two heads deciding at once,
// one wins and the other is told it is no longer pending.
bool decide(store::Database& db, const JoinRequest& request, const std::string& status, const std::string& by) {
  // The status condition lets only the first decision change one row; a later one changes none and
  // returns false.
  return db.execute("UPDATE join_requests SET status = ?, decided_at = ?, decided_by = ? "
                    "WHERE id = ? AND status = 'pending'",
                    {status, clock::now_iso(), by, request.id}) == 1;
}
}  // namespace

// Newest first; id breaks ties between requests with the same created_at so the order stays
// stable.
std::vector<JoinRequest> pending_requests(store::Database& db, const std::string& school_id) {
  std::vector<JoinRequest> out;
  for (const auto& row :
       db.query(kSelect + "WHERE r.school_id = ? AND r.status = 'pending' ORDER BY r.created_at DESC, r.id", {school_id}))
    out.push_back(from_row(row));
  return out;
}

std::optional<JoinRequest> find_request(store::Database& db, const std::string& school_id, const std::string& id) {
  auto row = db.query_one(kSelect + "WHERE r.id = ? AND r.school_id = ?", {id, school_id});
  if (!row) return std::nullopt;
  return from_row(*row);
}

std::string create_request(store::Database& db, const std::string& school_id, const std::string& user_id,
                           const std::vector<std::string>& roles, const std::optional<std::string>& message) {
  std::string joined;
  // Roles are normalised, then joined with commas: a result of teacher and secretary is stored as
  // "teacher,secretary".
  for (const auto& role : auth::normalize_roles(roles)) joined += (joined.empty() ? "" : ",") + role;
  const std::string id = crypto::uuid_v4();
  // status and the decision columns are not given here, so they take the table's defaults.
  db.execute("INSERT INTO join_requests (id, school_id, user_id, roles, message, created_at) VALUES (?, ?, ?, ?, ?, ?)",
             {id, school_id, user_id, joined, message, clock::now_iso()});
  return id;
}

bool approve(store::Database& db, const JoinRequest& request, const std::string& decided_by) {
  // The status changes first, so a request decided by someone else grants no role.
  if (!decide(db, request, "approved", decided_by)) return false;
  auto membership = db.query_one("SELECT id FROM memberships WHERE user_id = ? AND school_id = ?",
                                 {request.user_id, request.school_id});
  if (!membership) {
    auth::add_membership(db, request.user_id, request.school_id, request.roles, clock::now_iso());
    return true;
  }
  // An existing membership keeps its roles; ON CONFLICT DO NOTHING skips roles already held, so
  // approving them again is not an error.
  for (const auto& role : request.roles)
    db.execute(
        "INSERT INTO membership_roles (membership_id, role) VALUES (?, ?) ON CONFLICT (membership_id, role) DO NOTHING",
        {membership->text("id"), role});
  return true;
}

bool reject(store::Database& db, const JoinRequest& request, const std::string& decided_by) {
  return decide(db, request, "rejected", decided_by);
}

}  // namespace norvane::join_requests
