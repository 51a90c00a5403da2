/*
 * Serves the embedded UI to the web engine under the app's own scheme. Once the scheme is
 * registered, the handler filters each request by method and host, answers the channel script
 * itself and sends other paths through the route lookup. File contents are decompressed on demand,
 * HTML gets the policy built in the constructor, and the result is cached for later requests.
 */
#include "ui_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QLoggingCategory>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "serving/content_policy.h"

#ifndef TAVRELIN_ACCOUNT_SERVICE_URL
#define TAVRELIN_ACCOUNT_SERVICE_URL ""
#endif
#include "serving/content_types.h"
#include "serving/ui_routes.h"
#include "serving/web_channel_client.h"

Q_LOGGING_CATEGORY(lcScheme, "tavrelin.scheme")

namespace tavrelin::host {

void registerUiScheme() {
  QWebEngineUrlScheme scheme(kSchemeName);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure: localStorage, BroadcastChannel and other secure-context features.
  // CORS: fetch() of the app's own files.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

UiSchemeHandler::UiSchemeHandler(embedded::FileTable files, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent),
      files_(files),
      policy_(QByteArray::fromStdString(serving::contentSecurityPolicy(kAppOrigin, TAVRELIN_ACCOUNT_SERVICE_URL))) {}

// The cache key is the file's address, so the table's entries must stay in place while the handler
// lives. A failed decompression returns a null array and is not cached, so the next request tries
// again.
QByteArray UiSchemeHandler::body(const embedded::EmbeddedFile& file) {
  auto cached = cache_.constFind(&file);
  if (cached != cache_.constEnd()) return *cached;
  auto bytes = embedded::decompress(file);
  if (!bytes) return {};
  QByteArray body = QByteArray::fromStdString(*bytes);
  // The page is cached with the policy already inserted, so a cache hit must not add it again.
  if (serving::contentTypeFor(file.path).starts_with("text/html")) {
    body = QByteArray::fromStdString(serving::withContentSecurityPolicy(*bytes, policy_.toStdString()));
  }
  cache_.insert(&file, body);
  return body;
}

void UiSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const QByteArray method = job->requestMethod();
  qCDebug(lcScheme) << method << url.toString() << "from" << job->initiator().toString();
  if (method != "GET" && method != "HEAD") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  if (url.host() != QLatin1String("localhost")) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  const QString path = url.path(QUrl::FullyDecoded);

  if (path == QLatin1String("/qwebchannel.js")) {
    QFile script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!script.open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    // The job is the buffer's parent: the buffer stays alive while the engine reads the reply and
    // is deleted with the job.
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray::fromStdString(serving::sharedWebChannelClient(script.readAll().toStdString())));
    job->reply("text/javascript; charset=utf-8", buffer);
    return;
  }

  const auto resolved = serving::resolve(files_, path.toStdString());
  if (!resolved.file) {
    qCWarning(lcScheme) << "The embedded UI has no entry page; cannot serve" << path;
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  if (resolved.fallback) qCInfo(lcScheme) << "No embedded file for" << path << "- serving index.html";
  const QByteArray bytes = body(*resolved.file);
  // A null body counts as a failure just when the file should have content; a file whose original
  // size is zero gets an empty reply.
  if (bytes.isNull() && resolved.file->originalSize != 0) {
    qCWarning(lcScheme) << "Damaged embedded file" << resolved.file->path;
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(bytes);
  job->reply(QByteArray::fromStdString(serving::contentTypeFor(resolved.file->path)), buffer);
}

}  // namespace tavrelin::host
