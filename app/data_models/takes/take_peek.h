#pragma once

// The short summary of a take that lists and job cards show.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
  VORLANE_VALUE_RECORD(TakePeek)

  // Raises FormatError when one of the API record's times is not a timestamp.
  static TakePeek fromGql(const gql::GTakePeek& peek);
};

}  // namespace vorlane
