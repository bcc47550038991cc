#pragma once

// How a paged feed view lays out its rows: a grid, a lazily built list, or a static list that
// builds every row at once.

#include <string>

#include "app/utils/tagged_union.h"

namespace vorlane {

struct ContentDisplayTypeGrid {
  int crossAxisCount = 1;
  double childAspectRatio = 1.0;
  double mainAxisSpacing = 0.0;
  double crossAxisSpacing = 0.0;
  double mainAxisExtent = 0.0;
  bool operator==(const ContentDisplayTypeGrid&) const = default;
};
struct ContentDisplayTypeList {
  bool operator==(const ContentDisplayTypeList&) const = default;
};
struct ContentDisplayTypeStaticList {
  bool operator==(const ContentDisplayTypeStaticList&) const = default;
};

class ContentDisplayType
    : public TaggedUnion<ContentDisplayTypeGrid, ContentDisplayTypeList, ContentDisplayTypeStaticList> {
 public:
  using TaggedUnion::TaggedUnion;

  static ContentDisplayType grid(int crossAxisCount, double childAspectRatio, double mainAxisSpacing,
                                 double crossAxisSpacing, double mainAxisExtent) {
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
    return matchOr(std::forward<Fallback>(orElse), std::forward<Fs>(arms)...);
  }

  // "grid", "list" or "staticList".
  std::string kind() const;
  // "ContentDisplayType.list()", "ContentDisplayType.grid(crossAxisCount: 4, ...)"
  std::string toString() const;
};

}  // namespace vorlane
