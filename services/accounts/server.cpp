/*
 * Accepts TLS connections and runs each one as a chain of asynchronous steps: handshake, read,
 * answer, then the next read or a close. The pending handler holds a shared_ptr to its Connection,
 * which therefore disappears once no step is left. Requests are copied into plain Request values
 * for AccountService::handle. The constructor binds the port, start launches the accept loop and
 * the workers, and stop joins them.
 */
#include "server.h"

#include <utility>  // Boost 1.74 asio needs std::exchange declared first

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server_tls.h"

namespace tavrelin::accounts {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// This is 4,194,304 bytes; a longer body is answered with status 413 by reject.
constexpr std::size_t kBodyLimit = 4 * 1024 * 1024;
// The time starts afresh for the handshake, a read and a write, so a kept-alive connection that
// stays idle is dropped after 30 seconds too.
constexpr auto kRequestTime = std::chrono::seconds(30);

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, ssl::context& ctx, AccountService& service)
      : stream_(std::move(socket), ctx), service_(service) {
    beast::error_code ec;
    // The form with an error code does not throw when the peer has already gone; address_ then
    // stays empty.
    const auto endpoint = beast::get_lowest_layer(stream_).socket().remote_endpoint(ec);
    if (!ec) address_ = endpoint.address().to_string();
  }

  void start() {
    beast::get_lowest_layer(stream_).expires_after(kRequestTime);
    stream_.async_handshake(ssl::stream_base::server,
                            [self = shared_from_this()](beast::error_code ec) {
                              if (!ec) self->read();
                            });
  }

 private:
  void read() {
    // A parser handles a single message, so each request gets a new one. buffer_ is kept, because
    // it may already hold the first bytes of the next request.
    parser_.emplace();
    parser_->body_limit(kBodyLimit);
    parser_->header_limit(16 * 1024);
    // A client that sends its request too slowly is cut off.
    beast::get_lowest_layer(stream_).expires_after(kRequestTime);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        if (ec == http::error::body_limit) self->reject(http::status::payload_too_large);
        return;
      }
      self->answer();
    });
  }

  void reject(http::status status) {
    auto res = std::make_shared<http::response<http::string_body>>(status, 11);
    res->set(http::field::content_type, "application/json; charset=utf-8");
    res->body() = R"({"message":"The request is too large."})";
    // The rest of the oversized body is still unread, so this connection cannot carry another
    // request.
    res->keep_alive(false);
    res->prepare_payload();
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code, std::size_t) { self->close(); });
  }

  void answer() {
    const auto& req = parser_->get();
    Request request;
    request.method = std::string(req.method_string());
    request.target = std::string(req.target());
    for (const auto& field : req) {
      std::string name(field.name_string());
      // The service looks headers up by lower-case name. The cast keeps tolower defined for bytes
      // above 127. When a header is repeated, the last value stays.
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      request.headers[name] = std::string(field.value());
    }
    request.body = req.body();
    request.remoteAddress = address_;
    // This call blocks the worker until hashing and database work are done, so the number of
    // threads bounds how many requests are handled at once.
    const Response response = service_.handle(request);

    auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(response.status),
                                                                    req.version());
    res->set(http::field::server, "tavrelin-accounts");
    for (const auto& [name, value] : response.headers) res->set(name, value);
    res->body() = response.body;
    res->keep_alive(req.keep_alive());
    res->prepare_payload();
    const bool keep = res->keep_alive();
    beast::get_lowest_layer(stream_).expires_after(kRequestTime);
    // async_write only refers to the message, so the handler owns it until the write has ended.
    http::async_write(stream_, *res, [self = shared_from_this(), res, keep](beast::error_code ec, std::size_t) {
      if (ec) return;
      if (keep) {
        self->read();
      } else {
        self->close();
      }
    });
  }

  void close() {
    // The peer gets 5 seconds to answer the TLS shutdown before the socket is given up.
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(5));
    stream_.async_shutdown([self = shared_from_this()](beast::error_code) {});
  }

  beast::ssl_stream<beast::tcp_stream> stream_;
  AccountService& service_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string address_;
};

}  // namespace

struct HttpsServer::Impl {
  asio::io_context ioc;
  ssl::context ctx{ssl::context::tls_server};
  tcp::acceptor acceptor{ioc};
  AccountService& service;
  int threadCount;
  std::vector<std::thread> threads;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;

  Impl(AccountService& s, int n) : service(s), threadCount(n) {}

  void accept() {
    // Each socket gets its own strand: handlers of one connection do not overlap although several
    // threads run the context, so the fields of Connection need no lock.
    acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
      if (!ec) std::make_shared<Connection>(std::move(socket), ctx, service)->start();
      // An accept that failed for another reason only loses that connection; the loop goes on.
      accept();
    });
  }
};

HttpsServer::HttpsServer(AccountService& service, const TlsFiles& tls, const std::string& address,
                         std::uint16_t port, int threads)
    : impl_(std::make_unique<Impl>(service, std::max(1, threads))) {
  try {
    services::configure_server_tls(impl_->ctx, tls.certificateChain, tls.privateKey);
  } catch (const std::exception&) {
    throw std::runtime_error("The account service could not load its certificate or private key.");
  }
  try {
    const tcp::endpoint endpoint(asio::ip::make_address(address), port);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen(asio::socket_base::max_listen_connections);
  } catch (const std::exception&) {
    throw std::runtime_error("The account service could not listen on " + address + ":" + std::to_string(port) + ".");
  }
}

HttpsServer::~HttpsServer() { stop(); }

// The socket itself is asked, so the real port is known after binding to port 0.
std::uint16_t HttpsServer::port() const { return impl_->acceptor.local_endpoint().port(); }

void HttpsServer::start() {
  // Without this guard, run() would return in the workers whenever no work is pending.
  impl_->guard.emplace(impl_->ioc.get_executor());
  impl_->accept();
  for (int i = 0; i < impl_->threadCount; ++i) impl_->threads.emplace_back([this] { impl_->ioc.run(); });
}

void HttpsServer::stop() {
  if (!impl_) return;
  asio::post(impl_->ioc, [this] {
    beast::error_code ec;
    impl_->acceptor.close(ec);
  });
  impl_->guard.reset();
  impl_->ioc.stop();
  for (auto& t : impl_->threads) {
    if (t.joinable()) t.join();
  }
  // With the list empty, a second call has nothing to join, so the destructor may follow an
  // explicit stop.
  impl_->threads.clear();
}

void HttpsServer::wait() {
  for (auto& t : impl_->threads) {
    if (t.joinable()) t.join();
  }
}

}  // namespace tavrelin::accounts
