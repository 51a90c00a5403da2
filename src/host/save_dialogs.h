#pragma once
// The system Save As window for the core's Save-As commands. `ask` is called
// on a background thread: it opens the window on the UI thread (window-modal,
// never blocking the event loop) and waits for the answer.

#include <QObject>
#include <atomic>
#include <functional>

#include "files/save_as.h"

class QWidget;

namespace tavrelin::host {

class SaveDialogs : public QObject {
  Q_OBJECT
 public:
  // `parentWindow` picks the window the Save As window belongs to.
  SaveDialogs(std::function<QWidget*()> parentWindow, QObject* parent);

  files::SaveLocation ask(const files::SaveDialogRequest& request);
  // From now on every pending and later question is answered "no answer".
  void shutDown();

 private:
  std::function<QWidget*()> parentWindow_;
  std::atomic<bool> closing_{false};
};

}  // namespace tavrelin::host
