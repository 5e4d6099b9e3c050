// The transport under the dispatcher: Boost.Beast connections on Asio I/O threads, and
// the worker pool that runs the handlers. See server.hpp for what it guarantees.
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "http/server.hpp"
#include "http/worker_pool.hpp"

namespace norvane::http {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using steady = std::chrono::steady_clock;

// Limits of the transport. The body limits and the timeouts come from the settings.
constexpr std::uint32_t kHeaderLimit = 16 * 1024;           // request line and fields
// After a refusal, drain() stops reading and closes once more than 1 MiB has arrived or
// kDrainTimeout has passed, whichever comes first.
constexpr std::size_t kDrainLimit = 1024 * 1024;            // read and dropped after a refusal, before closing
constexpr auto kDrainTimeout = std::chrono::seconds(2);
// After each asynchronous accept, on_accept takes up to this many queued connections synchronously
// before arming the next one.
constexpr int kAcceptBurst = 256;                           // connections accepted in one go
// A worker that handled a body of at least 262144 bytes drops the body and calls malloc_trim(0).
constexpr std::size_t kTrimAfterBody = 256 * 1024;          // memory is handed back after bodies this large

// Interim answer written raw, outside Beast's serializer, by on_header when the client sent
// Expect: 100-continue and a body is still to come.
const char* kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// Type-erased view of Session<Stream>, so that the registry and stop() handle plain and TLS
// connections alike.
class SessionBase {
 public:
  virtual ~SessionBase() = default;
  // Closes the connection as soon as no request of it is in flight.
  virtual void shutdown() = 0;
  // stop() posts shutdown() onto this executor, so it runs on the session's own I/O thread and
  // never concurrently with its handlers.
  virtual asio::any_io_executor executor() = 0;
};

// Errors meaning the peer left, a deadline expired or the socket was closed; read_failed closes
// quietly on these rather than answering 400.
bool is_closing_error(const beast::error_code& ec) {
  return ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message || ec == asio::error::eof ||
         ec == asio::error::connection_reset || ec == asio::error::operation_aborted ||
         ec == beast::error::timeout || ec == asio::ssl::error::stream_truncated ||
         ec == asio::error::broken_pipe || ec == asio::error::bad_descriptor;
}

}  // namespace

namespace {
// Threads woken at once for new requests: one per core unless the settings say otherwise.
int eager_workers(const ServerOptions& options) {
  // A positive setting wins; otherwise the core count, at least 1 because hardware_concurrency may
  // report 0.
  if (options.eager_workers > 0) return options.eager_workers;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
}  // namespace

// Shared state of every connection: the session registry guarded by sessions_mutex, the accept
// loop, the TLS context, the worker pool and one io_context per I/O thread. It is owned by
// HttpServer and refers to its options and router.
struct HttpServer::Transport {
  Transport(HttpServer& server, const ServerOptions& options, const Router& router)
      : server(server), options(options), router(router), pool(options.workers, eager_workers(options)) {
    // Zero or negative io_threads means one per core; each context gets the concurrency hint 1
    // because run() gives each one a single thread.
    int threads = options.io_threads > 0 ? options.io_threads
                                              : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 0; i < threads; ++i) {
      contexts.push_back(std::make_unique<asio::io_context>(1));
      // The guards keep each run() from returning while idle; stop() resets them before stopping
      // the contexts.
      guards.emplace_back(asio::make_work_guard(*contexts.back()));
    }
    // The acceptor and the retry timer live on the first context, so accept completions and
    // stop()'s closing of the acceptor run on the same thread.
    acceptor.emplace(*contexts.front());
    retry_timer.emplace(*contexts.front());
    // Giving either TLS option turns HTTPS on; giving only one of the two throws from the
    // constructor.
    if (!options.tls_cert.empty() || !options.tls_key.empty()) {
      if (options.tls_cert.empty() || options.tls_key.empty())
        throw std::invalid_argument("HTTPS needs both a certificate (--tls-cert) and its key (--tls-key)");
      tls.emplace(asio::ssl::context::tls_server);
      // SSLv2, SSLv3, TLS 1.0 and TLS 1.1 are all disabled.
      tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                       asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                       asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
      tls->use_certificate_chain_file(options.tls_cert.string());
      tls->use_private_key_file(options.tls_key.string(), asio::ssl::context::pem);
    }
  }

