#pragma once
// Plays the app's main page for the listener: takes actions on a thread of
// its own (as the UI thread would), answers them by a script, and pushes
// states.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "control/page_link.h"

namespace tavrelin::control::testing {

class FakePage {
 public:
  struct Received {
    int id;
    std::string verb;
    nlohmann::json args;
  };
  // How the page answers one action: ok with the state, or a refusal; or
  // not at all.
  struct Answer {
    bool answer = true;
    bool ok = true;
    std::string refusal;
  };

  explicit FakePage(PageLink& link) : link_(link), worker_([this] { run(); }) {
    link_.set_page([this](int id, const std::string& verb, const std::string& args) {
      std::lock_guard<std::mutex> lock(mutex_);
      inbox_.push_back({id, verb, nlohmann::json::parse(args)});
      wake_.notify_all();
    });
  }
  ~FakePage() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      wake_.notify_all();
    }
    worker_.join();
    link_.set_page(nullptr);
  }

  void script(std::function<Answer(const Received&)> script) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_ = std::move(script);
  }

  // Pushes a state with the next revision and `extra` fields.
  nlohmann::json push(nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json state = std::move(extra);
    std::lock_guard<std::mutex> lock(mutex_);
    state["revision"] = ++revision_;
    link_.publish_state(state.dump());
    return state;
  }

  std::vector<Received> received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
  }

  // Waits until `count` actions have arrived.
  bool wait_for(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, limit, [&] { return done_.size() >= count; });
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !inbox_.empty(); });
      if (stop_) return;
      Received action = std::move(inbox_.front());
      inbox_.pop_front();
      const Answer answer = script_ ? script_(action) : Answer{};
      done_.push_back(action);
      arrived_.notify_all();
      if (!answer.answer) continue;
      nlohmann::json state{{"revision", ++revision_}, {"last", action.verb}, {"args", action.args}};
      lock.unlock();
      if (answer.ok) link_.reply(action.id, true, state.dump());
      else link_.reply(action.id, false, nlohmann::json(answer.refusal).dump());
      lock.lock();
    }
  }

  PageLink& link_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable arrived_;
  std::deque<Received> inbox_;
  std::vector<Received> done_;
  std::function<Answer(const Received&)> script_;
  int revision_ = 0;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace tavrelin::control::testing
