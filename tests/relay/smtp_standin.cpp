/*
 * Listens on loopback, speaks enough SMTP to take mail from a client, and keeps each accepted mail
 * for the test to inspect. One thread accepts connections and starts a thread per connection,
 * which runs serve until the client quits or the socket ends. The mail list, the open sockets and
 * the session threads share one mutex, and a condition variable wakes tests that wait for mail.
 * stop() ends the accepting thread first and the sessions after it, so no session can start behind
 * its back.
 */
#include "smtp_standin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace tavrelin::testing {

namespace {

// Collects 6 bits per character and emits a byte whenever 8 are there. "AGE=" has the digits 0, 6
// and 4: after G there are 12 bits and a zero byte goes out, after E there are 10 and 97, "a",
// follows. Padding and other foreign characters are skipped, and leftover bits are dropped.
std::string decode_base64(const std::string& text) {
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (unsigned char c : text) {
    int digit;
    if (c >= 'A' && c <= 'Z') digit = c - 'A';
    else if (c >= 'a' && c <= 'z') digit = c - 'a' + 26;
    else if (c >= '0' && c <= '9') digit = c - '0' + 52;
    else if (c == '+') digit = 62;
    else if (c == '/') digit = 63;
    else continue;
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xff);
    }
  }
  return out;
}

// The address between angle brackets of "MAIL FROM:<a@b>" and the like.
std::string bracketed(const std::string& line) {
  // The closing bracket is looked for only after the opening one. Both "<>" and a line without
  // brackets give an empty string.
  const auto open = line.find('<');
  const auto close = line.find('>', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) return {};
  return line.substr(open + 1, close - open - 1);
}

std::string upper(std::string text) {
  // The unsigned char matters because toupper is undefined for negative values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Turns the byte stream of a socket into lines. It does not own the socket; serve closes it.
class Lines {
 public:
  explicit Lines(int socket) : socket_(socket) {}
  // One line without its CRLF; false when the peer is gone.
  bool next(std::string& line) {
    while (true) {
      // One recv may bring half a line or several. From "A\r\nB" this returns "A" and keeps "B"
      // for the next call.
      const auto end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return true;
      }
      // A peer that sends more than 1 MiB without a line end is treated as gone, so the buffer
      // cannot grow without limit.
      if (buffer_.size() > 1024 * 1024) return false;
      char chunk[4096];
      const ssize_t n = ::recv(socket_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  bool send(const std::string& text) {
    const std::string wire = text + "\r\n";
    std::size_t sent = 0;
    while (sent < wire.size()) {
      // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a closed peer into
      // an error instead of a signal that would end the process.
      const ssize_t n = ::send(socket_, wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int socket_;
  std::string buffer_;
};

}  // namespace

// Port 0 lets the system choose. A throwing constructor runs no destructor, so the listener is
// closed by hand when binding fails.
SmtpStandIn::SmtpStandIn(std::uint16_t port, std::function<void(const ReceivedMail&)> on_mail)
    : on_mail_(std::move(on_mail)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) throw std::runtime_error("The SMTP stand-in could not open a socket.");
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0) {
    ::close(listener_);
    throw std::runtime_error("The SMTP stand-in could not listen.");
  }
  // Reads back the port actually bound, which differs from the argument when that was 0.
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] {
    while (!stopping_) {
      const int socket = ::accept(listener_, nullptr, nullptr);
      if (socket < 0) {
        if (stopping_) break;
        continue;
      }
      // The lock is held until the thread is stored. A session that ends at once therefore waits
      // for it before removing its socket, which is in the list by then.
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) {
        ::close(socket);
        break;
      }
      open_sockets_.push_back(socket);
      ++connections_;
      sessions_.emplace_back([this, socket] { serve(socket); });
    }
  });
}

SmtpStandIn::~SmtpStandIn() { stop(); }