  void accept();
  void on_accept(beast::error_code ec, tcp::socket socket);
  void start_session(tcp::socket socket);
  std::string client_address(const std::string& peer, const Request& request) const;

  // Keyed by raw pointer because ~Session calls remove(this) when its weak_ptr can no longer be
  // locked; the weak_ptr lets stop() reach live sessions without keeping them alive.
  void add(SessionBase* s, std::weak_ptr<SessionBase> w) {
    std::lock_guard lock(sessions_mutex);
    sessions.emplace(s, std::move(w));
  }
  void remove(SessionBase* s) {
    std::lock_guard lock(sessions_mutex);
    sessions.erase(s);
    // Wakes stop(), which waits for the registry to empty.
    if (sessions.empty()) sessions_done.notify_all();
  }

  HttpServer& server;
  const ServerOptions& options;
  const Router& router;
  std::mutex sessions_mutex;
  std::condition_variable sessions_done;
  std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions;
  // running is true while run() is inside the first context; stopping is set by stop() and read by
  // sessions and the accept loop; stopped makes stop() run once even though the destructor calls
  // it too.
  std::atomic<bool> running{false};
  std::atomic<bool> stopping{false};
  std::atomic<bool> stopped{false};
  // Round-robin index over contexts, touched only by run() before its threads start and by accept
  // handlers on the first context.
  std::size_t next_context = 0;
  std::optional<asio::ssl::context> tls;
  WorkerPool pool;
  // Declared last: destroyed first, with the handlers (and connections) they still hold.
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> retry_timer;
};

namespace {

// One connection. Stream is beast::tcp_stream or an ssl_stream over it. Each request goes start or
// read_next, read_header, on_header, read_body and on_body, complete, the handler (inline or on
// the pool), respond, write, then another read or a close. Every asynchronous operation captures
// shared_from_this, so the session lives while one is pending; once the socket is closed and the
// last one completes, the destructor takes it out of the registry.
template <class Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
 public:
  // The buffer's maximum is 256 KiB; a read that needs more fails with buffer_overflow, which
  // read_failed turns into 414 or 431.
  Session(HttpServer::Transport& t, Stream stream, std::string peer)
      : t_(t), stream_(std::move(stream)), buffer_(256 * 1024), timer_(stream_.get_executor()),
        peer_(std::move(peer)) {}
  ~Session() override { t_.remove(this); }

