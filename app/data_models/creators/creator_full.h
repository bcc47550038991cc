/*
 * Gathers an account's identity, social counts, wallet and workspaces in one record that owns its
 * nested records by value. Optionals mark what may be missing, while counts, flags and lists start
 * at zero, false and empty.
 */
#pragma once

// The signed-in account's own record: its wallet and the workspaces it belongs to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_models/common/value_record.h"
#include "app/data_models/creators/render_token_wallet_balance.h"
#include "app/data_models/creators/workspace_base.h"
#include "app/data_models/fcm_tokens/fcm_token.h"
#include "app/utils/instant.h"

namespace vorlane {

struct CreatorSuspension {
  std::string description;

  static constexpr std::string_view kName = "CreatorSuspension";
  VORLANE_VALUE_RECORD(CreatorSuspension)
};

struct CreatorFull {
  std::int64_t id = 0;
  std::string uid;
  std::optional<std::string> name{};
  std::optional<std::string> email{};
  // The expiry and the URL are separate optionals, so one can be set without the other.
  std::optional<Instant> profilePictureDownloadExpire{};
  Instant createdAt{};
  Instant updatedAt{};
  std::optional<std::string> profilePictureDownloadUrl{};
  std::string username;
  std::vector<FCMToken> fcmTokens{};
  bool isSupercreator = false;
  RenderTokenWalletBalance renderTokenBalance{};
  std::int64_t followerCount = 0;
  std::int64_t followingCount = 0;
  std::optional<std::string> bio{};
  // An empty optional means there is no suspension record; a record with an empty description
  // still counts as one.
  std::optional<CreatorSuspension> suspension{};
  std::vector<WorkspaceBase> memberWorkspaces{};
  std::int64_t sceneCount = 0;
  std::int64_t assetCount = 0;

  static constexpr std::string_view kName = "CreatorFull";
  VORLANE_VALUE_RECORD(CreatorFull)
};

}  // namespace vorlane
