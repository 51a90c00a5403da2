#pragma once
// The object each page reaches through QWebChannel as `tavrelinBridge`
// (see web/platform/native.ts for the page's side):
//   windowLabel                        this window's label
//   invoke(callId, name, argsJson)     start a call
//   reply(callId, ok, resultJson)      the JSON result, or the JSON string of
//                                      the error sentence

#include <QObject>
#include <QString>

namespace tavrelin::host {

class CommandRouter;

class Bridge : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString windowLabel READ windowLabel CONSTANT)

 public:
  Bridge(QString windowLabel, const CommandRouter& router, QObject* parent);
  QString windowLabel() const { return label_; }

 public slots:
  void invoke(int callId, const QString& name, const QString& argsJson);

 signals:
  void reply(int callId, bool ok, const QString& resultJson);

 private:
  QString label_;
  const CommandRouter& router_;
};

}  // namespace tavrelin::host
