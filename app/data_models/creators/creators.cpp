// The creator and workspace records, from their field lists.

#include "app/data_models/common/value_record_impl.h"
#include "app/data_models/creators/creator_base.h"
#include "app/data_models/creators/creator_full.h"
#include "app/data_models/creators/creator_peek.h"
#include "app/data_models/creators/render_token_wallet_balance.h"
#include "app/data_models/creators/workspace.h"
#include "app/data_models/creators/workspace_base.h"
#include "app/data_models/creators/workspace_status.h"

namespace vorlane {

// Binds the string keys of the account, workspace and wallet records to their members. A key is
// paired with a pointer to member, so the order of entries need not follow the order of
// declaration. The list of a record stands directly above its VORLANE_DEFINE_VALUE_RECORD line,
// because fields() has a deduced return type and is unusable before its body. Nested records, such
// as WorkspaceRoleData inside CreatorPeek, come before the record that holds them.
VORLANE_DEFINE_RECORD_UNION(WorkspaceStatus)

constexpr auto CreatorBase::fields() {
  using R = CreatorBase;
  // These six keys recur in CreatorPeek and CreatorFull, yet the three lists are written out
  // separately. A profile key that is renamed or added for all of them has to be changed in three
  // places.
  return std::tuple{record::field("id", &R::id),
                    record::field("uid", &R::uid),
                    record::field("name", &R::name),
                    record::field("username", &R::username),
                    record::field("profile_picture_download_url", &R::profilePictureDownloadUrl).signedUrl(),
                    record::field("profile_picture_download_expire", &R::profilePictureDownloadExpire)};
}
VORLANE_DEFINE_VALUE_RECORD(CreatorBase)

constexpr auto WorkspaceRoleData::fields() {
  return std::tuple{record::field("role_permissions", &WorkspaceRoleData::rolePermissions)};
}
VORLANE_DEFINE_VALUE_RECORD(WorkspaceRoleData)

constexpr auto CreatorPeek::fields() {
  using R = CreatorPeek;
  // Adds following and workspace_role_data to the six keys of CreatorBase. Of the two picture
  // fields only the URL is marked signedUrl(); the expiry is an ordinary field.
  return std::tuple{record::field("id", &R::id),
                    record::field("uid", &R::uid),
                    record::field("profile_picture_download_expire", &R::profilePictureDownloadExpire),
                    record::field("profile_picture_download_url", &R::profilePictureDownloadUrl).signedUrl(),
                    record::field("username", &R::username),
                    record::field("name", &R::name),
                    record::field("following", &R::following),
                    record::field("workspace_role_data", &R::workspaceRoleData)};
}
VORLANE_DEFINE_VALUE_RECORD(CreatorPeek)

constexpr auto WorkspaceBase::fields() {
  using R = WorkspaceBase;
  // status stands before owner_id here and after it in Workspace. That does not affect which
  // member a key fills, since the pairing is by pointer.
  return std::tuple{record::field("id", &R::id),
                    record::field("uid", &R::uid),
                    record::field("name", &R::name),
                    record::field("status", &R::status),
                    record::field("owner_id", &R::ownerId),
                    record::field("created_at", &R::createdAt),
                    record::field("updated_at", &R::updatedAt),
                    record::field("nested_updated_at", &R::nestedUpdatedAt)};
}
VORLANE_DEFINE_VALUE_RECORD(WorkspaceBase)

constexpr auto Workspace::fields() {
  using R = Workspace;
  // Repeats the eight keys of WorkspaceBase and adds scene_count and members. The two lists are
  // not shared, so a key meant for both records has to be added twice.
  return std::tuple{record::field("id", &R::id),
                    record::field("uid", &R::uid),
                    record::field("name", &R::name),
                    record::field("owner_id", &R::ownerId),
                    record::field("status", &R::status),
                    record::field("created_at", &R::createdAt),
                    record::field("updated_at", &R::updatedAt),
                    record::field("nested_updated_at", &R::nestedUpdatedAt),
                    record::field("scene_count", &R::sceneCount),
                    record::field("members", &R::members)};
}
VORLANE_DEFINE_VALUE_RECORD(Workspace)

constexpr auto TokenTypeBalance::fields() {
  // The key balance occurs again in RenderTokenWalletBalance: here it belongs to one token_type,
  // there to the wallet.
  return std::tuple{record::field("balance", &TokenTypeBalance::balance),
                    record::field("token_type", &TokenTypeBalance::tokenType)};
}
VORLANE_DEFINE_VALUE_RECORD(TokenTypeBalance)

constexpr auto RenderTokenWalletBalance::fields() {
  // The two values are bound independently: nothing here checks that balance equals the sum of the
  // amounts in token_balances.
  return std::tuple{record::field("balance", &RenderTokenWalletBalance::balance),
                    record::field("token_balances", &RenderTokenWalletBalance::tokenBalances)};
}
VORLANE_DEFINE_VALUE_RECORD(RenderTokenWalletBalance)

constexpr auto CreatorSuspension::fields() {
  return std::tuple{record::field("description", &CreatorSuspension::description)};
}
VORLANE_DEFINE_VALUE_RECORD(CreatorSuspension)

constexpr auto CreatorFull::fields() {
  using R = CreatorFull;
  // member_workspaces holds WorkspaceBase records, which have no members key, so the account
  // carries its workspaces without their member lists. Suspension, wallet and workspaces are whole
  // records nested under a single key, not flattened into this list.
  return std::tuple{record::field("id", &R::id),
                    record::field("uid", &R::uid),
                    record::field("name", &R::name),
                    record::field("email", &R::email),
                    record::field("profile_picture_download_expire", &R::profilePictureDownloadExpire),
                    record::field("created_at", &R::createdAt),
                    record::field("updated_at", &R::updatedAt),
                    record::field("profile_picture_download_url", &R::profilePictureDownloadUrl).signedUrl(),
                    record::field("username", &R::username),
                    record::field("fcm_tokens", &R::fcmTokens),
                    record::field("is_supercreator", &R::isSupercreator),
                    record::field("render_token_balance", &R::renderTokenBalance),
                    record::field("follower_count", &R::followerCount),
                    record::field("following_count", &R::followingCount),
                    record::field("bio", &R::bio),
                    record::field("suspension", &R::suspension),
                    record::field("member_workspaces", &R::memberWorkspaces),
                    record::field("scene_count", &R::sceneCount),
                    record::field("asset_count", &R::assetCount)};
}
VORLANE_DEFINE_VALUE_RECORD(CreatorFull)

}  // namespace vorlane
