#pragma once

// Where a GraphQL response came from.

#include <string_view>

namespace vorlane {

enum class DataSource { None_, Link, Cache, Optimistic };

// "DataSource.Link"
constexpr std::string_view toString(DataSource source) {
  switch (source) {
    case DataSource::None_:
      return "DataSource.None";
    case DataSource::Link:
      return "DataSource.Link";
    case DataSource::Cache:
      return "DataSource.Cache";
    case DataSource::Optimistic:
      return "DataSource.Optimistic";
  }
  return "DataSource.None";
}
// The same, as a function of its own (for a field's text form).
constexpr std::string_view dataSourceText(DataSource source) { return toString(source); }

}  // namespace vorlane
