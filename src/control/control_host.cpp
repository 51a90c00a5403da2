/*
 * Turns saved settings into a running or stopped ControlListener and lets the command dispatcher
 * change them. start() loads the settings and hands on the key; change() and regenerate_key() edit
 * a copy and adopt it only once any needed save has worked. start() and change() end in
 * apply_locked(), which makes the listener fit settings_. One mutex guards settings_, listener_
 * and error_, and the methods ending in _locked expect it to be held. After shutdown() no listener
 * is started again.
 */
#include "control_host.h"

namespace tavrelin::control {

namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kEveryAddress = "0.0.0.0";

}  // namespace

// link_ and key_ are built from options_, not from the parameter, which has been moved from by
// then; this needs options_ to stay declared before them in the class.
ControlHost::ControlHost(ControlHostOptions options)
    : options_(std::move(options)),
      link_(std::make_shared<PageLink>(options_.limits.max_pending_actions, options_.limits.push_backlog)),
      key_(std::make_shared<AccessKey>()) {}

ControlHost::~ControlHost() { shutdown(); }

void ControlHost::start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (shut_down_) return;
  if (options_.settings_file) settings_ = load_settings(*options_.settings_file);
  // The listener shares this key object, so the key is in place before apply_locked() can let a
  // first request in.
  key_->set(settings_.key);
  apply_locked(false);
}

void ControlHost::shutdown() {
  std::unique_ptr<ControlListener> listener;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shut_down_ = true;
    // Taken out under the lock but stopped outside it: the stop can wait on open sockets, and
    // meanwhile other methods can lock and see that nothing is listening.
    listener = std::move(listener_);
  }
  if (listener) listener->shutdown();
  link_->set_listening(0);
}

void ControlHost::apply_locked(bool force_restart) {
  // Compares the configured port, not the one really bound, so a bind_port_override does not look
  // like a change and cause a restart on each call.
  const bool same_binding = listener_ && bound_port_ == settings_.port && bound_network_ == settings_.allowNetwork;
  if (!settings_.enabled || shut_down_) {
    listener_.reset();
    error_.reset();
    link_->set_listening(0);
    return;
  }
  if (same_binding && !force_restart) return;
  listener_.reset();  // the old port is free before the new one is taken
  error_.reset();
  ListenerOptions listen;
  listen.address = settings_.allowNetwork ? kEveryAddress : kLoopback;
  listen.port = options_.bind_port_override.value_or(settings_.port);
  listen.limits = options_.limits;
  listen.log = options_.log;
  auto started = ControlListener::listen(listen, link_, key_);
  if (auto* problem = std::get_if<std::string>(&started)) {
    error_ = *problem;
    if (options_.log) options_.log("Remote control: " + *problem);
    link_->set_listening(0);
    return;
  }
  listener_ = std::get<std::unique_ptr<ControlListener>>(std::move(started));
  link_->set_listening(listener_->port());
  bound_port_ = settings_.port;
  bound_network_ = settings_.allowNetwork;
  // A failed OSC bind is reported although HTTP serves, so describe() can show listening true
  // together with an error.
  if (const std::string osc = listener_->osc_problem(); !osc.empty()) error_ = osc;
}

Json ControlHost::describe() {
  std::lock_guard<std::mutex> lock(mutex_);
  return describe_locked();
}

Json ControlHost::describe_locked() {
  Json addresses = Json::array();
  if (listener_) {
    // The port really bound, which can differ from answer["port"] when an override is in use.
    const std::string port = std::to_string(listener_->port());
    addresses.push_back(std::string("http://") + kLoopback + ":" + port);
    if (settings_.allowNetwork && options_.network_address) {
      const std::string network = options_.network_address();
      if (!network.empty() && network != kLoopback) addresses.push_back("http://" + network + ":" + port);
    }
  }
  Json answer;
  answer["enabled"] = settings_.enabled;
  answer["port"] = settings_.port;
  answer["allowNetwork"] = settings_.allowNetwork;
  answer["key"] = settings_.key;
  answer["listening"] = listener_ != nullptr;
  answer["error"] = error_ ? Json(*error_) : Json(nullptr);
  answer["addresses"] = std::move(addresses);
  return answer;
}

CommandOutcome ControlHost::change(const Json& args) {
  if (!args.is_object()) return CommandOutcome::failure(kSettingsNotValid);
  std::lock_guard<std::mutex> lock(mutex_);
  // Edits go to a copy, so a bad value in a later field leaves the earlier ones unapplied too.
  ControlSettings wanted = settings_;
  if (const auto found = args.find("enabled"); found != args.end()) {
    if (!found->is_boolean()) return CommandOutcome::failure(kSettingsNotValid);
    wanted.enabled = *found;
  }
  if (const auto found = args.find("port"); found != args.end()) {
    if (!found->is_number_integer()) return CommandOutcome::failure(kPortNotValid);
    const auto port = found->get<std::int64_t>();
    // Checked in 64 bits before narrowing: cast first, 70000 would become 4464 and pass.
    if (port < kLowestPort || port > kHighestPort) return CommandOutcome::failure(kPortNotValid);
    wanted.port = static_cast<std::uint16_t>(port);
  }
  if (const auto found = args.find("allowNetwork"); found != args.end()) {
    if (!found->is_boolean()) return CommandOutcome::failure(kSettingsNotValid);
    wanted.allowNetwork = *found;
  }
  // The key is made the first time the listener is switched on.
  if (wanted.enabled && wanted.key.empty()) wanted.key = generate_key();
  // Unchanged settings are not written, so switching on again to retry a busy port needs no save.
  if (!(wanted == settings_)) {
    if (!options_.settings_file || !save_settings(*options_.settings_file, wanted))
      return CommandOutcome::failure(kSettingsNotSaved);
  }
  const bool key_changed = wanted.key != settings_.key;
  settings_ = wanted;
  if (key_changed) key_->set(settings_.key);
  // Switching on again retries a port that was busy before.
  apply_locked(settings_.enabled && !listener_);
  return CommandOutcome::success(describe_locked());
}

CommandOutcome ControlHost::regenerate_key() {
  std::lock_guard<std::mutex> lock(mutex_);
  ControlSettings wanted = settings_;
  wanted.key = generate_key();
  // A key that could not be saved would come back as the old one at the
  // next start: nothing changes unless it is saved.
  if (!options_.settings_file || !save_settings(*options_.settings_file, wanted))
    return CommandOutcome::failure(kSettingsNotSaved);
  settings_ = wanted;
  key_->set(settings_.key);
  // A socket's key is checked only when it opens, so those let in with the old one have to be
  // closed; plain HTTP requests are checked one by one.
  if (listener_) listener_->close_sockets();
  return CommandOutcome::success(describe_locked());
}

std::uint16_t ControlHost::listening_port() {
  std::lock_guard<std::mutex> lock(mutex_);
  return listener_ ? listener_->port() : 0;
}

ControlListener::Counters ControlHost::counters() {
  std::lock_guard<std::mutex> lock(mutex_);
  return listener_ ? listener_->counters() : ControlListener::Counters{};
}

void registerControlCommands(CommandDispatcher& dispatcher, ControlHost& host) {
  dispatcher.addSync("get_control_settings", [&host](const Json&) { return CommandOutcome::success(host.describe()); });
  // These may restart the listener, which waits briefly for open sockets
  // to close: off the UI thread.
  dispatcher.addAsync("set_control_settings", [&host](const Json& args) { return host.change(args); });
  dispatcher.addAsync("regenerate_control_key", [&host](const Json&) { return host.regenerate_key(); });
}

}  // namespace tavrelin::control
