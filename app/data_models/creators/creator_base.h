#pragma once

// An account in short, as other records embed it (an owner, the sides of a credit transaction).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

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
  static constexpr auto fields() {
    using R = CreatorBase;
    return std::tuple{record::field("id", &R::id),
                      record::field("uid", &R::uid),
                      record::field("name", &R::name),
                      record::field("username", &R::username),
                      record::field("profile_picture_download_url", &R::profilePictureDownloadUrl).signedUrl(),
                      record::field("profile_picture_download_expire", &R::profilePictureDownloadExpire)};
  }
  VORLANE_VALUE_RECORD(CreatorBase)
};

}  // namespace vorlane
