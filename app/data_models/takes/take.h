#pragma once

// A take as the service sends it, with the members its cache record copies. The take kinds and
// artifacts join it when the takes screens need them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/data_models/common/value_record.h"
#include "app/data_models/takes/take_status.h"
#include "app/utils/instant.h"

namespace vorlane {

struct Take {
  std::int64_t id = 0;
  std::string uid;
  std::int64_t sequenceNumber = 0;
  std::int64_t contentVersion = 0;
  std::int64_t composableId = 0;
  std::int64_t composableVersionId = 0;
  std::optional<std::int64_t> thumbnailRenderId{};
  std::optional<std::int64_t> defaultRenderId{};
  Instant createdAt{};
  Instant updatedAt{};
  TakeStatus status{};

  static constexpr std::string_view kName = "Take";
  static constexpr auto fields() {
    using T = Take;
    return std::tuple{record::field("id", &T::id),
                      record::field("uid", &T::uid),
                      record::field("sequence_number", &T::sequenceNumber),
                      record::field("content_version", &T::contentVersion),
                      record::field("composable_id", &T::composableId),
                      record::field("composable_version_id", &T::composableVersionId),
                      record::field("thumbnail_render_id", &T::thumbnailRenderId),
                      record::field("default_render_id", &T::defaultRenderId),
                      record::field("created_at", &T::createdAt),
                      record::field("updated_at", &T::updatedAt),
                      record::field("status", &T::status)};
  }
  VORLANE_VALUE_RECORD(Take)
};

}  // namespace vorlane
