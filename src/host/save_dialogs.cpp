/*
 * Carries a Save As question from a waiting thread to the UI thread and the answer back. The
 * asking side posts the dialog's creation to the application object and then blocks on a future;
 * the dialog's finished handler fulfils the matching promise. Both sides share one
 * reference-counted answer object, whose destructor answers if no handler did. The question must
 * not be asked on the UI thread: the posted work could not run while that thread waits.
 */
#include "save_dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QUrl>
#include <future>
#include <memory>

namespace tavrelin::host {

namespace {

using files::SaveLocation;

// One question's answer. Whoever drops the last reference without answering
// (a window destroyed, an event never delivered) answers "no answer", so the
// waiting thread is always released.
class PendingAnswer {
 public:
  std::future<SaveLocation> future() { return promise_.get_future(); }
  void set(SaveLocation answer) {
    // The exchange lets just the first answer through. A second set_value on the promise would
    // throw, and the destructor calls set again even after a normal answer.
    if (!answered_.exchange(true)) promise_.set_value(std::move(answer));
  }
  ~PendingAnswer() { set(SaveLocation{SaveLocation::Kind::NoAnswer, {}}); }

 private:
  std::promise<SaveLocation> promise_;
  std::atomic<bool> answered_{false};
};

}  // namespace

SaveDialogs::SaveDialogs(std::function<QWidget*()> parentWindow, QObject* parent)
    : QObject(parent), parentWindow_(std::move(parentWindow)) {}

void SaveDialogs::shutDown() { closing_ = true; }

SaveLocation SaveDialogs::ask(const files::SaveDialogRequest& request) {
  if (closing_) return {SaveLocation::Kind::NoAnswer, {}};
  auto pending = std::make_shared<PendingAnswer>();
  auto answer = pending->future();

  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, pending, request]() mutable {
        // Tested again because shutDown may have run between the post and this call.
        if (closing_) return;  // `pending` is dropped: no answer
        auto* dialog = new QFileDialog(parentWindow_ ? parentWindow_() : nullptr);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilter(QStringLiteral("%1 (*.%2)").arg(QString::fromStdString(request.filterLabel),
                                                             QString::fromStdString(request.extension)));
        dialog->setDefaultSuffix(QString::fromStdString(request.extension));
        dialog->selectFile(QString::fromStdString(request.proposedFileName));
        dialog->setWindowModality(Qt::WindowModal);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, pending](int result) mutable {
          if (result != QDialog::Accepted) {
            pending->set({SaveLocation::Kind::Cancelled, {}});
          } else {
            const QList<QUrl> urls = dialog->selectedUrls();
            // The empty test comes first, as first() needs a non-empty list.
            if (urls.isEmpty()) pending->set({SaveLocation::Kind::NoAnswer, {}});
            else if (!urls.first().isLocalFile()) pending->set({SaveLocation::Kind::NotLocal, {}});
            else pending->set({SaveLocation::Kind::LocalFile, QFile::encodeName(urls.first().toLocalFile()).toStdString()});
          }
          pending.reset();
        });
        dialog->open();
      },
      Qt::QueuedConnection);
  // If this thread kept its reference, the destructor could not supply the fallback answer and get
  // would wait for good.
  pending.reset();  // from here only the UI side holds the question
  return answer.get();
}

}  // namespace tavrelin::host
