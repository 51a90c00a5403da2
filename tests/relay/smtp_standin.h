#pragma once
// A small SMTP server on loopback for tests: it accepts every message (or
// refuses every one when told to) and keeps what it received. The tests of
// the relay use it in process; the browser and real-app tests start the
// smtp_standin program, which writes each message to a folder as JSON.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavrelin::testing {

struct ReceivedMail {
  std::string from;                  // MAIL FROM address
  std::vector<std::string> to;       // RCPT TO addresses
  std::string auth;                  // the AUTH PLAIN credentials, decoded ("\0user\0password"); empty without
  std::string data;                  // the message as sent, dot-stuffing undone, CRLF line ends
};

class SmtpStandIn {
 public:
  // Listens on 127.0.0.1 (port 0: any free port). `on_mail` is called for
  // every accepted message, on the connection's thread.
  explicit SmtpStandIn(std::uint16_t port = 0, std::function<void(const ReceivedMail&)> on_mail = {});
  ~SmtpStandIn();
  SmtpStandIn(const SmtpStandIn&) = delete;
  SmtpStandIn& operator=(const SmtpStandIn&) = delete;

  std::uint16_t port() const { return port_; }
  // Answers 554 to every message from now on (a mail server refusing).
  void refuse_messages(bool refuse) { refuse_ = refuse; }
  std::vector<ReceivedMail> received() const;
  // Connections accepted so far.
  std::size_t connections() const { return connections_; }
  // Waits until at least `count` messages are in; false after `limit_ms`.
  bool wait_for(std::size_t count, int limit_ms) const;
  void stop();

 private:
  void serve(int socket);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> refuse_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> connections_{0};
  std::function<void(const ReceivedMail&)> on_mail_;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<ReceivedMail> mails_;
  std::vector<int> open_sockets_;
  std::thread acceptor_;
  std::vector<std::thread> sessions_;
};

}  // namespace tavrelin::testing
