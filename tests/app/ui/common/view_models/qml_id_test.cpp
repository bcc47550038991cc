/*
 * Checks that record ids survive the trip to QML's doubles and back, and that doubles which cannot
 * be ids are refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "app/ui/common/view_models/qml_id.h"

using namespace vorlane;

namespace {

// Cut to 32 bits this would become 301, a plausible id and so an easily missed error.
constexpr std::int64_t kPastInt32 = (std::int64_t{1} << 40) + 301;

TEST(QmlId, IdsPastThirtyTwoBitsComeBackUnchanged) {
  for (const std::int64_t id : {std::int64_t{0}, std::int64_t{301}, kPastInt32, qml_id::kMaxExact}) {
    EXPECT_EQ(qml_id::fromQml(qml_id::toQml(id)), id) << id;
  }
}

TEST(QmlId, NumbersNoRecordIdCanBeAreRefused) {
  for (const double value :
       {0.5, 301.25, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0x1p54}) {
    // 2^54 is whole, but doubles of that size no longer hold every integer.
    EXPECT_EQ(qml_id::fromQml(value), std::nullopt) << value;
    EXPECT_EQ(qml_id::fromQmlOrNone(value), 0) << value;
  }
}

}  // namespace
