#pragma once

// The short form of a render that lists and job cards show.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/data_models/common/value_record.h"
#include "app/data_models/renders/render_status.h"
#include "app/utils/instant.h"

namespace vorlane {

namespace gql {
class GRenderPeek;
}

struct RenderPeek {
  std::int64_t id = 0;
  std::string uid;
  Instant createdAt{};
  Instant updatedAt{};
  std::optional<std::string> thumbnailDownloadUrl{};
  double aspectRatioAsFraction = 0;
  // Kept as the service's text, also for render kinds this version does not know.
  std::string renderTypeKey;
  std::optional<std::int64_t> renderDurationSeconds{};
  RenderStatus status{};
  std::int64_t ownerId = 0;

  static constexpr std::string_view kName = "RenderPeek";
  VORLANE_VALUE_RECORD(RenderPeek)

  // Raises FormatError when one of the API record's times is not a timestamp.
  static RenderPeek fromGql(const gql::GRenderPeek& peek);
};

}  // namespace vorlane
