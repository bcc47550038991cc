/*
 * Holds one of three layout choices for a feed as a value that can be compared and matched on.
 * Only the grid variant has settings; the two list variants are empty tags. Callers make a value
 * through the factories, whose variant structs convert to the union by the inherited constructors,
 * and read it back through map or maybeMap, which hand their arms to FieldUnion.
 */
#pragma once

// How a paged feed view lays out its rows: a grid, a lazily built list, or a static list that
// builds every row at once.

#include <string>
#include <tuple>

#include "app/utils/field_union.h"

namespace vorlane {

// A new member must also go into fields(), the grid() factory and the union's toString(); the
// defaulted operator== picks it up by itself. The defaults describe a single column of square
// cells with no spacing.
struct ContentDisplayTypeGrid {
  static constexpr const char* kName = "grid";
  int crossAxisCount = 1;
  double childAspectRatio = 1.0;
  double mainAxisSpacing = 0.0;
  double crossAxisSpacing = 0.0;
  double mainAxisExtent = 0.0;
  auto fields() const {
    return std::tuple{unionField("crossAxisCount", crossAxisCount), unionField("childAspectRatio", childAspectRatio),
                      unionField("mainAxisSpacing", mainAxisSpacing), unionField("crossAxisSpacing", crossAxisSpacing),
                      unionField("mainAxisExtent", mainAxisExtent)};
  }
  bool operator==(const ContentDisplayTypeGrid&) const = default;
};
struct ContentDisplayTypeList {
  static constexpr const char* kName = "list";
  bool operator==(const ContentDisplayTypeList&) const = default;
};
struct ContentDisplayTypeStaticList {
  static constexpr const char* kName = "staticList";
  bool operator==(const ContentDisplayTypeStaticList&) const = default;
};

class ContentDisplayType : public FieldUnion<ContentDisplayType, ContentDisplayTypeGrid, ContentDisplayTypeList,
                                             ContentDisplayTypeStaticList> {
 public:
  static constexpr const char* kName = "ContentDisplayType";
  using FieldUnion::FieldUnion;

  static ContentDisplayType grid(int crossAxisCount, double childAspectRatio, double mainAxisSpacing,
                                 double crossAxisSpacing, double mainAxisExtent) {
    // Filled by position, so the order must match the struct's. The last four are all doubles, and
    // a swap would compile: grid(2, 1.5, 8, 4, 0) means ratio 1.5, main spacing 8 and cross
    // spacing 4.
    return ContentDisplayTypeGrid{crossAxisCount, childAspectRatio, mainAxisSpacing, crossAxisSpacing, mainAxisExtent};
  }
  static ContentDisplayType list() { return ContentDisplayTypeList{}; }
  static ContentDisplayType staticList() { return ContentDisplayTypeStaticList{}; }

  // Every variant has an arm.
  template <typename G, typename L, typename S>
  decltype(auto) map(G&& grid, L&& list, S&& staticList) const {
    return match(std::forward<G>(grid), std::forward<L>(list), std::forward<S>(staticList));
  }
  template <typename Fallback, typename... Fs>
  decltype(auto) maybeMap(Fallback&& orElse, Fs&&... arms) const {
    // The fallback goes ahead of the arms, the reverse of a `default` label at the end of a
    // switch.
    return matchOr(std::forward<Fallback>(orElse), std::forward<Fs>(arms)...);
  }

  // "grid", "list" or "staticList".
  std::string kind() const { return std::string(variantName()); }
};

}  // namespace vorlane
