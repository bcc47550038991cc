/*
 * Asks Qt for machine, time zone and screen facts afresh on each call, caching nothing, and
 * reduces dropped addresses to local paths. Qt's strings leave here as UTF-8.
 */
#include "app/platform/system_info.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <QTimeZone>

namespace vorlane {

DeviceInfo DeviceInfo::current() {
  return DeviceInfo{QSysInfo::machineHostName().toStdString(), QSysInfo::prettyProductName().toStdString(),
                    QSysInfo::productVersion().toStdString(), QSysInfo::kernelVersion().toStdString(),
                    QSysInfo::currentCpuArchitecture().toStdString()};
}

TimeZoneInfo TimeZoneInfo::current() { return TimeZoneInfo{QTimeZone::systemTimeZoneId().toStdString()}; }

std::vector<ScreenDescription> QtScreenInfo::screens() const {
  std::vector<ScreenDescription> out;
  for (const QScreen* screen : QGuiApplication::screens()) {
    out.push_back(ScreenDescription{screen->name().toStdString(), screen->geometry(), screen->devicePixelRatio()});
  }
  return out;
}

std::vector<std::string> DropTarget::localFiles(const QList<QUrl>& dropped) const {
  std::vector<std::string> out;
  for (const QUrl& url : dropped) {
    if (url.isLocalFile()) out.push_back(url.toLocalFile().toStdString());
  }
  return out;
}

}  // namespace vorlane
