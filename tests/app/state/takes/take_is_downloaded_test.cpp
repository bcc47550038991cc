// Whether a take counts as downloaded, end to end: the take from the fake cloud's take route, its
// scene version from the scene service, its files fetched into a temporary dependency folder.

#include <QDir>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/storage/deps_folder_generation.h"
#include "app/state/takes/take_is_downloaded.h"
#include "app/state/takes/take_state_controller.h"
#include "tests/app/state/takes/take_download_fixture.h"
#include "tests/support/composable_seed.h"
#include "tests/support/run_task.h"

namespace vorlane::test::take_is_downloaded_test {
namespace {

// The version that take 7001 refers to; the first test asserts the match, since fetchRecords loads
// this id whatever the take says.
constexpr std::int64_t kVersion = 3101;

// The seeded still take 7001 watched through the provider, its version's sky capture served by
// the fake cloud.
struct TakeIsDownloadedFixture : TakeDownloadFixture {
  // Only states that carry a value are recorded; loading and error states without one are skipped.
  std::vector<TakeIsDownloaded> values;  // every value published, in order
  std::optional<state::Subscription> valueSub;

  TakeIsDownloadedFixture() {
    f.signIn(fakes::kAdaFirebaseUid);
    const QByteArray sky = takeBytes("#?RADIANCE\n", 30'000, 9);
    f.cloud->storeFile(QStringLiteral("takes/courtyard-sky.hdr"), sky);
    Json arSky = (*fakes::composableSeed().version(kVersion))["ar_sky"];
    // Only the hdr_asset artifact is pointed at the file stored above; the others keep their
    // seeded addresses. The checksum has to be that of the same bytes, or the download would end
    // in a mismatch.
    for (Json& artifact : arSky["artifacts"]) {
      if (artifact["artifact_type"] != "hdr_asset") continue;
      artifact["download_url"] = f.cloud->signedDownloadUrl(QStringLiteral("takes/courtyard-sky.hdr")).toStdString();
      artifact["checksum"] = fakes::md5Base64(sky);
    }
    const Json answer = control("composable-versions/update",
                                {{"composable_version_id", kVersion}, {"diff", {{"ar_sky", arSky}}}, {"push", "none"}});
    EXPECT_FALSE(answer.is_null()) << answer.dump();
  }
  // The listener writes into values through this, so it is dropped before the members and the base
  // fixture are destroyed.
  ~TakeIsDownloadedFixture() { valueSub.reset(); }

  // Has to run before value(), takeRecord() and fetchRecords(), which all read the takeId set
  // here.
  void watch(std::int64_t id) {
    takeId = id;
    valueSub = c->listen(takeIsDownloadedProvider(id), [this](const auto&, const AsyncValue<TakeIsDownloaded>& v) {
      if (const TakeIsDownloaded* d = v.valueOrNull()) values.push_back(*d);
    });
  }
  // As the take views do: the take and its version fetched by their holders.
  void fetchRecords() {
    (void)fakes::runTask(c->notifier(takeStateControllerProvider(takeId)).fetchLatestData());
    (void)fakes::runTask(c->notifier(composableVersionStateControllerProvider(kVersion)).fetchLatestData());
  }
  const AsyncValue<TakeIsDownloaded>& value() { return c->read(takeIsDownloadedProvider(takeId)); }
  // False while there is no value, so it can be polled from the start of a load.
  bool valueIs(const TakeIsDownloaded& expected) {
    const TakeIsDownloaded* v = value().valueOrNull();
    return v && *v == expected;
  }
  const Take* takeRecord() { return c->read(takeStateControllerProvider(takeId)).dataOrNull(); }
  const ComposableVersion* versionRecord() {
    return c->read(composableVersionStateControllerProvider(kVersion)).data();
  }
  // The take and its version loaded, and the disk checked for them.
  bool loaded() { return takeRecord() && versionRecord() && value().hasData(); }

  // Text for failed waits: the current value, then at most the last 15 log lines. With 40 lines it
  // starts at index 25; with 10 it starts at 0, because the unsigned subtraction would wrap.
  std::string trail() {
    std::string out = value().isLoading()  ? "loading\n"
                      : value().hasError() ? "error: " + value().errorOrNull()->message + "\n"
                                           : "downloaded: " + std::to_string(value().valueOrNull()->downloaded) + "\n";
    for (std::size_t i = logs.size() > 15 ? logs.size() - 15 : 0; i < logs.size(); ++i) out += logs[i] + "\n";
    return out;
  }
};

const TakeIsDownloaded kMissing{false, std::nullopt};
const TakeIsDownloaded kOnDisk{true, std::nullopt};

TEST(TakeIsDownloaded, MissingWhileFetchingThenOnDiskUntilTheDependencyFolderIsCleared) {
  TakeIsDownloadedFixture d;
  d.watch(7001);
  // The disk check may or may not have finished by now, so both answers are accepted.
  EXPECT_TRUE(d.value().isLoading() || d.valueIs(kMissing));
  d.fetchRecords();
  ASSERT_TRUE(d.f.pumpUntil([&] { return d.loaded(); }, 2000)) << d.trail();
  EXPECT_EQ(d.value(), AsyncValue<TakeIsDownloaded>::data(kMissing));
  ASSERT_EQ(d.takeRecord()->composableVersionId, kVersion);

  // From here values holds only what the download publishes, which the loop below relies on.
  d.values.clear();
  d.holder().downloadTake(*d.takeRecord(), *d.versionRecord());
  ASSERT_TRUE(d.f.pumpUntil([&] { return d.completed(); }, 3000)) << d.trail();
  EXPECT_TRUE(d.f.pumpUntil([&] { return d.valueIs(kOnDisk); }, 3000)) << d.state().logText() << "\n" << d.trail();
  // Nothing claimed the take before the holder had replaced itself.
  ASSERT_FALSE(d.values.empty());
  EXPECT_EQ(d.values.back(), kOnDisk);
  // Each value before the last must still be missing, so a partly downloaded take is not reported
  // as present.
  for (std::size_t i = 0; i + 1 < d.values.size(); ++i) EXPECT_EQ(d.values[i], kMissing);
  // The version's sky capture is one of the files.
  EXPECT_EQ(d.f.requests(QStringLiteral("/_storage/files/takes/courtyard-sky.hdr")), 1);

  // The clear of the dependency folder: the disk is read again.
  ASSERT_TRUE(QDir(d.deps).removeRecursively());
  // The bump comes after the removal; a disk check made before it could still find the files.
  d.c->notifier(depsFolderGenerationProvider).bump();
  ASSERT_TRUE(d.f.pumpUntil([&] { return d.valueIs(kMissing); }, 2000)) << d.trail();
}

TEST(TakeIsDownloaded, AChecksumMismatchShowsItsTextUntilTheResetReturnsToTheDisk) {
  TakeIsDownloadedFixture d;
  d.watch(7001);
  EXPECT_TRUE(d.value().isLoading() || d.valueIs(kMissing));
  d.fetchRecords();
  ASSERT_TRUE(d.f.pumpUntil([&] { return d.loaded(); }, 2000)) << d.trail();
  // Copied out of the holders so that both downloads below use the same records, whatever the
  // states become in between.
  const Take take = *d.takeRecord();
  const ComposableVersion version = *d.versionRecord();
  const std::optional<FileDownloadRequest> backplate = take.backplateRequest();
  ASSERT_TRUE(backplate);

  d.control("downloads/faults", {{"key", "takes/still_7001/backplate.png"}, {"corrupt", true}});
  d.holder().downloadTake(take, version);
  ASSERT_TRUE(d.f.pumpUntil([&] { return d.error().has_value(); }, 3000)) << d.trail();
  QByteArray flipped = *d.f.cloud->storedFile(QStringLiteral("takes/still_7001/backplate.png"));
  // Rebuilds the bytes the fake cloud sends for a corrupted file: offsets 0, 97, 194 and so on are
  // XORed with 0x5a. The expected text contains their checksum, so this must stay in step with the
  // fake cloud's own corruption.
  for (qsizetype i = 0; i < flipped.size(); i += 97) flipped[i] = char(flipped[i] ^ 0x5a);
  const std::string text = "Checksum mismatch for " + backplate->checksum + "!=" + fakes::md5Base64(flipped) + " ";
  // The mismatch arrives as a value with downloaded false and a text, not as an error of the
  // provider.
  ASSERT_TRUE(d.f.pumpUntil([&] { return d.valueIs({false, text}); }, 500)) << d.trail();

  d.holder().resetIfErrors();
  ASSERT_TRUE(d.f.pumpUntil([&] { return d.valueIs(kMissing); }, 500)) << d.trail();
  // The reset must leave an empty folder, with neither the corrupt file nor the other downloads in
  // it.
  EXPECT_TRUE(fakes::folderEntries(d.deps).isEmpty());

  // The fault is lifted first, so the same holder can show that it downloads normally after a
  // reset.
  d.control("downloads/faults/clear", Json::object());
  d.holder().downloadTake(take, version);
  ASSERT_TRUE(d.f.pumpUntil([&] { return d.valueIs(kOnDisk); }, 3000)) << d.trail();
}

TEST(TakeIsDownloaded, ATakeTheServiceDoesNotKnowIsNotDownloaded) {
  TakeIsDownloadedFixture d;
  d.watch(7999);
  // The failed fetch leaves the provider without a take, and it must still settle on a plain
  // "missing" value instead of loading or an error.
  EXPECT_ANY_THROW(fakes::runTask(d.c->notifier(takeStateControllerProvider(7999)).fetchLatestData()));
  d.f.pump(20);
  EXPECT_EQ(d.value(), AsyncValue<TakeIsDownloaded>::data(kMissing));
  EXPECT_EQ(d.state(), TakeDownloadState::notDownloading());
}

}  // namespace
}  // namespace vorlane::test::take_is_downloaded_test