void SmtpStandIn::stop() {
  // Only the first call does the work, so the destructor may follow an explicit stop(). It must
  // not be called from on_mail, which runs on a session thread that stop() would then join.
  if (stopping_.exchange(true)) return;
  ::shutdown(listener_, SHUT_RDWR);
  ::close(listener_);
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> sessions;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Shutting down wakes sessions blocked in recv but leaves the closing to serve. The threads
    // are joined after the lock is released, because serve needs it to finish.
    for (int socket : open_sockets_) ::shutdown(socket, SHUT_RDWR);
    sessions.swap(sessions_);
  }
  for (auto& session : sessions)
    if (session.joinable()) session.join();
}

std::vector<ReceivedMail> SmtpStandIn::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mails_;
}

// Counts the mails held so far, not just new ones, so it returns at once if enough have already
// come. False means the time ran out first.
bool SmtpStandIn::wait_for(std::size_t count, int limit_ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return arrived_.wait_for(lock, std::chrono::milliseconds(limit_ms), [&] { return mails_.size() >= count; });
}

void SmtpStandIn::serve(int socket) {
  Lines lines(socket);
  ReceivedMail mail;
  std::string auth;
  std::string line;
  lines.send("220 standin.localhost ESMTP ready");
  while (lines.next(line)) {
    // Without a space, find gives npos and the whole line is the command.
    const std::string command = upper(line.substr(0, line.find(' ')));
    if (command == "EHLO") {
      lines.send("250-standin.localhost");
      lines.send("250-8BITMIME");
      lines.send("250 AUTH PLAIN");
    } else if (command == "HELO") {
      lines.send("250 standin.localhost");
    } else if (command == "AUTH") {
      // "AUTH PLAIN <base64>", or the credentials on the next line.
      std::string encoded = line.size() > 11 ? line.substr(11) : std::string();
      // "AUTH PLAIN " is 11 characters long, so what follows is the credentials; if nothing does,
      // they are asked for.
      if (encoded.empty()) {
        lines.send("334 ");
        if (!lines.next(encoded)) break;
      }
      auth = decode_base64(encoded);
      lines.send("235 2.7.0 Authentication successful");
    } else if (command == "MAIL") {
      // A fresh mail keeps recipients of an earlier one out. The credentials belong to the
      // connection and are copied into each mail.
      mail = ReceivedMail{};
      mail.from = bracketed(line);
      mail.auth = auth;
      lines.send("250 2.1.0 OK");
    } else if (command == "RCPT") {
      mail.to.push_back(bracketed(line));
      lines.send("250 2.1.5 OK");
    } else if (command == "DATA") {
      lines.send("354 End data with <CR><LF>.<CR><LF>");
      std::string data;
      bool ended = false;
      while (lines.next(line)) {
        if (line == ".") {
          ended = true;
          break;
        }
        // A sender doubles a leading dot so that the line is not taken for the end; "..x" becomes
        // ".x" again here.
        data += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\r\n";
      }
      // The connection broke before the closing dot, so the partial mail is dropped.
      if (!ended) break;
      if (refuse_) {
        lines.send("554 5.7.1 Message refused");
        continue;
      }
      mail.data = std::move(data);
      // Called without the lock, so the callback may use received(), which does not hold this mail
      // yet.
      if (on_mail_) on_mail_(mail);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        mails_.push_back(mail);
      }
      arrived_.notify_all();
      // Sent after the mail is stored, so a client that has seen this reply can count on finding
      // it in received().
      lines.send("250 2.0.0 Accepted");
    } else if (command == "RSET") {
      mail = ReceivedMail{};
      lines.send("250 OK");
    } else if (command == "NOOP") {
      lines.send("250 OK");
    } else if (command == "QUIT") {
      lines.send("221 Bye");
      break;
    } else {
      lines.send("502 5.5.2 Command not recognised");
    }
  }
  // Removing and closing happen under one lock. Otherwise stop() could shut down a descriptor
  // number that the system had already given to something else.
  std::lock_guard<std::mutex> lock(mutex_);
  open_sockets_.erase(std::remove(open_sockets_.begin(), open_sockets_.end(), socket), open_sockets_.end());
  ::close(socket);
}

}  // namespace tavrelin::testing
