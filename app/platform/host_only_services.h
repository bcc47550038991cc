#pragma once

// Native services the desktop platforms here do not offer: web-view authentication sessions, the
// system output volume and the wake lock. Their stand-ins fail every call with a message that
// names the service, so a caller learns at once instead of waiting on nothing.

#include <QString>
#include <QUrl>

#include <stdexcept>
#include <string>

namespace vorlane {

class PlatformServiceUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WebAuthentication {
 public:
  virtual ~WebAuthentication() = default;
  // Runs a browser sign-in at `url` and gives the address the service calls back with.
  virtual QUrl authenticate(const QUrl& url, const QString& callbackScheme) = 0;
};

class VolumeControl {
 public:
  virtual ~VolumeControl() = default;
  virtual double volume() = 0;  // 0 to 1
  virtual void setVolume(double volume) = 0;
};

class WakeLock {
 public:
  virtual ~WakeLock() = default;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool enabled() = 0;
};

class UnavailableWebAuthentication final : public WebAuthentication {
 public:
  QUrl authenticate(const QUrl& url, const QString& callbackScheme) override;
};

class UnavailableVolumeControl final : public VolumeControl {
 public:
  double volume() override;
  void setVolume(double volume) override;
};

class UnavailableWakeLock final : public WakeLock {
 public:
  void setEnabled(bool enabled) override;
  bool enabled() override;
};

}  // namespace vorlane
