/*
 * Writes a layout choice out as text, running the arm of map that fits the variant held. Only the
 * grid text carries values.
 */
#include "app/data_models/common/content_display_type.h"

#include "lib/text/real_text.h"

namespace vorlane {

std::string ContentDisplayType::kind() const {
  return map([](const ContentDisplayTypeGrid&) { return std::string("grid"); },
             [](const ContentDisplayTypeList&) { return std::string("list"); },
             [](const ContentDisplayTypeStaticList&) { return std::string("staticList"); });
}

// Member names are spelled by hand, so a new grid member must be added here too. The list arms
// build a std::string explicitly to return the same type as the grid arm.
std::string ContentDisplayType::toString() const {
  return map(
      [](const ContentDisplayTypeGrid& g) {
        return "ContentDisplayType.grid(crossAxisCount: " + std::to_string(g.crossAxisCount) +
               ", childAspectRatio: " + realText(g.childAspectRatio) + ", mainAxisSpacing: " + realText(g.mainAxisSpacing) +
               ", crossAxisSpacing: " + realText(g.crossAxisSpacing) + ", mainAxisExtent: " + realText(g.mainAxisExtent) +
               ")";
      },
      [](const ContentDisplayTypeList&) { return std::string("ContentDisplayType.list()"); },
      [](const ContentDisplayTypeStaticList&) { return std::string("ContentDisplayType.staticList()"); });
}

}  // namespace vorlane
