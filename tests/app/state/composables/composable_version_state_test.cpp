/*
 * Checks the value behaviour of composable version states and their failures: equality and
 * hashing, partial copies, dispatch by variant, and the text and log forms. The values come from
 * seeded version 3202 and one fixed instant, with version 3201 standing in where other data is
 * wanted, so a case differs just where it means to. One list of variants feeds both the dispatch
 * test and the log test, and the dispatch test relies on the order of that list. No test changes
 * shared state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/state/composables/composable_version_state.h"
#include "tests/support/composable_seed.h"

namespace vorlane {
namespace {

// Parses the seed's JSON on each call, so two calls with one id give separately built versions
// that must still compare equal by value. The lookup is dereferenced at once, so the id has to
// exist in the seed.
ComposableVersion seededVersion(std::int64_t id) {
  return ComposableVersion::fromJson(*fakes::composableSeed().version(id));
}

// A fixed instant keeps the expected texts and equalities independent of when the test runs.
const Instant kT0 = Instant::parseIso("2026-12-15T10:00:00.000000Z");

// Only the load time and the failure vary. The three flags are fixed at downloaded true, extracted
// false and wasLocalBuilding false, and the copy and text tests below count on those values.
ComposableVersionState syncedAt(Instant loadTime, std::optional<CVFailure> failure = std::nullopt) {
  return ComposableVersionState::synced(seededVersion(3202), LoadSource::cache(kT0), loadTime, true, false, false,
                                        std::move(failure));
}

// Every variant, built as the screens build them.
std::vector<ComposableVersionState> everyVariant() {
  const ComposableVersion v = seededVersion(3202);
  // The position in this list is the number the dispatch test expects back, from 0 for synced to
  // 10 for deleted. A variant inserted in the middle shifts the literal indexes used there, such
  // as 3 for extracting and 6 for retrying.
  return {syncedAt(kT0),
          ComposableVersionState::notSynced(),
          ComposableVersionState::updating(0.5, v),
          ComposableVersionState::extracting(v),
          ComposableVersionState::buildingDelta(0.2, "Packing", "Packing the scene", v),
          ComposableVersionState::building(v),
          ComposableVersionState::retrying(v),
          ComposableVersionState::cancelling(v),
          ComposableVersionState::deleting(v),
          ComposableVersionState::updatingDetails(v),
          ComposableVersionState::deleted()};
}

TEST(ComposableVersionStateTest, EqualityAndHashFollowEveryField) {
  const ComposableVersion v = seededVersion(3202);
  // NaN is unequal to itself under ==, so comparing progress with that operator alone would make a
  // state differ from its own copy.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    ComposableVersionState a;
    ComposableVersionState b;
    bool equal;
  };
  // Each row pairs two states that are the same or differ in one respect. Zero and minus zero are
  // equal numbers with different bit patterns, so that row also demands a hash that does not
  // simply take the raw bits of the progress.
  const std::vector<Case> cases = {
      {"synced, load time differs", syncedAt(kT0), syncedAt(kT0 + Duration(1)), false},
      {"synced, same fields", syncedAt(kT0), syncedAt(kT0), true},
      {"synced, failure differs", syncedAt(kT0, CVFailure::retryFailure("x", kT0)),
       syncedAt(kT0, CVFailure::cancelFailure("x", kT0)), false},
      {"synced, cache store time differs",
       ComposableVersionState::synced(v, LoadSource::cache(std::nullopt), kT0, true, false, false),
       ComposableVersionState::synced(v, LoadSource::cache(kT0), kT0, true, false, false), false},
      {"not synced, no errors", ComposableVersionState::notSynced(), ComposableVersionState::notSynced(), true},
      {"not synced, error times differ", ComposableVersionState::notSynced(CVSyncError{"Offline", kT0}),
       ComposableVersionState::notSynced(CVSyncError{"Offline", kT0 + Duration(1)}), false},
      {"not synced, error or none", ComposableVersionState::notSynced(CVSyncError{"Offline", kT0}),
       ComposableVersionState::notSynced(), false},
      {"building delta, progress differs", ComposableVersionState::buildingDelta(0.2, "m", "d", v),
       ComposableVersionState::buildingDelta(0.4, "m", "d", v), false},
      {"building delta, equal progress", ComposableVersionState::buildingDelta(0.4, "m", "d", v),
       ComposableVersionState::buildingDelta(0.4, "m", "d", v), true},
      {"updating, the same NaN", ComposableVersionState::updating(nan, v), ComposableVersionState::updating(nan, v),
       true},
      {"updating, zero and minus zero", ComposableVersionState::updating(0.0, v),
       ComposableVersionState::updating(-0.0, v), true},
      {"same data, other variant", ComposableVersionState::building(v), ComposableVersionState::retrying(v), false},
      {"other data", ComposableVersionState::extracting(v), ComposableVersionState::extracting(seededVersion(3201)),
       false},
      {"deleted", ComposableVersionState::deleted(), ComposableVersionState::deleted(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison is passed as a bool, so a failure prints just true or false and the trace has
    // to name the row.
    EXPECT_EQ(c.a == c.b, c.equal);
    if (c.equal) {
      // Hashes are compared for equal pairs alone, because unequal values are allowed to collide.
      EXPECT_EQ(c.a.hash(), c.b.hash());
    }
  }
}

// The failure argument has three meanings: left out keeps the old failure, nullopt clears it, and
// a value replaces it. A plain optional that defaults to nullopt could not tell the first two
// apart.
TEST(ComposableVersionStateTest, CopyWithTellsALeftOutFailureFromNone) {
  const CVFailure failure = CVFailure::extractingFailure("Exception: no space", kT0);
  // The state is a temporary that ends with this statement, so its synced part is copied out by
  // value; a pointer into it would dangle.
  const auto s = *syncedAt(kT0, failure).syncedOrNull();

  EXPECT_EQ(s.copyWith(), s);
  // A designated initialiser leaves unnamed members at their defaults, so the default for failure
  // has to mean "keep".
  EXPECT_EQ(s.copyWith({.downloaded = false}).failure, failure);
  EXPECT_EQ(s.copyWith({.failure = std::nullopt}).failure, std::nullopt);
  EXPECT_EQ(s.copyWith({.failure = CVFailure::updateFailure("u", kT0)}).failure, CVFailure::updateFailure("u", kT0));

  // Each value given here differs from the one in s, for instance version 3202 becomes 3201 and
  // downloaded goes from true to false. An argument that copyWith ignored would therefore show up
  // below.
  const auto changed = s.copyWith({.data = seededVersion(3201),
                                   .loadSource = LoadSource::websocketFullUpdate(),
                                   .loadTime = kT0 + std::chrono::seconds(3),
                                   .downloaded = false,
                                   .extracted = true,
                                   .wasLocalBuilding = true});
  EXPECT_EQ(changed.data, seededVersion(3201));
  EXPECT_EQ(changed.loadSource, LoadSource::websocketFullUpdate());
  EXPECT_EQ(changed.loadTime, kT0 + std::chrono::seconds(3));
  EXPECT_FALSE(changed.downloaded);
  EXPECT_TRUE(changed.extracted);
  EXPECT_TRUE(changed.wasLocalBuilding);
  EXPECT_EQ(changed.failure, failure);
}

TEST(ComposableVersionStateTest, DispatchReachesEveryDeclaredVariant) {
  const auto variants = everyVariant();
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const ComposableVersionState& s = variants[i];
    // Each callback accepts one concrete variant and returns its place in the list, so the
    // retrying state at index 6 must come back as 6.
    const std::size_t reached =
        s.map([](const cv_state::Synced&) { return 0u; }, [](const cv_state::NotSynced&) { return 1u; },
              [](const cv_state::Updating&) { return 2u; }, [](const cv_state::Extracting&) { return 3u; },
              [](const cv_state::BuildingDelta&) { return 4u; }, [](const cv_state::Building&) { return 5u; },
              [](const cv_state::Retrying&) { return 6u; }, [](const cv_state::Cancelling&) { return 7u; },
              [](const cv_state::Deleting&) { return 8u; }, [](const cv_state::UpdatingDetails&) { return 9u; },
              [](const cv_state::Deleted&) { return 10u; });
    EXPECT_EQ(reached, i);
    // The fallback comes first and takes no state; it answers for the ten variants without a
    // handler here.
    EXPECT_EQ(s.maybeMap([] { return std::string("else"); },
                         [](const cv_state::Retrying&) { return std::string("retrying"); }),
              i == 6 ? "retrying" : "else");
    // A variant without a handler gives nullopt, so only index 3 yields the id 3202.
    EXPECT_EQ(s.mapOrNull([](const cv_state::Extracting& e) { return e.data.id; }),
              i == 3 ? std::optional<std::int64_t>(3202) : std::nullopt);
    // Every variant but not-synced and deleted carries the version.
    EXPECT_EQ(s.data() != nullptr, i != 1 && i != 10) << s.toString();
    // Busy runs from updating at 2 to cancelling at 7. Deleting at 8 and updatingDetails at 9
    // carry a version but do not count as busy.
    EXPECT_EQ(s.isBusy(), i >= 2 && i <= 7) << s.toString();
  }

  // The order again matches the numbers returned below. Message and time are the same throughout,
  // so the failures differ in kind alone.
  const std::vector<CVFailure> failures = {
      CVFailure::buildingFailure("m", kT0), CVFailure::retryFailure("m", kT0),      CVFailure::cancelFailure("m", kT0),
      CVFailure::updateFailure("m", kT0),   CVFailure::extractingFailure("m", kT0), CVFailure::openFailure("m", kT0),
      CVFailure::deletionFailure("m", kT0), CVFailure::compactingFailure("m", kT0)};
  for (std::size_t i = 0; i < failures.size(); ++i) {
    const std::size_t reached = failures[i].map(
        [](const cv_failure::BuildingFailure&) { return 0u; }, [](const cv_failure::RetryFailure&) { return 1u; },
        [](const cv_failure::CancelFailure&) { return 2u; }, [](const cv_failure::UpdateFailure&) { return 3u; },
        [](const cv_failure::ExtractingFailure&) { return 4u; }, [](const cv_failure::OpenFailure&) { return 5u; },
        [](const cv_failure::DeletionFailure&) { return 6u; }, [](const cv_failure::CompactingFailure&) { return 7u; });
    EXPECT_EQ(reached, i);
    EXPECT_EQ(failures[i].message(), "m");
    EXPECT_EQ(failures[i].timestamp(), kT0);
    // Comparing with the earlier entries covers each pair once, 28 pairs for eight kinds, and
    // shows that the kind takes part in equality.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(failures[i], failures[j]);
  }
}

TEST(ComposableVersionStateTest, TextFormsNameTheFieldsInOrderAndLogWithoutSignatures) {
  const ComposableVersion v = seededVersion(3202);
  struct Case {
    ComposableVersionState state;
    std::string begins;
    std::string ends;
  };
  // Only the start and end of each text are given, since the version's own text lies between them.
  // An empty ending matches any text, so those rows rest on the beginning.
  const std::vector<Case> cases = {
      {syncedAt(kT0), "ComposableVersionState.synced(data: ComposableVersion(", ", failure: null)"},
      {syncedAt(kT0, CVFailure::retryFailure("Try later", kT0)), "ComposableVersionState.synced(data: ",
       ", failure: CVFailure.retryFailure(message: Try later, timestamp: " + kT0.toText() + "))"},
      {ComposableVersionState::buildingDelta(0.25, "Packing", "Packing the scene", v),
       "ComposableVersionState.buildingDelta(progress: 0.25, progressMessage: Packing, progressDescription: Packing "
       "the scene, data: ",
       ")"},
      {ComposableVersionState::notSynced(), "ComposableVersionState.notSynced(error: null)", ""},
      {ComposableVersionState::notSynced(CVSyncError{"Offline", kT0}),
       "ComposableVersionState.notSynced(error: (Offline, " + kT0.toText() + "))", ""},
      {ComposableVersionState::updating(0.5, v), "ComposableVersionState.updating(progress: 0.5, data: ", ")"},
      {ComposableVersionState::deleted(), "ComposableVersionState.deleted()", ""},
  };
  for (const Case& c : cases) {
    const std::string text = c.state.toString();
    SCOPED_TRACE(text.substr(0, 120));
    // Searching backwards from position 0 can match at index 0 alone, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind(c.begins, 0), 0u);
    // The length is checked first because the subtraction is unsigned: for a text shorter than the
    // ending it would wrap, and compare would throw.
    EXPECT_TRUE(text.size() >= c.ends.size() && text.compare(text.size() - c.ends.size(), c.ends.size(), c.ends) == 0);
  }
  const std::string synced = syncedAt(kT0).toString();
  const std::size_t fields[] = {synced.find("data: "),
                                synced.find(", loadSource: LoadSource.cache("),
                                synced.find(", loadTime: "),
                                synced.find(", downloaded: true"),
                                synced.find(", extracted: false"),
                                synced.find(", wasLocalBuilding: false"),
                                synced.find(", failure: ")};
  // A missing field gives npos, the largest size_t, which would pass as the greater side of the
  // order check; the inequality rules that out. A missing first field fails at i = 1, as nothing
  // exceeds npos.
  for (std::size_t i = 1; i < std::size(fields); ++i) {
    EXPECT_NE(fields[i], std::string::npos) << i;
    EXPECT_LT(fields[i - 1], fields[i]) << i;
  }

  // The seeded version's files sit behind signed addresses; no state's log text carries one.
  for (const ComposableVersionState& s : everyVariant()) {
    EXPECT_EQ(s.logText().find("X-Signature"), std::string::npos) << s.logText();
  }
}

}  // namespace
}  // namespace vorlane
