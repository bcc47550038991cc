#pragma once

// One row of a paged feed: the record, where the response that brought it came from, and the
// request of its page.

#include "app/api/repositories/repository_base.h"
#include "app/data_models/common/data_source.h"

namespace vorlane {

template <typename TRecord, typename TData, typename TVars>
struct ResultData {
  TRecord result;
  DataSource dataSource = DataSource::None_;
  FeedOperationRequest<TVars> operationRequest;

  bool operator==(const ResultData&) const = default;
};

// What a page's first response handed to its second, network-only fetch.
template <typename TRecord, typename TVars>
struct CacheLoadData {
  std::vector<TRecord> rows;
  int start = 0;  // where the page's rows began in the feed's rows
  FeedOperationRequest<TVars> operationRequest;
  DataSource dataSource = DataSource::None_;
};

}  // namespace vorlane
