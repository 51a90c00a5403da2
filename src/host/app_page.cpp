/*
 * Decides where each navigation goes: app addresses load in place, clicked web and mail links go
 * to the system browser, and other main-frame navigations are refused and logged. Requests for a
 * new window get a short-lived page that only passes its address on.
 */
#include "app_page.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QUrl>

#include "ui_scheme.h"

Q_LOGGING_CATEGORY(lcPage, "tavrelin.page")

namespace tavrelin::host {

namespace {

bool opensInBrowser(const QUrl& url) {
  const QString scheme = url.scheme();
  return scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("mailto");
}

// Stands in for a window the page asked for (target="_blank", window.open):
// its first navigation goes to the system browser, then it disappears.
class ExternalLinkPage : public QWebEnginePage {
 public:
  ExternalLinkPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (opensInBrowser(url)) QDesktopServices::openUrl(url);
    // Deferred because the engine is still inside a call on this object.
    deleteLater();
    return false;
  }
};

}  // namespace

bool isAppUrl(const QUrl& url) {
  return url.scheme() == QLatin1String(kSchemeName) && url.host() == QLatin1String("localhost");
}

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (isAppUrl(url)) return true;
  // Embedded frames may also hold about: and blob: content; other addresses are refused without a
  // log entry.
  if (!isMainFrame) return url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("blob");
  if (type == NavigationTypeLinkClicked && opensInBrowser(url)) QDesktopServices::openUrl(url);
  else qCWarning(lcPage) << "Blocked navigation away from the app to" << url.scheme() + "://" + url.host();
  return false;
}

// Parented to this page, so one that never navigates is still freed with it.
QWebEnginePage* AppPage::createWindow(WebWindowType) { return new ExternalLinkPage(profile(), this); }

}  // namespace tavrelin::host
