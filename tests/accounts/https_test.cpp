// The real listener: TLS with a certificate from a test authority, checked
// by a client that trusts only that authority.

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "server.h"
#include "service_fixture.h"

namespace tavrelin::accounts::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;

// The script runs once, on the first call, and later calls reuse the folder. It lies inside the
// scratch folder, so the suite's teardown removes it too. The check is an EXPECT because an ASSERT
// cannot be used in a function that returns a value.
std::filesystem::path testAuthority() {
  static const std::filesystem::path dir = [] {
    const auto d = scratchFolder() / "ca";
    const std::string command = std::string(TAVRELIN_ACCOUNTS_TEST_SCRIPTS) + "/make_test_ca.sh '" + d.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return d;
  }();
  return dir;
}

// `error` is empty after a completed exchange; `status` stays 0 when no response was read.
struct Reply {
  int status = 0;
  std::string body;
  std::string error;
};

Reply send(std::uint16_t port, const std::string& host, http::verb verb, const std::string& target, const std::string& body) {
  asio::io_context ioc;
  ssl::context ctx(ssl::context::tls_client);
  ctx.load_verify_file((testAuthority() / "ca.pem").string());
  // Without this a client context accepts any certificate, and the loaded authority would have no
  // effect.
  ctx.set_verify_mode(ssl::verify_peer);
  beast::ssl_stream<beast::tcp_stream> stream(ioc, ctx);
  SSL_set_tlsext_host_name(stream.native_handle(), host.c_str());
  // Chain verification alone does not compare names, so this callback adds that check. It has to
  // be set before the handshake, which is where it runs.
  stream.set_verify_callback(ssl::host_name_verification(host));
  Reply reply;
  try {
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(10));
    beast::get_lowest_layer(stream).connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    stream.handshake(ssl::stream_base::client);
    http::request<http::string_body> req(verb, target, 11);
    req.set(http::field::host, host);
    req.set("apikey", kPublicKey);
    req.set(http::field::content_type, "application/json");
    req.body() = body;
    // Sets Content-Length from the body, so it must follow the body assignment and precede the
    // write.
    req.prepare_payload();
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    reply.status = res.result_int();
    reply.body = res.body();
  } catch (const std::exception& e) {
    // Failures become text, so a test can expect a refused handshake without catching anything
    // itself.
    reply.error = e.what();
  }
  return reply;
}

TEST(AccountServiceOverHttps, SignsUpThroughAVerifiedTlsConnection) {
  const auto dir = testAuthority();
  const auto dbFile = scratchFolder() / "https.db";
  std::shared_ptr<Database> db = openSqlite(dbFile.string());
  db->migrate();
  ServiceSettings settings;
  settings.publicKey = kPublicKey;
  settings.passwordCost = minimumPasswordCost();
  AccountService service(db, settings, {});
  // Port 0 lets the system choose a free port, so parallel runs do not collide; the requests below
  // ask the server for the actual number.
  HttpsServer server(service, {(dir / "server.pem").string(), (dir / "server-key.pem").string()}, "127.0.0.1", 0, 2);
  server.start();

  const Reply signUp = send(server.port(), "localhost", http::verb::post, "/auth/v1/signup",
                            R"({"email":"tls@example.org","password":"long enough","data":{}})");
  // An ASSERT, because parsing the empty body of a failed exchange below would throw and hide the
  // real error.
  ASSERT_EQ(signUp.error, "");
  EXPECT_EQ(signUp.status, 200);
  EXPECT_EQ(nlohmann::json::parse(signUp.body)["user"]["email"], "tls@example.org");

  // A name the certificate does not carry fails the check: nothing is sent.
  const Reply wrongName = send(server.port(), "accounts.example.org", http::verb::get, "/auth/v1/user", "");
  EXPECT_NE(wrongName.error, "");
  // The handshake throws before the request is written, so the status keeps its initial 0.
  EXPECT_EQ(wrongName.status, 0);
  server.stop();
}

TEST(AccountServiceOverHttps, RefusesToStartWithoutItsCertificate) {
  std::shared_ptr<Database> db = openSqlite((scratchFolder() / "nocert.db").string());
  ServiceSettings settings;
  settings.publicKey = kPublicKey;
  settings.passwordCost = minimumPasswordCost();
  AccountService service(db, settings, {});
  // `start` is not called: the constructor itself must report the unreadable certificate.
  EXPECT_THROW(HttpsServer(service, {"/nonexistent/cert.pem", "/nonexistent/key.pem"}, "127.0.0.1", 0), std::runtime_error);
}

}  // namespace
}  // namespace tavrelin::accounts::testing
