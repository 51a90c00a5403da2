#pragma once
// A page of the app. It may only show the app's own origin: the bridge to
// native commands must never be reachable from anyone else's page. Links to
// the web open in the system browser.

#include <QWebEnginePage>

namespace tavrelin::host {

class AppPage : public QWebEnginePage {
  Q_OBJECT
 public:
  AppPage(QWebEngineProfile* profile, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
};

bool isAppUrl(const QUrl& url);

}  // namespace tavrelin::host
