#include "app/platform/host_only_services.h"

namespace vorlane {

namespace {
[[noreturn]] void hostOnlyServiceMissing(const char* service) {
  throw PlatformServiceUnavailable(std::string(service) + " is not available on this platform");
}
}  // namespace

QUrl UnavailableWebAuthentication::authenticate(const QUrl&, const QString&) { hostOnlyServiceMissing("Web-view authentication"); }
double UnavailableVolumeControl::volume() { hostOnlyServiceMissing("Volume control"); }
void UnavailableVolumeControl::setVolume(double) { hostOnlyServiceMissing("Volume control"); }
void UnavailableWakeLock::setEnabled(bool) { hostOnlyServiceMissing("The wake lock"); }
bool UnavailableWakeLock::enabled() { hostOnlyServiceMissing("The wake lock"); }

}  // namespace vorlane
