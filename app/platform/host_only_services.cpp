/*
 * Makes each call fail at once with PlatformServiceUnavailable, thrown by one shared helper that
 * puts the service's name into the message.
 */
#include "app/platform/host_only_services.h"

namespace vorlane {

namespace host_only {
namespace {
// Being [[noreturn]] lets the callers that owe a value, such as volume(), end without a return
// statement.
[[noreturn]] void serviceMissing(const char* service) {
  throw PlatformServiceUnavailable(std::string(service) + " is not available on this platform");
}
}  // namespace
}  // namespace host_only

QUrl UnavailableWebAuthentication::authenticate(const QUrl&, const QString&) {
  host_only::serviceMissing("Web-view authentication");
}
double UnavailableVolumeControl::volume() { host_only::serviceMissing("Volume control"); }
void UnavailableVolumeControl::setVolume(double) { host_only::serviceMissing("Volume control"); }
void UnavailableWakeLock::setEnabled(bool) { host_only::serviceMissing("The wake lock"); }
bool UnavailableWakeLock::enabled() { host_only::serviceMissing("The wake lock"); }

}  // namespace vorlane
