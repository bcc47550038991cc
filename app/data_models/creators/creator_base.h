#pragma once

// An account in short, as other records embed it (an owner, the sides of a credit transaction).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/data_models/common/value_record.h"
#include "app/utils/instant.h"

namespace vorlane {

struct CreatorBase {
  std::int64_t id = 0;
  std::string uid;
  std::optional<std::string> name{};
  std::string username;
  std::optional<std::string> profilePictureDownloadUrl{};
  std::optional<Instant> profilePictureDownloadExpire{};

  static constexpr std::string_view kName = "CreatorBase";
  VORLANE_VALUE_RECORD(CreatorBase)
};

}  // namespace vorlane
