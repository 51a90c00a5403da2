#include "host_run.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app_identity.h"
#include "background_pool.h"
#include "bridge.h"
#include "command_router.h"
#include "collaboration/collaboration_host.h"
#include "collaboration/commands.h"
#include "commands/core_commands.h"
#include "control/control_host.h"
#include "engine/engine_flags.h"
#include "samplesFiles.h"
#include "uiFiles.h"
#include "runtime/run_startup.h"
#include "save_dialogs.h"
#include "ui_scheme.h"
#include "update/update_settings.h"
#include "update/updater.h"
#include "window_manager.h"
#include "window_operations.h"
#include "windows/window_labels.h"
#include "windows/window_state_file.h"

// Start-up milestones: QT_LOGGING_RULES="tavrelin.startup.debug=true".
Q_LOGGING_CATEGORY(lcStartup, "tavrelin.startup", QtWarningMsg)
// The remote control's refusals and dropped OSC messages.
Q_LOGGING_CATEGORY(lcControl, "tavrelin.control", QtInfoMsg)

namespace tavrelin::host {

namespace {

namespace fs = std::filesystem;

// A standard location as an absolute path (the web engine misbehaves with
// relative storage paths, which a relative HOME would give).
std::optional<fs::path> standardFolder(QStandardPaths::StandardLocation location) {
  const QString folder = QStandardPaths::writableLocation(location);
  if (folder.isEmpty()) return std::nullopt;
  return fs::path(QFile::encodeName(QDir(folder).absolutePath()).toStdString());
}

// The per-user folder named after the bundle identifier: on macOS under
// Application Support, on Linux under ~/.local/share.
std::optional<fs::path> applicationDataFolder() {
  auto base = standardFolder(QStandardPaths::GenericDataLocation);
  if (!base) return std::nullopt;
  return *base / identity::kBundleId;
}

// Where `.window-state.json` lives: the application data folder, as on every
// platform. A file an earlier version left in the configuration folder (on
// macOS, Preferences) is moved there once.
std::optional<fs::path> windowStateFile(const std::optional<fs::path>& dataFolder) {
  if (!dataFolder) return std::nullopt;
  const auto file = windows::windowStateFileIn(*dataFolder);
  if (auto config = standardFolder(QStandardPaths::GenericConfigLocation)) {
    windows::adoptEarlierWindowStateFile(*config / identity::kBundleId / windows::kWindowStateFileName, file);
  }
  return file;
}

std::optional<fs::path> downloadsFolder() { return standardFolder(QStandardPaths::DownloadLocation); }

// remote-control.json, in the per-user configuration folder named after the
// bundle identifier (on macOS under Preferences, on Linux ~/.config).
control::ControlHostOptions remoteControlOptions() {
  control::ControlHostOptions options;
  if (auto config = standardFolder(QStandardPaths::GenericConfigLocation))
    options.settings_file = *config / identity::kBundleId / control::kSettingsFileName;
  options.log = [](const std::string& line) { qCInfo(lcControl).noquote() << QString::fromStdString(line); };
  options.network_address = [] { return collaboration::local_ip(); };
  return options;
}

// Hands a controller's action to the main window's page, on the UI thread.
void deliverToMainPage(WindowManager& windows, int requestId, const std::string& verb, const std::string& argsJson) {
  QMetaObject::invokeMethod(
      qApp,
      [&windows, requestId, verb = QString::fromStdString(verb), args = QString::fromStdString(argsJson)] {
        AppWindow* main = windows.mainWindow();
        // Without a page the action is not answered and the controller is
        // told so when its time runs out.
        if (main && main->bridge()) emit main->bridge()->controlRequest(requestId, verb, args);
      },
      Qt::QueuedConnection);
}

// What an update replaces: the executable, or on macOS the .app bundle
// around it. Taken at start-up, before an update could replace the file.
fs::path installedApplication() {
  const fs::path executable(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
#if defined(Q_OS_MACOS)
  const auto bundle = executable.parent_path().parent_path().parent_path();
  if (bundle.extension() == ".app") return bundle;
#endif
  return executable;
}

update::UpdaterConfig updaterConfig(const std::optional<fs::path>& dataFolder) {
  update::UpdaterConfig config;
  config.feedUrl = update::kFeedUrl;
  config.publicKey = update::kPublicKey;
  config.currentVersion = identity::kVersion;
  config.installedPath = [installed = installedApplication()] { return std::optional(installed); };
  config.downloadFolder = [dataFolder]() -> std::optional<fs::path> {
    if (!dataFolder) return std::nullopt;
    return *dataFolder / "updates";
  };
  return config;
}

std::string sampleFile(const char* path) {
  const auto* file = embedded::find(embedded::samplesFilesTable(), path);
  if (!file) return {};
  return embedded::decompress(*file).value_or(std::string());
}

// What the web engine reads from the environment and the command line.
engine::EngineEnvironment engineEnvironment(int argc, char** argv) {
  engine::EngineEnvironment environment;
  environment.sandboxDisabled = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
  if (qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
    environment.chromiumFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString();
  for (int i = 1; i < argc; ++i) environment.arguments.emplace_back(argv[i]);
  return environment;
}

// Before the application object: flags that only change how fast the engine
// starts (never what it allows), and how the windows compose their pages.
void prepareEngine(int argc, char** argv) {
  const auto environment = engineEnvironment(argc, argv);
  if (auto flags = engine::startupFlags(environment)) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(*flags));
  if (engine::gpuDisabled(environment)) {
    // The engine draws in software: so do the windows, with no OpenGL set-up
    // at all (on X11 loading the GL driver alone takes a good part of the
    // start-up), unless the GL integration was chosen explicitly.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
  } else {
    // Shared GL contexts for the web views.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  }
}

QWebEngineProfile* makeProfile(const std::optional<fs::path>& dataFolder, QObject* parent) {
  // A named profile keeps localStorage between runs; every window shares it.
  auto* profile = new QWebEngineProfile(QStringLiteral("Tavrelin"), parent);
  if (dataFolder) {
    const QString base = QFile::decodeName(dataFolder->c_str());
    profile->setPersistentStoragePath(base + QStringLiteral("/WebView"));
    profile->setCachePath(base + QStringLiteral("/WebView/Cache"));
  }
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile->installUrlSchemeHandler(kSchemeName, new UiSchemeHandler(embedded::uiFilesTable(), profile));
  return profile;
}

}  // namespace

int run(int argc, char** argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  // Each milestone also carries the wall-clock time, so a benchmark can line
  // it up with the moment it spawned the process and with the page's timings.
  const auto milestone = [&sinceStart](const char* what) {
    qCDebug(lcStartup).noquote() << sinceStart.elapsed() << "ms" << what << QStringLiteral("@%1").arg(QDateTime::currentMSecsSinceEpoch());
  };
  milestone("host started");
  // Before the application object: the scheme and the engine's set-up.
  registerUiScheme();
  prepareEngine(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(identity::kProductName));
  QApplication::setApplicationDisplayName(QString::fromUtf8(identity::kProductName));
  QApplication::setApplicationVersion(QString::fromUtf8(identity::kVersion));
  QApplication::setDesktopFileName(QString::fromUtf8(identity::kBundleId));
  QApplication::setQuitOnLastWindowClosed(false);  // the main window's close decides
  milestone("application created");

  BackgroundPool pool;
  CoreServices services;
  milestone("core services created");
  services.downloadsFolder = downloadsFolder;
  services.samples = {sampleFile("/Tavrelin-sample-quiz.csv"), sampleFile("/Tavrelin-sample-quiz.xlsx")};
  services.exitApp = [](int code) {
    QMetaObject::invokeMethod(qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
  };
  milestone("sample files read");

  // Marker and crash files, the run identifier, the fatal-failure handlers.
  const auto dataFolder = applicationDataFolder();
  runtime::beginRun(services, dataFolder);
  milestone("run marker written");

  QWebEngineProfile* profile = makeProfile(dataFolder, nullptr);
  milestone("web profile created");
  WindowManager windows(profile, windowStateFile(dataFolder), &app);
  SaveDialogs saveDialogs([&windows] { return windows.activeOrMain(); }, &app);
  services.askSaveLocation = [&saveDialogs](const files::SaveDialogRequest& request) {
    return saveDialogs.ask(request);
  };

  update::Updater updater(updaterConfig(dataFolder));
  CommandDispatcher dispatcher(pool.runner());
  registerCoreCommands(dispatcher, services);
  update::registerUpdateCommands(dispatcher, updater);
  // The collaboration host: created before the first window, empty until a
  // room starts.
  collaboration::CollaborationHost collaboration;
  registerCollaborationCommands(dispatcher, collaboration);
  // The remote control: off until the operator enables it in Settings.
  control::ControlHost remoteControl(remoteControlOptions());
  control::registerControlCommands(dispatcher, remoteControl);
  windows.setControl(&remoteControl.page());
  remoteControl.page().set_page([&windows](int requestId, const std::string& verb, const std::string& argsJson) {
    deliverToMainPage(windows, requestId, verb, argsJson);
  });
  // The main page is told when the listener starts or stops, so it
  // publishes straight to it only while there is someone to publish to.
  remoteControl.page().on_listening_changed([&windows] {
    QMetaObject::invokeMethod(
        qApp,
        [&windows] {
          AppWindow* main = windows.mainWindow();
          if (main && main->bridge()) emit main->bridge()->controlLinkChanged(main->bridge()->controlLink());
        },
        Qt::QueuedConnection);
  });
  remoteControl.start();

  WindowOperations shell(windows, [&services] { runtime::endRun(services); });
  CommandRouter router(dispatcher, shell);
  windows.setRouter(&router);

  milestone("commands registered");

  WindowSpec main;
  main.label = QString::fromLatin1(windows::kMainLabel.data());
  main.minimumSize = QSize(1000, 700);
  main.restoreSavedState = true;
  AppWindow* mainWindow = windows.open(main);
  milestone("main window shown");
  QObject::connect(mainWindow, &QWebEngineView::loadFinished, mainWindow,
                   [milestone](bool ok) { milestone(ok ? "main page loaded" : "main page failed to load"); });

  QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
    saveDialogs.shutDown();
    windows.saveAllStates();
  });
  const int code = app.exec();

  // The orderly exit: the run marker goes first, whatever happens next.
  runtime::endRun(services);
  // No controller reaches the page once it is going.
  remoteControl.page().on_listening_changed(nullptr);
  remoteControl.shutdown();
  remoteControl.page().set_page(nullptr);
  // Release commands still waiting for a Save As window, then close windows.
  QCoreApplication::sendPostedEvents();
  for (AppWindow* window : windows.windows()) delete window;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete profile;  // after every page that used it
  pool.waitForDone();
  if (code == kRestartExitCode) {
    // Only now: the new process must find the storage and the DevTools port free.
    const bool started = QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    return started ? 0 : 1;
  }
  return code;
}

}  // namespace tavrelin::host
