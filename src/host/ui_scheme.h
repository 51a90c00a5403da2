#pragma once
// The app's own URL scheme, tavrelin://localhost: the embedded UI, the
// WebChannel script and nothing else. Nothing is read from disk.

#include <QHash>
#include <QWebEngineUrlSchemeHandler>

#include "embed/embedded_files.h"

namespace tavrelin::host {

inline constexpr const char* kSchemeName = "tavrelin";
inline constexpr const char* kAppOrigin = "tavrelin://localhost";

// Must run before the QApplication is created.
void registerUiScheme();

class UiSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  UiSchemeHandler(embedded::FileTable files, QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  QByteArray body(const embedded::EmbeddedFile& file);

  embedded::FileTable files_;
  QByteArray policy_;
  QHash<const embedded::EmbeddedFile*, QByteArray> cache_;  // decompressed once, on first use
};

}  // namespace tavrelin::host
