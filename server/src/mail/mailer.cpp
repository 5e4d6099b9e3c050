/*
 * Sends mail either by SMTP or by writing files, as make_mailer chooses from the settings. Both
 * paths build the text with format_message, which strips line breaks from the From and To headers,
 * encodes a non-ASCII subject for RFC 2047 and turns bare line feeds of the body into CRLF.
 * SmtpMailer passes messages through a mutex-guarded queue to one background thread that uploads
 * each with libcurl. OutboxMailer writes synchronously to a temporary file renamed into place.
 * Errors of either are written to standard error, never thrown.
 */
#include "mail/mailer.hpp"

#include <curl/curl.h>
#include <cstring>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include "util/clock.hpp"
#include "util/crypto.hpp"

namespace norvane::mail {

namespace {

// Plain ASCII without CR or LF comes back unchanged; any other value becomes one base64 encoded
// word, with line breaks removed first so they cannot end the header.
std::string encode_header(const std::string& value) {
  bool ascii = true;
  for (unsigned char c : value)
    if (c >= 0x80 || c == '\r' || c == '\n') ascii = false;
  if (ascii) return value;
  // RFC 2047: =?UTF-8?B?...?= with standard base64.
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string in;
  for (char c : value)
    if (c != '\r' && c != '\n') in += c;
  std::string out;
  std::size_t i = 0;
  // Each full group of three bytes gives 24 bits, cut into four 6-bit indices into the table.
  while (i + 2 < in.size()) {
    unsigned n = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += table[n >> 18 & 63]; out += table[n >> 12 & 63]; out += table[n >> 6 & 63]; out += table[n & 63];
    i += 3;
  }
  // One leftover byte gives two characters and "==", two give three and "=": a 5-byte value yields
  // 4 plus 3 characters and "=", 8 in all.
  if (i + 1 == in.size()) {
    unsigned n = (unsigned char)in[i] << 16;
    out += table[n >> 18 & 63]; out += table[n >> 12 & 63]; out += "==";
  } else if (i + 2 == in.size()) {
    unsigned n = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out += table[n >> 18 & 63]; out += table[n >> 12 & 63]; out += table[n >> 6 & 63]; out += '=';
  }
  return "=?UTF-8?B?" + out + "?=";
}

std::string strip_line_breaks(const std::string& v) {
  std::string out;
  for (char c : v)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// Takes the text between the first "<" and the first ">" when ">" comes later, so "Name <x>" gives
// "x"; any other value is returned whole.
std::string address_only(const std::string& from) {
  auto lt = from.find('<');
  auto gt = from.find('>');
  if (lt != std::string::npos && gt != std::string::npos && gt > lt) return from.substr(lt + 1, gt - lt - 1);
  return from;
}

class OutboxMailer : public Mailer {
 public:
  OutboxMailer(std::filesystem::path dir, std::string from) : dir_(std::move(dir)), from_(std::move(from)) {}
  // Any filesystem error is caught and logged, so a failed write loses the message without failing
  // the caller.
  void send(const Mail& mail) override {
    try {
      // The directory is created on each send if absent, and its mode narrowed to the owner.
      std::filesystem::create_directories(dir_);
      ::chmod(dir_.c_str(), 0700);
      std::string id = crypto::uuid_v4();
      // The name is the send time, then the first 8 characters of a new UUID, then ".eml", with
      // the time's colons turned into dashes.
      std::string name = clock::now_iso() + "-" + id.substr(0, 8) + ".eml";
      for (char& c : name)
        if (c == ':') c = '-';
      // Writing to ".tmp" and renaming afterwards keeps a half-written file from ever carrying the
      // .eml name; the inner block closes the stream before chmod and rename.
      auto tmp = dir_ / (name + ".tmp");
      {
        // Reset links are secrets: the files are readable by the service's user only.
        std::ofstream out(tmp, std::ios::binary);
        // The Message-ID carries the whole UUID while the file name keeps only its first 8
        // characters.
        out << format_message(mail, from_, clock::now_seconds(), id + "@norvane");
      }
      ::chmod(tmp.c_str(), 0600);
      std::filesystem::rename(tmp, dir_ / name);
    } catch (const std::exception& e) {
      std::cerr << "mail: cannot write to the outbox: " << e.what() << "\n";
    }
  }

 private:
  std::filesystem::path dir_;
  std::string from_;
};

// Sends through SMTP on a background thread, so that a slow mail server neither
// delays an answer nor reveals, by its timing, whether an account exists.
class SmtpMailer : public Mailer {
 public:
  explicit SmtpMailer(SmtpSettings settings) : settings_(std::move(settings)) {
    // The single worker starts with the mailer and delivers messages one at a time in order of
    // arrival.
    worker_ = std::thread([this] { run(); });
  }
  // Setting stopping_ under the lock, then notifying, lets run() finish the queue first, so
  // destruction waits until every queued message has been delivered or has failed.
  ~SmtpMailer() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    worker_.join();
  }
  void send(const Mail& mail) override {
    {
      std::lock_guard lock(mutex_);
      // The size is checked before the push, so at most 1001 messages wait; beyond that the
      // message is logged as dropped.
      if (queue_.size() > 1000) {
        std::cerr << "mail: queue full, message dropped\n";
        return;
      }
      queue_.push_back(mail);
    }
    ready_.notify_one();
  }

 private:
  void run() {
    while (true) {
      Mail mail;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // When stopping with mail still queued, the loop keeps delivering; it ends only on an
        // empty queue.
        if (queue_.empty()) return;  // stopping, everything sent
        mail = std::move(queue_.front());
        queue_.pop_front();
      }
      // Delivery runs without the lock, so send() never waits on a slow server.
      deliver(mail);
    }
  }

