#pragma once

// Whether the full image of a media display has finished loading, per display
// key. The network image moves it; the display's loading badge watches it. It
// goes when nothing observes it. Only the image that started last may end a
// load: an earlier image of the key (the layer or page that is going) that
// finishes late must not take the badge from the one on show.

#include <string>

#include "app/state/container.h"

namespace vorlane {

class ImagePlayerState {
 public:
  enum class Kind { loading, viewing };

  ImagePlayerState() = default;
  static ImagePlayerState loading() { return ImagePlayerState(Kind::loading); }
  static ImagePlayerState viewing() { return ImagePlayerState(Kind::viewing); }

  Kind kind() const { return kind_; }
  bool isLoading() const { return kind_ == Kind::loading; }
  bool operator==(const ImagePlayerState&) const = default;
  // "ImagePlayerState.loading()" or "ImagePlayerState.viewing()".
  std::string toString() const {
    return kind_ == Kind::viewing ? "ImagePlayerState.viewing()" : "ImagePlayerState.loading()";
  }

 private:
  explicit ImagePlayerState(Kind kind) : kind_(kind) {}
  Kind kind_ = Kind::loading;
};

class ImagePlayerStateHolder final : public state::StateHolder<ImagePlayerState> {
 public:
  explicit ImagePlayerStateHolder(const std::string& /*key*/) {}
  // An image of the key starts (`image`: who it is) and takes the key over from any earlier one.
  void begin(const void* image, ImagePlayerState next) {
    image_ = image;
    setState(next);
  }
  // The image changed; ignored when another image began since (a holder made anew knows none).
  void set(const void* image, ImagePlayerState next) {
    if (image_ && image != image_) return;
    image_ = image;
    setState(next);
  }

 protected:
  ImagePlayerState build() override { return ImagePlayerState::loading(); }

 private:
  const void* image_ = nullptr;
};

extern const state::NotifierFamily<ImagePlayerStateHolder, std::string> imagePlayerStateProvider;

}  // namespace vorlane
