#include "background_pool.h"

namespace tavrelin::host {

BackgroundPool::BackgroundPool() {
  // Several Save As windows may wait at once; they must not starve the
  // collaboration and network commands.
  pool_.setMaxThreadCount(32);
  pool_.setExpiryTimeout(30'000);
}

BackgroundPool::~BackgroundPool() { pool_.waitForDone(); }

BackgroundRunner BackgroundPool::runner() {
  return [this](std::function<void()> work) { pool_.start(std::move(work)); };
}

void BackgroundPool::waitForDone() { pool_.waitForDone(); }

}  // namespace tavrelin::host
