#pragma once

// What counts as a card seen, for every card that reports the visible fraction of its
// VisibilityDetector: more than half of it on screen. A card that asks for a fresher copy of its
// record asks each time it comes that far into view.

namespace vorlane {

// Only a fraction strictly above one half counts as shown.
inline bool moreThanHalfShown(double fraction) { return fraction > 0.5; }

// One card's reports: true on the report that brings it above one half.
class HalfShown {
 public:
  bool cameIntoView(double fraction) {
    const bool over = moreThanHalfShown(fraction);
    const bool rising = over && !over_;
    over_ = over;
    return rising;
  }

 private:
  bool over_ = false;
};

}  // namespace vorlane
