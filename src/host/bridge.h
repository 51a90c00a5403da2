#pragma once
// The object each page reaches through QWebChannel as `tavrelinBridge`
// (see web/platform/native.ts for the page's side):
//   windowLabel                        this window's label
//   invoke(callId, name, argsJson)     start a call
//   reply(callId, ok, resultJson)      the JSON result, or the JSON string of
//                                      the error sentence
// and, on the main window's bridge only, the remote control's side:
//   controlRequest(requestId, verb, argsJson)   signal: a controller's action
//   controlReply(requestId, ok, resultJson)     the state after it, or the JSON
//                                               string of the refusal sentence
//   controlState(stateJson)                     the state after every change
//   controlLink()                               where the page publishes its
//                                               state directly: JSON
//                                               {url, key, revision}, or null
//                                               while remote control is off
//   controlLinkChanged(linkJson)                signal: the same, when the
//                                               listener starts or stops
// Other windows' calls to the control slots are ignored, and their
// controlLink() is null.

#include <QObject>
#include <QString>

namespace tavrelin::control {
class PageLink;
}

namespace tavrelin::host {

class CommandRouter;

class Bridge : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString windowLabel READ windowLabel CONSTANT)

 public:
  // `control` is given to the main window's bridge alone.
  Bridge(QString windowLabel, const CommandRouter& router, QObject* parent, control::PageLink* control = nullptr);
  QString windowLabel() const { return label_; }

 public slots:
  void invoke(int callId, const QString& name, const QString& argsJson);
  void controlReply(int requestId, bool ok, const QString& resultJson);
  void controlState(const QString& stateJson);
  QString controlLink() const;

 signals:
  void reply(int callId, bool ok, const QString& resultJson);
  void controlRequest(int requestId, const QString& verb, const QString& argsJson);
  void controlLinkChanged(const QString& linkJson);

 private:
  QString label_;
  const CommandRouter& router_;
  control::PageLink* control_;
};

}  // namespace tavrelin::host