  void start() {
    // The TLS handshake and the header read share one deadline; for later requests, write's
    // completion resets it, so it also covers the idle wait in read_next.
    header_deadline_ = steady::now() + ms(timeouts().header_ms);
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      read_header();
    } else {
      lowest().expires_at(header_deadline_);
      stream_.async_handshake(asio::ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                if (ec) return self->close_now();
                                self->read_header();
                              });
    }
  }

  asio::any_io_executor executor() override { return stream_.get_executor(); }

  void shutdown() override {
    closing_ = true;
    if (!busy_) close_now();
  }

 private:
  // The tcp_stream at the bottom, where Beast keeps its timeouts; expires_* on it bounds the next
  // operation on either stream type.
  beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }
  const HttpTimeouts& timeouts() const { return t_.options.timeouts; }
  static std::chrono::milliseconds ms(int n) { return std::chrono::milliseconds(n); }

  // After an answer: wait up to 5 s for the next request to start, unless it is already here.
  void read_next() {
    if (closing_ || t_.stopping) return close_now();
    // Pipelined bytes already buffered are parsed at once, without another read.
    if (buffer_.size() > 0) return read_header();
    // The idle wait has its own timeout; once a byte arrives, read_header switches back to the
    // header deadline.
    lowest().expires_after(ms(timeouts().idle_ms));
    stream_.async_read_some(buffer_.prepare(4096), [self = this->shared_from_this()](beast::error_code ec,
                                                                                       std::size_t n) {
      if (ec) return self->close_now();
      self->buffer_.commit(n);
      self->read_header();
    });
  }

  void read_header() {
    // Cleared for each request so that refusal() gets only this request's Origin.
    origin_.clear();
    // A fresh parser for each request: Beast parsers are not reused after a message.
    header_parser_.emplace();
    header_parser_->header_limit(kHeaderLimit);
    header_parser_->body_limit(boost::none);  // the route's limit is applied once the route is known
    lowest().expires_at(header_deadline_);
    bhttp::async_read_header(stream_, buffer_, *header_parser_,
                             [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                               self->on_header(ec);
                             });
  }

  void on_header(beast::error_code ec) {
    if (ec) return read_failed(ec);
    auto& h = header_parser_->get();
    origin_ = std::string(h[bhttp::field::origin]);
    // HTTP/1.1 requires Host; HTTP/1.0 requests may omit it.
    if (h.version() >= 11 && h.find(bhttp::field::host) == h.end())
      return refuse(400, "Requête invalide : l'en-tête Host est requis.");
    // Any Transfer-Encoding the parser does not end with chunked is refused, since the body could
    // not be framed.
    if (h.find(bhttp::field::transfer_encoding) != h.end() && !header_parser_->chunked())
      return refuse(400, "Requête invalide : codage de transfert non pris en charge.");
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;
    parse_target(std::string(h.target()), path, query);
    auto match = t_.router.match(std::string(h.method_string()), path);
    const Route* route = match ? match->route : nullptr;
    // Routes with uploads get max_body_bytes; every other request, unmatched ones included, gets
    // max_json_body_bytes.
    const std::uint64_t limit = route && route->options.uploads ? t_.options.max_body_bytes
                                                                : t_.options.max_json_body_bytes;
    // OPTIONS and inline_handler routes run on the I/O thread in complete(), skipping the pool.
    inline_ = h.method() == bhttp::verb::options || (route && route->options.inline_handler);
    // A declared Content-Length over the limit is refused before any body is read; chunked bodies
    // are checked by body_limit as they arrive.
    if (auto length = header_parser_->content_length(); length && *length > limit)
      return refuse(413, "La requête est trop volumineuse.");
    const bool expects_continue = beast::iequals(h[bhttp::field::expect], "100-continue");
    // Moving the header parser into a string_body parser keeps the parsed header and parse state;
    // the limit is set on the new parser.
    body_parser_.emplace(std::move(*header_parser_));
    header_parser_.reset();
    body_parser_->body_limit(limit);
    // A request with no body completes at once, without 100 Continue.
    if (body_parser_->is_done()) return complete();
    // Minimum rate: body_window_bytes must arrive within each window. With 64 KiB per 10 s, 70 KiB
    // received by second 8 moves the deadline to second 18, while 30 KiB by second 10 ends the
    // read with a timeout.
    body_deadline_ = steady::now() + ms(timeouts().body_window_ms);
    window_bytes_ = 0;
    if (!expects_continue) return read_body();
    lowest().expires_after(ms(timeouts().write_ms));
    asio::async_write(stream_, asio::buffer(kContinue, std::strlen(kContinue)),
                      [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec) return self->close_now();
                        self->read_body();
                      });
  }

  // The body is read as it arrives; the parser counts it against the limit on every
  // framing, and it must come at a minimum rate.
  void read_body() {
    lowest().expires_at(body_deadline_);
    bhttp::async_read_some(stream_, buffer_, *body_parser_,
                           [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                             self->on_body(ec, n);
                           });
  }

  void on_body(beast::error_code ec, std::size_t n) {
    if (ec) return read_failed(ec);
    if (body_parser_->is_done()) return complete();
    window_bytes_ += n;
    if (window_bytes_ >= timeouts().body_window_bytes) {
      window_bytes_ = 0;
      body_deadline_ = steady::now() + ms(timeouts().body_window_ms);
    }
    read_body();
  }

  // Limit errors get their own statuses; errors outside Beast's HTTP category (network, TLS) close
  // without an answer, and the remaining parse errors get 400. bad_target serves only to name that
  // category.
  void read_failed(const beast::error_code& ec) {
    if (ec == bhttp::error::body_limit) return refuse(413, "La requête est trop volumineuse.");
    if (ec == bhttp::error::header_limit || ec == bhttp::error::buffer_overflow) {
      // A request line that alone fills the header limit is a URI too long.
      auto data = buffer_.data();
      std::string_view seen(static_cast<const char*>(data.data()), data.size());
      bool line_ended = seen.find("\r\n") != std::string_view::npos;
      if (!line_ended) return refuse(414, "L'adresse demandée est trop longue.");
      return refuse(431, "Les en-têtes de la requête sont trop volumineux.");
    }
    if (is_closing_error(ec) || ec.category() != bhttp::make_error_code(bhttp::error::bad_target).category())
      return close_now();
    refuse(400, "Requête invalide.");
  }

  void complete() {
    auto& message = body_parser_->get();
    // Shared so the pool closure and this call can both reach the request.
    auto request = std::make_shared<Request>();
    request->method = std::string(message.method_string());
    request->target = std::string(message.target());
    parse_target(request->target, request->path, request->query);
    request->headers.reserve(16);
    for (const auto& field : message)
      request->headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request->body = std::move(message.body());
    // The peer address, or the forwarded one when the peer is a trusted proxy.
    request->remote_address = t_.client_address(peer_, *request);
    // Read before the parser is reset, for write() to use later.
    keep_alive_ = message.keep_alive();
    head_ = message.method() == bhttp::verb::head;
    body_parser_.reset();
    // busy_ stays true until the write completes, so shutdown() defers closing meanwhile.
    busy_ = true;
    if (inline_) return respond(t_.server.handle(*request));
    t_.pool.post([self = this->shared_from_this(), request] {
      Response response;
      // A thrown exception becomes a 500 refusal, logged with the method and the path as
      // loggable_path renders it.
      try {
        response = self->t_.server.handle(*request);
      } catch (const std::exception& e) {
        std::cerr << "error: " << request->method << " " << loggable_path(request->path) << ": " << e.what() << "\n";
        response = self->t_.server.refusal(500, "Erreur interne du serveur.", self->origin_);
      }
      // Large bodies become many small allocations (parsed JSON): hand the memory back
      // rather than keep it for the life of the process.
      if (request->body.size() >= kTrimAfterBody) {
        request->body = std::string();
        ::malloc_trim(0);
      }
      // The answer goes back to the session's executor, so respond and write run on the I/O thread
      // that owns the stream.
      asio::post(self->stream_.get_executor(),
                 [self, response = std::move(response)]() mutable { self->respond(std::move(response)); });
    });
  }

  void respond(Response response) {
    // A response with not_before in the future waits in pending_ on timer_; the wait's outcome is
    // ignored, so even after close_now cancels it the write is tried and its error closes the
    // session.
    if (response.not_before && *response.not_before > steady::now()) {
      timer_.expires_at(*response.not_before);
      pending_ = std::move(response);
      timer_.async_wait([self = this->shared_from_this()](beast::error_code) {
        Response r = std::move(*self->pending_);
        self->pending_.reset();
        self->write(std::move(r));
      });
      return;
    }
    write(std::move(response));
  }

  void write(Response response) {
    // Kept in response_ because async_write needs the message alive until it completes.
    auto res = std::make_shared<bhttp::response<bhttp::string_body>>();
    res->version(11);
    res->result(static_cast<unsigned>(response.status));
    for (auto& [name, value] : response.headers) res->insert(name, value);
    const std::size_t length = response.body.size();
    // The connection stays open only if the client wanted it, the response did not ask to close,
    // no shutdown was requested and the server is not stopping.
    const bool keep = keep_alive_ && !response.close && !closing_ && !t_.stopping;
    res->keep_alive(keep);
    // For HEAD the body is left empty and only the Content-Length of the full body is announced.
    if (head_) {
      res->content_length(length);
    } else {
      res->body() = std::move(response.body);
      res->prepare_payload();
    }
    response_ = res;
    lowest().expires_after(ms(timeouts().write_ms));
    bhttp::async_write(stream_, *response_,
                       [self = this->shared_from_this(), keep, refused = response.close](beast::error_code ec,
                                                                                        std::size_t) {
                         self->response_.reset();
                         self->busy_ = false;
                         if (ec) return self->close_now();
                         // After a refusal the rest of the request is drained; without keep-alive
                         // the connection closes; otherwise the header deadline restarts for the
                         // next request.
                         if (refused) return self->drain_and_close();
                         if (!keep) return self->close_gracefully();
                         self->header_deadline_ = steady::now() + ms(self->timeouts().header_ms);
                         self->read_next();
                       });
  }

  // A refusal before the request was read whole: answer, then close.
  void refuse(int status, const std::string& text) {
    // Both parsers are dropped, so no half-read request survives the refusal.
    header_parser_.reset();
    body_parser_.reset();
    Response response = t_.server.refusal(status, text, origin_);
    response.close = true;
    keep_alive_ = false;
    head_ = false;
    busy_ = true;
    if (t_.options.access_log) {
      std::string line = "refused " + std::to_string(status) + " (" + peer_ + ")\n";
      // One line on stderr per refusal, with its status and the peer.
      ssize_t ignored = ::write(2, line.data(), line.size());
      (void)ignored;
    }
    write(std::move(response));
  }

  // After a refusal the client may still be sending: what it sends is read and dropped
  // for a short while, so that closing does not reset the connection before it has read
  // the answer.
  void drain_and_close() {
    beast::error_code ignored;
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      // Only plain TCP is half-closed: the FIN marks the end of the answer while reading goes on.
      lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
    }
    lowest().expires_after(kDrainTimeout);
    drained_ = 0;
    drain();
  }
  void drain() {
    // Each round drops what was read and reads up to 64 KiB more; the single kDrainTimeout
    // deadline set in drain_and_close covers every round.
    buffer_.consume(buffer_.size());
    stream_.async_read_some(buffer_.prepare(64 * 1024), [self = this->shared_from_this()](beast::error_code ec,
                                                                                            std::size_t n) {
      self->drained_ += n;
      if (ec || self->drained_ > kDrainLimit) return self->close_now();
      self->buffer_.commit(n);
      self->drain();
    });
  }

  void close_gracefully() {
    // Plain TCP sends a FIN and closes; TLS first sends its close_notify, bounded by 2 s, and
    // closes whatever the result.
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      beast::error_code ignored;
      lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
      close_now();
    } else {
      lowest().expires_after(std::chrono::seconds(2));
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) { self->close_now(); });
    }
  }

  void close_now() {
    beast::error_code ignored;
    // Cancelling timer_ ends a delayed response's wait; closing the socket fails every pending
    // operation, their handlers drop the last references, and the destructor runs.
    timer_.cancel();
    lowest().socket().close(ignored);
  }

  HttpServer::Transport& t_;
  Stream stream_;
  beast::flat_buffer buffer_;
  asio::steady_timer timer_;
  std::string peer_;
  std::string origin_;
  std::optional<bhttp::request_parser<bhttp::empty_body>> header_parser_;
  std::optional<bhttp::request_parser<bhttp::string_body>> body_parser_;
  std::shared_ptr<bhttp::response<bhttp::string_body>> response_;
  std::optional<Response> pending_;
  steady::time_point header_deadline_;
  steady::time_point body_deadline_;
  // Bytes counted toward body_window_bytes in the current window.
  std::size_t window_bytes_ = 0;
  std::size_t drained_ = 0;
  bool busy_ = false;
  bool closing_ = false;
  bool keep_alive_ = true;
  bool head_ = false;
  // Set by on_header: the handler runs on the I/O thread instead of the pool.
  bool inline_ = false;
};

}  // namespace

