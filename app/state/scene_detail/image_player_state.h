#pragma once

// Whether the full image of a media display has finished loading, per display
// key. The network image moves it; the display's loading badge watches it. It
// goes when nothing observes it.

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
  std::string toString() const { return kind_ == Kind::viewing ? "ImagePlayerState.viewing()" : "ImagePlayerState.loading()"; }

 private:
  explicit ImagePlayerState(Kind kind) : kind_(kind) {}
  Kind kind_ = Kind::loading;
};

class ImagePlayerStateHolder final : public state::StateHolder<ImagePlayerState> {
 public:
  explicit ImagePlayerStateHolder(const std::string& /*key*/) {}
  void set(ImagePlayerState next) { setState(next); }

 protected:
  ImagePlayerState build() override { return ImagePlayerState::loading(); }
};

inline const state::NotifierFamily<ImagePlayerStateHolder, std::string> imagePlayerStateProvider("_imagePlayerStateProvider");

}  // namespace vorlane
