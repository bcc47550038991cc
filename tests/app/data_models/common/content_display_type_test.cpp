/*
 * Checks the layout variants by their kind name, text form and equality, and the mapping that
 * picks a result by variant.
 */
#include <gtest/gtest.h>

#include "app/data_models/common/content_display_type.h"

using namespace vorlane;

namespace {

TEST(ContentDisplayType, TextFormsAndEquality) {
  struct Case {
    ContentDisplayType type;
    const char* kind;
    const char* text;
  };
  // Whole numbers passed for spacing and extent are printed as 22.0 and 250.0, while the column
  // count stays a plain 5. The ratio is printed with all its digits.
  const std::vector<Case> cases = {
      {ContentDisplayType::grid(5, 1.1574074074074074, 22, 22, 250), "grid",
       "ContentDisplayType.grid(crossAxisCount: 5, childAspectRatio: 1.1574074074074074, mainAxisSpacing: 22.0, "
       "crossAxisSpacing: 22.0, mainAxisExtent: 250.0)"},
      {ContentDisplayType::list(), "list", "ContentDisplayType.list()"},
      {ContentDisplayType::staticList(), "staticList", "ContentDisplayType.staticList()"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.type.kind(), c.kind);
    EXPECT_EQ(c.type.toString(), c.text);
  }
  EXPECT_EQ(ContentDisplayType::grid(4, 1.0, 22, 22, 250), ContentDisplayType::grid(4, 1.0, 22, 22, 250));
  // The two grids differ in the column count alone, which must be enough to make them unequal.
  EXPECT_NE(ContentDisplayType::grid(4, 1.0, 22, 22, 250), ContentDisplayType::grid(5, 1.0, 22, 22, 250));
  EXPECT_NE(ContentDisplayType::list(), ContentDisplayType::staticList());
  // maybeMap falls back for the variants it has no arm for.
  const auto columns = [](const ContentDisplayType& t) {
    // The first argument is the fallback and takes no value; the grid arm receives the grid's own
    // data. A grid of 4 columns thus gives 4, and a static list gives 1.
    return t.maybeMap([] { return 1; }, [](const ContentDisplayTypeGrid& g) { return g.crossAxisCount; });
  };
  EXPECT_EQ(columns(ContentDisplayType::grid(4, 1.0, 0, 0, 100)), 4);
  EXPECT_EQ(columns(ContentDisplayType::staticList()), 1);
}

}  // namespace