  struct Upload {
    std::string data;
    std::size_t offset = 0;
  };
  // libcurl calls this to fill its buffer: it copies up to size*count bytes from offset and
  // returns 0 once all the data is sent, which ends the upload.
  static size_t read_cb(char* buffer, size_t size, size_t count, void* user) {
    auto* u = static_cast<Upload*>(user);
    size_t n = std::min(size * count, u->data.size() - u->offset);
    std::memcpy(buffer, u->data.data() + u->offset, n);
    u->offset += n;
    return n;
  }

  // A new curl handle per message; when one cannot be made, the message is dropped without a log
  // line.
  void deliver(const Mail& mail) {
    CURL* curl = curl_easy_init();
    if (!curl) return;
    Upload upload{format_message(mail, settings_.from, clock::now_seconds(), crypto::uuid_v4() + "@norvane")};
    // The envelope sender is the address part of the From setting in angle brackets: "Name <x>"
    // becomes "<x>".
    std::string from = "<" + address_only(settings_.from) + ">";
    // Stripping line breaks keeps the recipient on one line of the SMTP command.
    std::string to = "<" + strip_line_breaks(mail.to) + ">";
    curl_slist* recipients = curl_slist_append(nullptr, to.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, settings_.url.c_str());
    // Credentials are sent only when a user name is set.
    if (!settings_.user.empty()) {
      curl_easy_setopt(curl, CURLOPT_USERNAME, settings_.user.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, settings_.password.c_str());
    }
    // CURLUSESSL_TRY uses TLS when the server offers it and goes on in plain text otherwise.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_cb);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Each delivery is bounded at 60 seconds, so one message holds the queue for at most that
    // long.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    CURLcode rc = curl_easy_perform(curl);
    // A failed delivery is only logged; the message is not retried.
    if (rc != CURLE_OK) std::cerr << "mail: SMTP delivery failed: " << curl_easy_strerror(rc) << "\n";
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
  }

  SmtpSettings settings_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Mail> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace

// Writes the Date header in UTC from epoch seconds, with a fixed "+0000" offset.
std::string format_message(const Mail& mail, const std::string& from, std::int64_t date_epoch,
                           const std::string& message_id) {
  char date[64];
  std::time_t t = static_cast<std::time_t>(date_epoch);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  std::string body;
  for (std::size_t i = 0; i < mail.text.size(); ++i) {
    // Bare LF becomes CRLF and an existing CRLF is kept: "a\nb\r\nc" gives "a\r\nb\r\nc".
    if (mail.text[i] == '\n' && (i == 0 || mail.text[i - 1] != '\r')) body += "\r\n";
    else body += mail.text[i];
  }
  // An empty line separates the headers from the body, which gets one more CRLF at its end.
  return "From: " + strip_line_breaks(from) + "\r\n" + "To: " + strip_line_breaks(mail.to) + "\r\n" +
         "Subject: " + encode_header(mail.subject) + "\r\n" + "Date: " + date + "\r\n" + "Message-ID: <" +
         message_id + ">\r\n" + "MIME-Version: 1.0\r\n" + "Content-Type: text/plain; charset=UTF-8\r\n" +
         "Content-Transfer-Encoding: 8bit\r\n\r\n" + body + "\r\n";
}

std::unique_ptr<Mailer> make_mailer(const Settings& settings) {
  // Only SMTP settings that report configured() select SmtpMailer; otherwise files go to "outbox"
  // under the data directory, with the SMTP from setting as sender.
  if (settings.smtp.configured()) return std::make_unique<SmtpMailer>(settings.smtp);
  return std::make_unique<OutboxMailer>(settings.data_dir / "outbox", settings.smtp.from);
}

}  // namespace norvane::mail
