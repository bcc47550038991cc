/*
 * Loads libmpv at run time, keeps its functions in one table for the whole process and starts the
 * cores that players run on. The first call of mpv() fills the table or records why it could not,
 * and later calls return that table or raise that same reason. A core takes its options between
 * creation and initialisation. The library check starts and drops one core and turns the outcome
 * into an exit code.
 */
#include "app/platform/mpv_library.h"

#include <clocale>
#include <cstdio>
#include <string>

#include "app/platform/mpv_core.h"
#include "app/utils/library_on_first_use.h"

namespace vorlane {

namespace {

struct MpvLibrary {
  MpvApi api;
  std::string failure;
};

MpvLibrary loadMpv() {
  MpvLibrary out;
  LibraryOnFirstUse library(QStringLiteral("mpv"), VORLANE_MPV_SOVERSION, "libmpv");
  if (!library.load()) {
    out.failure = library.failure();
    return out;
  }
  MpvApi api;
  library.resolve(api.client_api_version, "mpv_client_api_version");
  library.resolve(api.command, "mpv_command");
  library.resolve(api.command_async, "mpv_command_async");
  library.resolve(api.create, "mpv_create");
  library.resolve(api.error_string, "mpv_error_string");
  library.resolve(api.initialize, "mpv_initialize");
  library.resolve(api.observe_property, "mpv_observe_property");
  library.resolve(api.render_context_create, "mpv_render_context_create");
  library.resolve(api.render_context_free, "mpv_render_context_free");
  library.resolve(api.render_context_render, "mpv_render_context_render");
  library.resolve(api.render_context_set_update_callback, "mpv_render_context_set_update_callback");
  library.resolve(api.render_context_update, "mpv_render_context_update");
  library.resolve(api.request_log_messages, "mpv_request_log_messages");
  library.resolve(api.set_option_string, "mpv_set_option_string");
  library.resolve(api.set_property, "mpv_set_property");
  library.resolve(api.set_property_async, "mpv_set_property_async");
  library.resolve(api.set_wakeup_callback, "mpv_set_wakeup_callback");
  library.resolve(api.terminate_destroy, "mpv_terminate_destroy");
  library.resolve(api.wait_event, "mpv_wait_event");
  out.failure = library.failure();
  // Must come before the version call, which goes through one of the pointers just resolved.
  if (!out.failure.empty()) return out;
  const unsigned long version = api.client_api_version();
  // The upper 16 bits are the major version and must match the headers; the minor may differ. A
  // value of 0x20003 is API 2.3.
  if ((version >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
    out.failure = "libmpv has client API " + std::to_string(version >> 16) + "." + std::to_string(version & 0xffff) +
                  ", built for " + std::to_string(MPV_CLIENT_API_VERSION >> 16);
    return out;
  }
  out.api = api;
  return out;
}

void setMpvOption(const MpvApi& api, mpv_handle* handle, const char* name, const char* value) {
  const int status = api.set_option_string(handle, name, value);
  if (status < 0) {
    throw MediaPlayerError(std::string("The media player refused its option ") + name + ": " +
                           api.error_string(status));
  }
}

}  // namespace

const MpvApi& mpv() {
  // Initialised once even when several threads call at the same time; the others wait for it. A
  // failed load is kept too and not tried again in this process.
  static const MpvLibrary library = loadMpv();
  if (!library.failure.empty()) throw MediaPlayerError(library.failure);
  return library.api;
}

void useCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

MpvCore::MpvCore(const QString& audioOutput) {
  useCNumericLocale();
  // The locale has to be set by now, as mpv_create returns null under a different LC_NUMERIC. A
  // null handle needs no cleanup, hence the check outside the try block.
  handle_ = mpv().create();
  if (!handle_) throw MediaPlayerError("The media player could not be created");
  try {
    // Addresses come from the service: nothing on the machine or in the media may run code.
    setMpvOption(mpv(), handle_, "config", "no");
    setMpvOption(mpv(), handle_, "load-scripts", "no");
    setMpvOption(mpv(), handle_, "ytdl", "no");
    setMpvOption(mpv(), handle_, "input-default-bindings", "no");
    setMpvOption(mpv(), handle_, "input-vo-keyboard", "no");
    setMpvOption(mpv(), handle_, "osc", "no");
    // Nor the built-in scripts: no script runtime at all.
    setMpvOption(mpv(), handle_, "load-stats-overlay", "no");
    setMpvOption(mpv(), handle_, "load-osd-console", "no");
    setMpvOption(mpv(), handle_, "load-auto-profiles", "no");
    setMpvOption(mpv(), handle_, "terminal", "no");
    // Sends the video to the render API; with another output mpv would open a window of its own.
    setMpvOption(mpv(), handle_, "vo", "libmpv");
    // The last frame stays after the end, so views can seek and play again.
    setMpvOption(mpv(), handle_, "keep-open", "yes");
    if (!audioOutput.isEmpty()) setMpvOption(mpv(), handle_, "ao", audioOutput.toUtf8().constData());
    const int status = mpv().initialize(handle_);
    if (status < 0)
      throw MediaPlayerError(std::string("The media player did not start: ") + mpv().error_string(status));
    // Warnings and worse arrive as log events in the player's event queue.
    mpv().request_log_messages(handle_, "warn");
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the handle has to be ended
    // here.
    mpv().terminate_destroy(handle_);
    throw;
  }
}

void initializeMpvLibrary() {
  useCNumericLocale();
  // A core that starts and stops shows the library can serve players.
  MpvCore probe{QString()};
}

int checkMediaPlayer() {
  try {
    initializeMpvLibrary();
  } catch (const MediaPlayerError& e) {
    std::fprintf(stdout, "%s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace vorlane
