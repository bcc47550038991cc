#pragma once

// The short summary of a take that lists and job cards show.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/data_models/common/value_record.h"
#include "app/data_models/takes/take_status.h"
#include "app/utils/instant.h"

namespace vorlane {

namespace gql {
class GTakePeek;
}

struct TakePeek {
  std::int64_t id = 0;
  std::string uid;
  std::int64_t sequenceNumber = 0;
  Instant createdAt{};
  Instant updatedAt{};
  Instant nestedUpdatedAt{};
  std::optional<std::string> thumbnailDownloadUrl{};
  double aspectRatioAsFraction = 0;
  std::string takeTypeKey;
  std::optional<std::int64_t> takeDurationSeconds{};
  TakeStatus status{};

  static constexpr std::string_view kName = "TakePeek";
  static constexpr auto fields() {
    using R = TakePeek;
    return std::tuple{record::field("id", &R::id),
                      record::field("uid", &R::uid),
                      record::field("sequence_number", &R::sequenceNumber),
                      record::field("created_at", &R::createdAt),
                      record::field("updated_at", &R::updatedAt),
                      record::field("nested_updated_at", &R::nestedUpdatedAt),
                      record::field("thumbnail_download_url", &R::thumbnailDownloadUrl).signedUrl(),
                      record::field("aspect_ratio_as_fraction", &R::aspectRatioAsFraction),
                      record::field("take_type_key", &R::takeTypeKey),
                      record::field("take_duration_seconds", &R::takeDurationSeconds),
                      record::field("status", &R::status)};
  }
  VORLANE_VALUE_RECORD(TakePeek)

  // Raises FormatError when one of the API record's times is not a timestamp.
  static TakePeek fromGql(const gql::GTakePeek& peek);
};

}  // namespace vorlane
