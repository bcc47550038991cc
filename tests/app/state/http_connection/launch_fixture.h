#pragma once

// The endpoint with its two log folders in a temporary folder, stand-in Blender programs written
// there as shell scripts (run as real processes), and every published state kept in order.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/state/directories/directory_providers.h"
#include "tests/app/state/http_connection/endpoint_fixture.h"
#include "tests/support/folder_overrides.h"

namespace vorlane::test {

struct LaunchFixture : EndpointFixture {
  QTemporaryDir dir;
  QString runningLogs = dir.filePath("tmp_logs");
  QString keptLogs = dir.filePath("kept_logs");
  std::vector<PluginState> published;
  state::Subscription recorder;

  bool startWithLogs(std::vector<state::Override> extra = {}) {
    extra.push_back(fakes::folderAt(tmpLogDirectoryProvider, runningLogs));
    extra.push_back(fakes::folderAt(persistedLogDirectoryProvider, keptLogs));
    if (!start(std::move(extra))) {
      return false;
    }
    recorder = c->listen(pluginControllerProvider,
                         [this](const PluginState&, const PluginState& next) { published.push_back(next); });
    return true;
  }
  ~LaunchFixture() { recorder.close(); }

  // An executable script of ours under the temporary folder.
  QString script(const QString& name, const QByteArray& body) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }
  QString blendFile(const QString& name) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
  }

  // The connection id of the entry of a composable, or "".
  std::string idOf(std::int64_t composableId) {
    for (const PluginConnection& e : table()) {
      if (e.composableId() == composableId) return e.connectionId();
    }
    return {};
  }
  bool waitGone(const std::string& connectionId, int ms = 20000) {
    return fakes::processEventsUntil([&] { return table().findId(connectionId) == nullptr; }, ms);
  }
  std::optional<PluginError> error() { return state().initialisedOrNull()->error; }
  QStringList files(const QString& folder) { return QDir(folder).entryList(QDir::Files); }
  // Whether the states published for a connection id went through `connecting` then `connected`.
  bool wentConnectingThenConnected(const std::string& connectionId) {
    bool connecting = false;
    for (const PluginState& s : published) {
      const PluginConnection* e =
          s.initialisedOrNull() ? s.initialisedOrNull()->connections.findId(connectionId) : nullptr;
      if (!e) continue;
      if (!e->connected()) connecting = true;
      if (e->connected() && connecting) return true;
    }
    return false;
  }
};

inline bool processAlive(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

inline qint64 readPid(const QString& file, int ms = 10000) {
  qint64 pid = 0;
  fakes::processEventsUntil(
      [&] {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return false;
        pid = f.readAll().trimmed().toLongLong();
        return pid > 0;
      },
      ms);
  return pid;
}

}  // namespace vorlane::test
