#pragma once
// Answering a document download from a route handler.
//
//   Reply receipt(http::RequestContext& ctx) {
//     ...
//     return documents::pdf_reply(doc.render(), "recu-" + payment.reference);
//   }
//
// The reply carries the content type, `Content-Disposition: attachment` with the file
// name (cleaned by safe_file_name, with a plain ASCII `filename="..."` for old clients
// and the UTF-8 name as `filename*=UTF-8''...`), `Cache-Control: no-store` (school
// documents hold personal data: no cache keeps them) and `X-Content-Type-Options:
// nosniff`. The extension (".pdf", ".csv") is added when the name lacks it.
#include <string>
#include <string_view>

#include "http/reply.hpp"

namespace norvane::documents {

http::Reply pdf_reply(std::string pdf, std::string_view file_name);
http::Reply csv_reply(std::string csv, std::string_view file_name);

// `attachment; filename="etat-paiement-6e-A.pdf"; filename*=UTF-8''%C3%A9tat-...`
std::string content_disposition(std::string_view file_name);

}  // namespace norvane::documents