void HttpServer::Transport::accept() {
  // The new connection's socket goes on the next context in turn, while the acceptor stays on the
  // first.
  auto& context = *contexts[next_context++ % contexts.size()];
  acceptor->async_accept(context, [this](beast::error_code ec, tcp::socket socket) {
    on_accept(ec, std::move(socket));
  });
}

void HttpServer::Transport::start_session(tcp::socket socket) {
  beast::error_code ignored;
  // Without TCP_NODELAY, Nagle and delayed acknowledgements hold keep-alive answers for tens of ms.
  socket.set_option(tcp::no_delay(true), ignored);
  auto endpoint = socket.remote_endpoint(ignored);
  // The peer is an empty string when remote_endpoint fails, for instance when the client has
  // already left.
  std::string peer = ignored ? std::string() : endpoint.address().to_string();
  // The connection is started on its own I/O thread.
  auto executor = socket.get_executor();
  // The session is made on its socket's executor, so its constructor and start run on the thread
  // that runs all its handlers; add() comes before start() so stop() can see it.
  asio::post(executor, [this, socket = std::move(socket), peer = std::move(peer)]() mutable {
    if (tls) {
      auto s = std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
          *this, beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *tls), peer);
      add(s.get(), s);
      s->start();
    } else {
      auto s = std::make_shared<Session<beast::tcp_stream>>(*this, beast::tcp_stream(std::move(socket)), peer);
      add(s.get(), s);
      s->start();
    }
  });
}

