/*
 * Carries calls from a page to the router and brings each outcome back as a signal with the same
 * call id. Replies may arrive on a pool thread or after the window has closed, so they are moved
 * to the bridge's own thread before the bridge is touched.
 */
#include "bridge.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include "command_router.h"
#include "control/http_routes.h"
#include "control/page_link.h"

namespace tavrelin::host {

Bridge::Bridge(QString windowLabel, const CommandRouter& router, QObject* parent, control::PageLink* control)
    : QObject(parent), label_(std::move(windowLabel)), router_(router), control_(control) {}

void Bridge::controlReply(int requestId, bool ok, const QString& resultJson) {
  if (control_) control_->reply(requestId, ok, resultJson.toStdString());
}

void Bridge::controlState(const QString& stateJson) {
  if (control_) control_->publish_state(stateJson.toStdString());
}

QString Bridge::controlLink() const {
  if (!control_) return QStringLiteral("null");
  const auto access = control_->page_access();
  // Port 0 means that nothing is listening, so the page gets no address to connect to.
  if (access.port == 0) return QStringLiteral("null");
  const Json link{{"url", "ws://127.0.0.1:" + std::to_string(access.port) + std::string(control::kPagePath)},
                  {"key", access.key},
                  {"revision", access.revision}};
  return QString::fromStdString(link.dump());
}

void Bridge::invoke(int callId, const QString& name, const QString& argsJson) {
  // Unparsable arguments reach the command as null; every command checks
  // what it was given and answers its own sentence.
  Json args = Json::parse(argsJson.toStdString(), nullptr, false);
  if (args.is_discarded()) args = nullptr;

  // Becomes null when the bridge is destroyed, which a raw pointer held by a slow command would
  // not.
  QPointer<Bridge> self(this);
  auto deliver = [self, callId](const CommandOutcome& outcome) {
    if (!self) return;  // the window closed while the command ran
    emit self->reply(callId, outcome.ok, QString::fromStdString(replyText(outcome)));
  };
  // Read now, because the bridge may be gone by the time the reply arrives.
  QThread* uiThread = thread();
  router_.route(label_.toStdString(), name.toStdString(), args, [deliver, uiThread](CommandOutcome outcome) {
    if (QThread::currentThread() == uiThread) {
      deliver(outcome);
      return;
    }
    // Posted to the application object, which outlives the window; the check for a closed window
    // then runs on the UI thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [deliver, outcome = std::move(outcome)] { deliver(outcome); },
        Qt::QueuedConnection);
  });
}

}  // namespace tavrelin::host
