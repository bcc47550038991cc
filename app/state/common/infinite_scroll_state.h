#pragma once

// The published state of a paged feed: every row of the pages loaded so far, and how paging
// stands.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/state/common/feed_rows.h"
#include "app/state/common/result_data.h"

namespace vorlane {

template <typename TRecord, typename TData, typename TVars>
struct InfiniteScrollState {
  using Row = ResultData<TRecord, TData, TVars>;

  std::optional<FeedRows<Row>> records;  // absent before the first page and after a reload
  std::optional<std::string> error;
  std::optional<int> nextPageKey;
  std::vector<int> previousPageKeys;  // in the order they arrived
  bool refreshing = false;
  bool reloading = false;
  int deleteCount = 0;
  std::size_t recordsHash = 0;
  std::vector<FeedPageSpan> pages;  // in key order, one per page that has rows

  std::size_t rowCount() const { return records ? records->size() : 0; }
  bool hasPage(int key) const {
    for (int k : previousPageKeys) {
      if (k == key) return true;
    }
    return false;
  }
  const FeedPageSpan* page(int key) const {
    for (const auto& p : pages) {
      if (p.key == key) return &p;
    }
    return nullptr;
  }
};

}  // namespace vorlane