void HttpServer::Transport::on_accept(beast::error_code ec, tcp::socket socket) {
  // Once stop() has closed the acceptor, the loop is not re-armed.
  if (stopping || !acceptor->is_open()) return;
  if (ec) {
    if (ec == asio::error::operation_aborted) return;
    // Out of descriptors, for instance: wait a little rather than spin.
    std::cerr << "norvane: accept: " << ec.message() << "\n";
    // Accept errors other than cancellation re-arm after 50 ms.
    retry_timer->expires_after(std::chrono::milliseconds(50));
    retry_timer->async_wait([this](beast::error_code e) {
      if (!e) accept();
    });
    return;
  }
  start_session(std::move(socket));
  // The connections that queued meanwhile are taken now, not one per turn of a busy
  // I/O loop: a burst of a thousand connections is accepted in milliseconds.
  for (int i = 0; i < kAcceptBurst; ++i) {
    // Synchronous accepts; bind() made the acceptor non-blocking, so an empty queue returns
    // would_block at once.
    tcp::socket next(*contexts[next_context++ % contexts.size()]);
    beast::error_code e;
    acceptor->accept(next, e);
    if (e) break;  // would_block: the queue is empty (other errors come back through async_accept)
    start_session(std::move(next));
  }
  accept();
}

// Returns the peer unless it is in trusted_proxies; then the last X-Forwarded-For entry, trimmed
// of spaces, if it parses as an IP address. Example: "x, y" gives "y"; an entry of only spaces, or
// one that does not parse, gives the peer.
std::string HttpServer::Transport::client_address(const std::string& peer, const Request& request) const {
  const auto& trusted = options.trusted_proxies;
  if (std::find(trusted.begin(), trusted.end(), peer) == trusted.end()) return peer;
  // Behind a trusted proxy: the address it saw, the last one of X-Forwarded-For.
  std::string forwarded = request.header("X-Forwarded-For");
  if (forwarded.empty()) return peer;
  auto comma = forwarded.rfind(',');
  std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
  auto first = last.find_first_not_of(' ');
  auto end = last.find_last_not_of(' ');
  if (first == std::string::npos) return peer;
  last = last.substr(first, end - first + 1);
  beast::error_code ec;
  asio::ip::make_address(last, ec);
  return ec ? peer : last;
}

