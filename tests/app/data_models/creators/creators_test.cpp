/*
 * Checks the creator and workspace records, from the full account down to the roles and token
 * balances nested in it. Most account tests start from one complete JSON fixture, change a copy
 * and look at the value, the written JSON or the failure text that results. Key order, null for
 * absent values and millisecond times are checked as part of the written form. Equality, hash and
 * text form are checked as well, since unknown variants and signed addresses get special treatment
 * there.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "app/data_models/creators/creator_base.h"
#include "app/data_models/creators/creator_full.h"
#include "app/data_models/creators/workspace.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;
using testing_records::rewrite;

namespace {

// A workspace as it appears inside an account, also read alone as a WorkspaceBase. Its three times
// differ in form: milliseconds with Z, no fraction, and a one-digit fraction with an offset of two
// hours.
const char* kWorkspaceBase = R"({"id":7,"uid":"ws7","name":"Studio","status":{"status_type":"PrivateWorkspaceStatus"},
  "owner_id":3,"created_at":"2024-01-02T03:04:05.678Z","updated_at":"2024-02-02T03:04:05Z",
  "nested_updated_at":"2024-03-02T03:04:05.5+02:00"})";

// Returns a fresh value on each call, so a test may alter it freely. The values include edge cases
// that tests rely on: a null name, a fractional following_count, a token type without a variant
// and a signed picture address. Changing one of them breaks expectations further down.
Json account() {
  Json j = Json::parse(R"({"id":3,"uid":"c3","name":null,"email":"a@b.c","profile_picture_download_expire":null,
    "created_at":"2023-05-06T07:08:09.123Z","updated_at":"2024-05-06T07:08:09.999Z",
    "profile_picture_download_url":"https://cdn.example/p.jpg?Signature=s3cr3t","username":"ada",
    "fcm_tokens":[{"token":"tok","created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-01T00:00:01Z"}],
    "is_supercreator":true,
    "render_token_balance":{"balance":40,"token_balances":[{"balance":30,"token_type":"PurchasedCreditsTokenType"},
                                                          {"balance":10,"token_type":"NewKindTokenType"}]},
    "follower_count":2,"following_count":5.7,"bio":"hi","suspension":{"description":"spam"},
    "member_workspaces":[],"scene_count":11,"asset_count":4})");
  // Appended after parsing so that the workspace text exists once. It is the sole element, which
  // is why the tests address it as index 0.
  j["member_workspaces"].push_back(Json::parse(kWorkspaceBase));
  return j;
}

}  // namespace

// Checks the values that reading converts, then the full key list that writing produces.
TEST(CreatorFull, ReadsEveryFieldAndWritesEveryKeyInOrder) {
  const CreatorFull c = CreatorFull::fromJson(account());
  EXPECT_EQ(c.id, 3);
  EXPECT_FALSE(c.name);
  // The input is 5.7; the fraction is dropped, not rounded, which would give 6.
  EXPECT_EQ(c.followingCount, 5);
  // The last argument counts microseconds, so the .123 of the input is given as 123000.
  EXPECT_EQ(c.createdAt, Instant::fromCivil(2023, 5, 6, 7, 8, 9, 123000));
  // Fatal on failure, because the lines below index into the list.
  ASSERT_EQ(c.memberWorkspaces.size(), 1u);
  EXPECT_EQ(c.memberWorkspaces[0].status, WorkspaceStatus::private_());
  // Offsets are honoured; the fraction is cut to milliseconds.
  EXPECT_EQ(c.memberWorkspaces[0].nestedUpdatedAt, Instant::fromCivil(2024, 3, 2, 1, 4, 5, 500000));
  EXPECT_EQ(c.renderTokenBalance.tokenBalances[1].tokenType, TokenType::unknown());
  expectRoundTrip(c);

  // Walking the written object gives its keys in the order they were inserted. This relies on a
  // JSON type that keeps insertion order; one that sorts keys would fail the comparison.
  const Json written = c.toJson();
  std::vector<std::string> keys;
  for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
  // The list includes keys whose value is null, such as name, because absent values are written
  // and not skipped. A field added to the record has to be added here at the place where it is
  // written.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "uid", "name", "email", "profile_picture_download_expire", "created_at",
                                      "updated_at", "profile_picture_download_url", "username", "fcm_tokens",
                                      "is_supercreator", "render_token_balance", "follower_count", "following_count",
                                      "bio", "suspension", "member_workspaces", "scene_count", "asset_count"}));
  EXPECT_EQ(written["created_at"], "2023-05-06T07:08:09.123Z");
  // The input 03:04:05.5+02:00 is two hours ahead of UTC, so it is written as 01:04:05.500Z. The
  // original offset is not kept.
  EXPECT_EQ(written["member_workspaces"][0]["nested_updated_at"], "2024-03-02T01:04:05.500Z");
  // An unknown credit kind keeps no trace of its text.
  EXPECT_EQ(written["render_token_balance"]["token_balances"][1]["token_type"], "UnknownTokenType");
}

// A missing key and an explicit null must mean the same for these six fields, and both must be
// written as null. Each key is therefore tried both ways on a fresh account.
TEST(CreatorFull, AbsentOptionalsAreWrittenAsNull) {
  for (const char* key :
       {"suspension", "bio", "name", "email", "profile_picture_download_url", "profile_picture_download_expire"}) {
    for (const bool asNull : {false, true}) {
      Json j = account();
      if (asNull) j[key] = nullptr;
      else j.erase(key);
      const CreatorFull c = CreatorFull::fromJson(j);
      const Json written = c.toJson();
      // Must come before the lookup below and stop the test on failure: indexing a const JSON
      // object with a key it lacks is undefined behaviour.
      ASSERT_TRUE(written.contains(key)) << key;
      EXPECT_TRUE(written[key].is_null()) << key;
      expectRoundTrip(c);
    }
  }
}

// Each row changes one value of a valid account and expects the failure to name the record, the
// path and the cause. The path must stay complete through nested records and lists.
TEST(CreatorFull, FailuresNameTheKeyAtAnyDepth) {
  struct Case {
    const char* pointer;  // JSON pointer of the value to change
    Json value;           // the new value; discarded: the key removed
    const char* failure;
  };
  // A marker for "remove this key". Null cannot play that part, because null is itself one of the
  // values under test and gives a different message from a missing key.
  const Json gone = Json::value_t::discarded;
  // The pointer /member_workspaces/0/owner_id corresponds to member_workspaces[0].owner_id in the
  // message. The two bad scene_count rows fail for different reasons: "11" is not a number at all,
  // while 1e300 is a number that does not fit into 64 bits and must not be cast.
  const Case cases[] = {
      {"/member_workspaces", gone, "CreatorFull member_workspaces: missing required value"},
      {"/member_workspaces", nullptr, "CreatorFull member_workspaces: required value is null"},
      {"/uid", 5, "CreatorFull uid: expected string, got integer"},
      {"/is_supercreator", "yes", "CreatorFull is_supercreator: expected boolean, got string"},
      {"/scene_count", "11", "CreatorFull scene_count: expected integer, got string"},
      {"/scene_count", 1e300, "CreatorFull scene_count: integer beyond 64 bits: 1e+300"},
      {"/created_at", "yesterday", "CreatorFull created_at: Invalid date format yesterday"},
      {"/render_token_balance", Json::array(), "CreatorFull render_token_balance: expected object, got array"},
      {"/render_token_balance/token_balances/0/token_type", 3,
       "CreatorFull render_token_balance.token_balances[0].token_type: expected string, got integer"},
      {"/member_workspaces/0/owner_id", gone, "CreatorFull member_workspaces[0].owner_id: missing required value"},
      {"/member_workspaces/0/status", gone, "CreatorFull member_workspaces[0].status: missing required value"},
      {"/member_workspaces/0/status/status_type", 4,
       "CreatorFull member_workspaces[0].status.status_type: expected string, got integer"},
      {"/member_workspaces/0", "ws7", "CreatorFull member_workspaces[0]: expected object, got string"},
      {"/fcm_tokens/0/updated_at", false, "CreatorFull fcm_tokens[0].updated_at: expected string, got boolean"},
      {"/suspension/description", gone, "CreatorFull suspension.description: missing required value"},
  };
  for (const auto& c : cases) {
    Json j = account();
    const Json::json_pointer at(c.pointer);
    // Removal goes through the parent: for /member_workspaces/0/owner_id the parent is
    // /member_workspaces/0 and the erased key is owner_id. Erasing by key needs an object as the
    // parent, so a row that removes a list element would not work here.
    if (c.value.is_discarded()) j[at.parent_pointer()].erase(at.back());
    else j[at] = c.value;
    EXPECT_EQ(readFailure<CreatorFull>(j), c.failure) << c.pointer;
  }
  // At the root there is no key to name, so the path is empty and the message has a space before
  // the colon.
  EXPECT_EQ(readFailure<CreatorFull>(Json::array()), "CreatorFull : expected an object, got array");
  // The list is required but may be empty; only a missing or null one fails.
  Json empty = account();
  empty["member_workspaces"] = Json::array();
  EXPECT_TRUE(CreatorFull::fromJson(empty).memberWorkspaces.empty());
}

TEST(CreatorFull, EqualityAndHashFollowEveryFieldAndListOrder) {
  const CreatorFull c = CreatorFull::fromJson(account());
  CreatorFull twoWorkspaces = c;
  // The copy differs from the first workspace in its id alone. That is enough to make swapping the
  // two visible; with identical elements the check below would prove nothing.
  WorkspaceBase other = c.memberWorkspaces[0];
  other.id = 8;
  twoWorkspaces.memberWorkspaces.push_back(other);
  CreatorFull swapped = twoWorkspaces;
  std::swap(swapped.memberWorkspaces[0], swapped.memberWorkspaces[1]);
  EXPECT_NE(twoWorkspaces, swapped);
  // Unequal values may share a hash in general, so this holds for the data at hand. It would fail
  // for a hash that combined list elements without regard to order.
  EXPECT_NE(twoWorkspaces.hash(), swapped.hash());

  CreatorFull noBio = c;
  noBio.bio.reset();
  CreatorFull emptyBio = c;
  emptyBio.bio = "";
  // Absent and empty text are different values, although both would show nothing to a user.
  EXPECT_NE(noBio, emptyBio);
  EXPECT_NE(c, noBio);
  // Three values go in and two stay: the account read back from its own JSON must have the same
  // hash and be equal to c, while the one without a bio is separate.
  std::unordered_set<CreatorFull> set{c, CreatorFull::fromJson(c.toJson()), noBio};
  EXPECT_EQ(set.size(), 2u);
}

TEST(CreatorFull, TextFormNamesFieldsAndHidesTheSignedQuery) {
  const CreatorFull c = CreatorFull::fromJson(account());
  const std::string text = c.toString();
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // text begins with this prefix. Times are shown with a space where the JSON has a T.
  EXPECT_EQ(text.rfind("CreatorFull(id: 3, uid: c3, name: null, email: a@b.c, profilePictureDownloadExpire: null, "
                       "createdAt: 2023-05-06 07:08:09.123Z, ",
                       0),
            0u)
      << text;
  // The query after the question mark must not appear, while the address before it must, as the
  // next check shows.
  EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
  EXPECT_NE(text.find("profilePictureDownloadUrl: https://cdn.example/p.jpg?"), std::string::npos) << text;
  EXPECT_NE(text.find("suspension: CreatorSuspension(description: spam)"), std::string::npos) << text;
  EXPECT_NE(text.find("status: WorkspaceStatus.private()"), std::string::npos) << text;
  EXPECT_NE(text.find("tokenType: TokenType.purchasedCredit()"), std::string::npos) << text;
}

// The text a status was read with affects only the written JSON. Equality, hash and text form look
// at the variant alone, so an archived status equals unknown() but still writes
// ArchivedWorkspaceStatus.
TEST(WorkspaceStatus, KeepsTheTextItWasReadWith) {
  struct Case {
    const char* json;
    WorkspaceStatus status;
    const char* written;
  };
  const Case cases[] = {
      {R"({"status_type":"PrivateWorkspaceStatus"})", WorkspaceStatus::private_(),
       R"({"status_type":"PrivateWorkspaceStatus"})"},
      {R"({"status_type":"DeletedWorkspaceStatus"})", WorkspaceStatus::deleted(),
       R"({"status_type":"DeletedWorkspaceStatus"})"},
      {R"({"status_type":"ArchivedWorkspaceStatus"})", WorkspaceStatus::unknown(),
       R"({"status_type":"ArchivedWorkspaceStatus"})"},
      {R"({"status_type":"privateWorkspaceStatus"})", WorkspaceStatus::unknown(),
       R"({"status_type":"privateWorkspaceStatus"})"},
      {R"({})", WorkspaceStatus::unknown(), R"({"status_type":"UnknownWorkspaceStatus"})"},
      {R"({"status_type":null})", WorkspaceStatus::unknown(), R"({"status_type":"UnknownWorkspaceStatus"})"},
  };
  for (const auto& c : cases) {
    const WorkspaceStatus s = WorkspaceStatus::fromJson(Json::parse(c.json));
    EXPECT_EQ(s, c.status) << c.json;
    // Follows from equality: values that compare equal must share a hash, so the kept text must
    // stay out of both.
    EXPECT_EQ(s.hash(), c.status.hash()) << c.json;
    EXPECT_EQ(s.toString(), c.status.toString()) << c.json;
    EXPECT_EQ(s.toJson().dump(), c.written) << c.json;
  }
  EXPECT_EQ(WorkspaceStatus::unknown().toString(), "WorkspaceStatus.unknown()");
  EXPECT_EQ(readFailure<WorkspaceStatus>(Json::parse(R"({"status_type":["x"]})")),
            "WorkspaceStatus status_type: expected string, got array");
  const WorkspaceStatus s = WorkspaceStatus::deleted();
  // The three calls differ in what they ask of the caller. map has a handler for each variant;
  // maybeMap takes its fallback first and is given only some handlers here; mapOrNull has no
  // fallback and returns an empty result when no handler fits.
  EXPECT_EQ(s.map([](const WorkspaceStatusPrivate&) { return 1; }, [](const WorkspaceStatusDeleted&) { return 2; },
                  [](const WorkspaceStatusUnknown&) { return 3; }),
            2);
  EXPECT_EQ(s.maybeMap([] { return 0; }, [](const WorkspaceStatusPrivate&) { return 1; }), 0);
  EXPECT_EQ(s.mapOrNull([](const WorkspaceStatusDeleted&) { return 2; }), 2);
  EXPECT_FALSE(s.mapOrNull([](const WorkspaceStatusPrivate&) { return 1; }));
}

// Permissions are bare strings in a list, without a discriminator object around them. Unlike a
// workspace status, an unknown one loses its text: EditorRole is written as
// UnknownWorkspaceRolePermission, though it keeps its place in the list.
TEST(WorkspaceRolePermission, ListsKeepOrderAndForgetUnknownTexts) {
  EXPECT_EQ(rewrite<WorkspaceRoleData>(R"({"role_permissions":["OwnerWorkspaceRolePermission","EditorRole"]})"),
            R"({"role_permissions":["OwnerWorkspaceRolePermission","UnknownWorkspaceRolePermission"]})");
  const auto roles = WorkspaceRolePermission::fromJsonStringList(
      Json::parse(R"(["OwnerWorkspaceRolePermission","EditorRole","AdminWorkspaceRolePermission"])"));
  EXPECT_EQ(roles, (std::vector<WorkspaceRolePermission>{WorkspaceRolePermission::ownerRole(),
                                                         WorkspaceRolePermission::unknown(),
                                                         WorkspaceRolePermission::adminRole()}));
  EXPECT_EQ(WorkspaceRolePermission::toJsonStringList(roles).dump(),
            R"(["OwnerWorkspaceRolePermission","UnknownWorkspaceRolePermission","AdminWorkspaceRolePermission"])");
  // A number in the list fails the whole read and is not taken as an unknown permission. The text
  // from rewrite starts with "error" and has no record name, unlike that from readFailure.
  EXPECT_EQ(rewrite<WorkspaceRoleData>(R"({"role_permissions":["OwnerWorkspaceRolePermission",1]})"),
            "error role_permissions[1]: expected string, got integer");
  EXPECT_EQ(roles[1].toString(), "WorkspaceRolePermission.unknown()");
  EXPECT_EQ(roles[0].when([](const WorkspaceRolePermissionAdminRole&) { return 'a'; },
                          [](const WorkspaceRolePermissionOwnerRole&) { return 'o'; },
                          [](const WorkspaceRolePermissionUnknown&) { return 'u'; }),
            'o');
}

TEST(RenderTokenWalletBalance, IntegersTruncateTowardZero) {
  EXPECT_EQ(rewrite<RenderTokenWalletBalance>(R"({"balance":12.9,"token_balances":[]})"),
            R"({"balance":12,"token_balances":[]})");
  // Separates truncation from rounding down, which would give -13. The positive case above gives
  // 12 under both.
  EXPECT_EQ(rewrite<RenderTokenWalletBalance>(R"({"balance":-12.9,"token_balances":[]})"),
            R"({"balance":-12,"token_balances":[]})");
  // An empty list of balances is fine, as above, but leaving the key out is an error even when the
  // total is present.
  EXPECT_EQ(rewrite<RenderTokenWalletBalance>(R"({"balance":12})"), "error token_balances: missing required value");
}

// The full workspace and the base record share keys but write them in different orders, and each
// order is checked by position.
TEST(Workspace, KeepsItsOwnKeyOrderAndReadsMembers) {
  const char* text = R"({"id":7,"uid":"ws7","name":"Studio","owner_id":3,"status":{"status_type":"Other"},
    "created_at":"2024-01-02T03:04:05.678Z","updated_at":"2024-02-02T03:04:05.000Z",
    "nested_updated_at":"2024-03-02T03:04:05.000Z","scene_count":2,
    "members":[{"id":3,"uid":"c3","profile_picture_download_expire":"2024-06-01T00:00:00Z","username":"ada",
                "following":false,"workspace_role_data":{"role_permissions":["OwnerWorkspaceRolePermission"]}},
               {"id":4,"uid":"c4","username":"bo","name":"Bo","following":true}]})";
  const Workspace w = Workspace::fromJson(Json::parse(text));
  // Fatal on failure, since both members are indexed below.
  ASSERT_EQ(w.members.size(), 2u);
  EXPECT_FALSE(w.members[1].workspaceRoleData);
  EXPECT_EQ(w.members[0].workspaceRoleData->rolePermissions[0], WorkspaceRolePermission::ownerRole());
  expectRoundTrip(w);
  const Json written = w.toJson();
  EXPECT_EQ(written.begin().key(), "id");
  // Position 3 is the fourth key, after id, uid and name. Here it is owner_id, while the base
  // record checked at the end has status in that place.
  EXPECT_EQ(std::next(written.begin(), 3).key(), "owner_id");
  EXPECT_EQ(written["status"]["status_type"], "Other");
  // This member left out three optional keys, and each is written as null in its fixed place
  // between the others.
  EXPECT_EQ(written["members"][1].dump(),
            R"({"id":4,"uid":"c4","profile_picture_download_expire":null,"profile_picture_download_url":null,)"
            R"("username":"bo","name":"Bo","following":true,"workspace_role_data":null})");

  const WorkspaceBase base = WorkspaceBase::fromJson(Json::parse(kWorkspaceBase));
  expectRoundTrip(base);
  EXPECT_EQ(std::next(base.toJson().begin(), 3).key(), "status");
  // Fields not named here keep their defaults, so this covers a creator with its optional name and
  // address unset. The time ends in 123 milliseconds, which a round trip limited to whole seconds
  // would lose.
  expectRoundTrip(CreatorBase{
      .id = 1, .uid = "u", .username = "n", .profilePictureDownloadExpire = Instant::fromMillis(1700000000123)});
}
