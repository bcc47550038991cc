/*
 * Pins the one-half threshold for a card's visible fraction, and the tracker that reports each
 * rise past it.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/ui/common/feeds/visible_fraction.h"

using namespace vorlane;

namespace {

TEST(VisibleFraction, MoreThanHalfIsStrictlyAboveOneHalf) {
  for (const auto& [fraction, shown] :
       {std::pair{0.0, false}, {0.5, false}, {0.5000001, true}, {0.51, true}, {1.0, true}}) {
    EXPECT_EQ(moreThanHalfShown(fraction), shown) << fraction;
  }
}

// One tracker takes the fractions in order: 0.6 reports, 0.9 does not as the card is already in
// view, and 0.7 reports again after the drop to 0.3.
TEST(VisibleFraction, ACardComesIntoViewOnceEachTimeItCrossesOneHalf) {
  HalfShown card;
  std::vector<bool> rose;
  for (const double f : {0.2, 0.6, 0.9, 0.5, 0.3, 0.7, 1.0, 0.0, 0.51}) rose.push_back(card.cameIntoView(f));
  EXPECT_EQ(rose, (std::vector<bool>{false, true, false, false, false, true, false, false, true}));
}

}  // namespace