// transport_ is built after options_ and services_, to which it holds references.
HttpServer::HttpServer(Services services, ServerOptions options)
    : services_(services), options_(std::move(options)), cors_(options_.cors_origins), site_(options_.client_dir),
      answers_(options_.answer_cache_bytes),
      transport_(std::make_unique<Transport>(*this, options_, services_.router)) {}

HttpServer::~HttpServer() {
  stop();
}

// Returns the bound port, so port 0 reports the one the system chose; it must run before run(),
// which arms the first accept.
int HttpServer::bind(const std::string& host, int port) {
  // Thousands of open connections need as many descriptors: raise the soft limit.
  rlimit limit{};
  // The soft descriptor limit is raised to the hard one; failures here are ignored.
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  auto& acceptor = *transport_->acceptor;
  beast::error_code ec;
  // make_address accepts only literals, so "localhost" is mapped to IPv4 loopback and any other
  // host name throws.
  auto address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, ec);
  if (ec) throw std::runtime_error("cannot listen on " + host + ": not an IP address");
  tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  // A wide accept queue: a school's machines reconnecting together do not wait for SYN retries.
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) acceptor.non_blocking(true, ec);  // for the bursts taken in on_accept
  if (ec) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
  return acceptor.local_endpoint().port();
}

// Arms the accept, starts one thread per extra context and runs the first context on the calling
// thread; returns once stop() has stopped every context and the threads are joined.
void HttpServer::run() {
  auto& t = *transport_;
  if (t.stopping) return;
  t.accept();
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < t.contexts.size(); ++i) threads.emplace_back([&t, i] { t.contexts[i]->run(); });
  t.running = true;
  t.contexts.front()->run();
  for (auto& thread : threads) thread.join();
  t.running = false;
}

