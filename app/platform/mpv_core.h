#pragma once

// libmpv's functions, resolved when the library is first needed, and the player core every media
// player and the library check start. Only the media player's sources and the check include it:
// it brings mpv's headers.

#include <QString>

#include <mpv/client.h>
#include <mpv/render.h>

#include "app/platform/media_player_error.h"

namespace vorlane {

// libmpv is loaded on first use rather than linked: it brings some two hundred libraries whose
// loading every process paid at start, media or not.
struct MpvApi {
  decltype(&::mpv_client_api_version) client_api_version = nullptr;
  decltype(&::mpv_command) command = nullptr;
  decltype(&::mpv_command_async) command_async = nullptr;
  decltype(&::mpv_create) create = nullptr;
  decltype(&::mpv_error_string) error_string = nullptr;
  decltype(&::mpv_initialize) initialize = nullptr;
  decltype(&::mpv_observe_property) observe_property = nullptr;
  decltype(&::mpv_render_context_create) render_context_create = nullptr;
  decltype(&::mpv_render_context_free) render_context_free = nullptr;
  decltype(&::mpv_render_context_render) render_context_render = nullptr;
  decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback = nullptr;
  decltype(&::mpv_render_context_update) render_context_update = nullptr;
  decltype(&::mpv_request_log_messages) request_log_messages = nullptr;
  decltype(&::mpv_set_option_string) set_option_string = nullptr;
  decltype(&::mpv_set_property) set_property = nullptr;
  decltype(&::mpv_set_property_async) set_property_async = nullptr;
  decltype(&::mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
  decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
  decltype(&::mpv_wait_event) wait_event = nullptr;
};

// The library's functions, loading it on the first call. Raises MediaPlayerError with the reason
// when it cannot be loaded or is of another client API.
const MpvApi& mpv();

// libmpv parses numbers with the C library, which follows LC_NUMERIC; Qt sets it from the
// environment, and mpv refuses to start under a locale with another decimal separator.
void useCNumericLocale();

// The one core of a player; its output's render context holds it too, so the core outlives it.
class MpvCore {
 public:
  // Raises MediaPlayerError when the library is missing or the core does not start; an empty
  // `audioOutput` leaves mpv's own choice.
  explicit MpvCore(const QString& audioOutput);
  ~MpvCore() { mpv().terminate_destroy(handle_); }
  MpvCore(const MpvCore&) = delete;
  MpvCore& operator=(const MpvCore&) = delete;

  mpv_handle* handle() const { return handle_; }

 private:
  mpv_handle* handle_ = nullptr;
};

}  // namespace vorlane
