#pragma once

// What the host tells the library about the machine, its screens, its time zone, the engine that
// runs the views and the native libraries it set up.

#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QRect>
#include <QUrl>
#include <QWindow>

#include <string>
#include <vector>

namespace vorlane {

struct DeviceInfo {
  std::string computerName;
  std::string productName;     // "Debian GNU/Linux 12 (bookworm)"
  std::string productVersion;  // "12"
  std::string kernelVersion;
  std::string cpuArchitecture;
  static DeviceInfo current();
};

struct TimeZoneInfo {
  std::string id;  // IANA name, "Europe/Berlin"
  static TimeZoneInfo current();
};

struct ScreenDescription {
  std::string name;
  QRect geometry;  // logical pixels
  double devicePixelRatio = 1.0;
};

class ScreenInfo {
 public:
  virtual ~ScreenInfo() = default;
  virtual std::vector<ScreenDescription> screens() const = 0;
};

class QtScreenInfo final : public ScreenInfo {
 public:
  std::vector<ScreenDescription> screens() const override;
};

// The engine running the library's views and the window showing them.
struct EngineContext {
  QPointer<QQmlEngine> engine;
  QPointer<QWindow> view;
};

struct ObjectDatabaseLibrary {
  std::string version;  // of the SQLite library in use
};

// Files dropped onto the window reach the drop zones as addresses: only local files are kept.
class DropTarget {
 public:
  std::vector<std::string> localFiles(const QList<QUrl>& dropped) const;
};

}  // namespace vorlane
