#pragma once
// The threads that run asynchronous native commands (Save As windows,
// network waits), so the UI thread never blocks on them.

#include <QThreadPool>

#include "commands/dispatcher.h"

namespace tavrelin::host {

class BackgroundPool {
 public:
  BackgroundPool();
  ~BackgroundPool();
  BackgroundRunner runner();
  void waitForDone();

 private:
  QThreadPool pool_;
};

}  // namespace tavrelin::host
