#pragma once

// The media player on libmpv. Frames are drawn by mpv's software renderer on a thread of the
// output's own and shown as a texture, which every scene graph backend takes. Players are
// configured for addresses handed out by the service: no configuration files, no scripts, no
// external downloaders, and only addresses the options allow.

#include <QUrl>

#include <functional>
#include <memory>

#include "app/platform/media_player.h"
#include "app/platform/mpv_library.h"

namespace vorlane {

struct MpvPlayerOptions {
  // Whether an address may be opened; none is when unset.
  std::function<bool(const QUrl&)> allowUrl;
  // mpv's audio output ("null" in tests); empty leaves mpv's own choice.
  QString audioOutput;
};

// Makes the process ready for players at start: the numeric locale libmpv requires. The library
// itself, with its two hundred dependencies, is loaded by the first factory, so that a start
// never maps it.
void prepareMpvLibrary();

class MpvMediaPlayerFactory final : public MediaPlayerFactory {
 public:
  explicit MpvMediaPlayerFactory(MpvPlayerOptions options);

  std::shared_ptr<MediaPlayer> createPlayer() override;
  std::shared_ptr<MediaVideoOutput> createVideoOutput(const std::shared_ptr<MediaPlayer>& player) override;

 private:
  MpvPlayerOptions options_;
};

}  // namespace vorlane