bool HttpServer::running() const { return transport_->running; }

// Runs once: close the acceptor on its thread, ask every session to shut down on its own executor,
// wait up to 15 s for the registry to empty, stop the pool, release the guards, stop the contexts.
void HttpServer::stop() {
  auto& t = *transport_;
  if (t.stopped.exchange(true)) return;
  t.stopping = true;
  asio::post(*t.contexts.front(), [&t] {
    beast::error_code ignored;
    t.acceptor->close(ignored);
    t.retry_timer->cancel();
  });
  // Idle connections close now; those with a request in flight after its answer.
  std::vector<std::shared_ptr<SessionBase>> open;
  {
    std::lock_guard lock(t.sessions_mutex);
    for (auto& [raw, weak] : t.sessions)
      if (auto s = weak.lock()) open.push_back(std::move(s));
  }
  for (auto& s : open) asio::post(s->executor(), [s] { s->shutdown(); });
  // The local shared_ptrs are released before the wait, since while held they would keep sessions,
  // and so the registry, from emptying.
  open.clear();
  {
    std::unique_lock lock(t.sessions_mutex);
    // After 15 s the shutdown goes on even if sessions remain; they are destroyed with the
    // contexts.
    t.sessions_done.wait_for(lock, std::chrono::seconds(15), [&] { return t.sessions.empty(); });
  }
  // The pool stops only after the wait, so handlers of requests in flight can still post their
  // answers during it.
  t.pool.stop();
  for (auto& guard : t.guards) guard.reset();
  for (auto& context : t.contexts) context->stop();
}

}  // namespace norvane::http
