/*
 * Brings one relay up and takes it down again. The constructor opens the listener, settles the
 * origin used for links, wires the account and mail calls into the router, starts serving and last
 * launches the sweep thread. The router and that thread share one room directory. stop() ends the
 * thread first and the server second, and the destructor goes through it too.
 */
#include "relay_service.h"

#include <boost/asio/ssl.hpp>

#include <iostream>
#include <stdexcept>

#include "server_tls.h"

namespace tavrelin::relay {

namespace collab = tavrelin::collaboration;

RelayService::RelayService(const RelayConfig& config, std::shared_ptr<const collab::Clock> clock, CreationCheck check,
                           std::chrono::milliseconds sweep_every)
    : rooms_(std::make_shared<RoomDirectory>(std::move(clock), config.rooms)) {
  collab::ListenOptions options;
  options.address = config.listen_address;
  options.port = config.port;
  options.io_threads = config.io_threads;
  options.blocking_threads = config.account_threads;
  if (!config.certificate.empty()) {
    options.tls = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_server);
    try {
      services::configure_server_tls(*options.tls, config.certificate, config.private_key);
    } catch (const std::exception&) {
      throw std::runtime_error("The relay could not load its certificate or private key.");
    }
  }
  // A failed listen comes back as the string alternative of the variant, and is turned into an
  // exception here.
  auto listening = collab::RoomServer::listen(config.rooms.limits, options);
  if (std::holds_alternative<std::string>(listening))
    throw std::runtime_error("The relay could not listen on " + config.listen_address + ":" +
                             std::to_string(config.port) + ".");
  server_ = std::move(std::get<std::unique_ptr<collab::RoomServer>>(listening));
  if (!check) {
    // The account settings are copied into the callback because config is only a reference and
    // requests arrive after the constructor has returned.
    check = [accounts = config.accounts](const std::string& bearer, const std::string& organisation) {
      return check_with_account_service(accounts, bearer, organisation);
    };
  }
  std::string public_url = config.public_url;
  if (public_url.empty()) {
    const bool v6 = config.listen_address.find(':') != std::string::npos;
    public_url = std::string(options.tls ? "https://" : "http://") + (v6 ? "[" + config.listen_address + "]" : config.listen_address) +
                 ":" + std::to_string(server_->port());
  }
  public_url_ = public_url;
  auto invitations = std::make_shared<InvitationDesk>(
      config.invitations,
      [accounts = config.accounts](const std::string& bearer, const std::string& path, const std::string* body) {
        return call_account_service(accounts, bearer, path, body);
      },
      [smtp = config.invitations.smtp](const std::string& to, const std::string& message) {
        return send_mail(smtp, to, message);
      });
  server_->start(std::make_shared<RelayRouter>(rooms_, SiteSettings{public_url, config.allowed_origins}, std::move(check),
                                               std::move(invitations)));
  // wait_for answers false on a timeout with stopping_ still unset, so each full interval leads to
  // one sweep. The mutex is released during the sweep so that stop() need not wait for it to set
  // the flag.
  sweeper_ = std::thread([this, sweep_every] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, sweep_every, [this] { return stopping_; })) {
      lock.unlock();
      if (const std::size_t ended = rooms_->sweep(); ended > 0)
        std::cerr << "tavrelin-relay: " << ended << " room(s) reached the end of their lifetime\n";
      lock.lock();
    }
  });
}

RelayService::~RelayService() { stop(); }

std::uint16_t RelayService::port() const { return server_->port(); }

void RelayService::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined after mutex_ is released, since the thread must take it again to see stopping_ and
  // leave its loop.
  if (sweeper_.joinable()) sweeper_.join();
  server_->shutdown();
}

}  // namespace tavrelin::relay
