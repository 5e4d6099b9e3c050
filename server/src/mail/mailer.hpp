#pragma once
// Outgoing mail: SMTP through libcurl when configured, otherwise .eml files in the
// data directory's outbox.
#include <filesystem>
#include <memory>
#include <string>

#include "app/settings.hpp"

namespace norvane::mail {

struct Mail {
  std::string to;
  std::string subject;
  std::string text;  // plain text, UTF-8
};

class Mailer {
 public:
  virtual ~Mailer() = default;
  // Queues or writes the message; never throws for delivery problems (they are logged).
  virtual void send(const Mail& mail) = 0;
};

std::unique_ptr<Mailer> make_mailer(const Settings& settings);

// The RFC 5322 text of a message (headers encoded for UTF-8).
std::string format_message(const Mail& mail, const std::string& from, std::int64_t date_epoch,
                           const std::string& message_id);

}  // namespace norvane::mail
