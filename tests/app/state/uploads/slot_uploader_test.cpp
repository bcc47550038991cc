/*
 * Drives the slot uploader against a fake cloud: an upload asks for a slot by GraphQL, puts the
 * file's bytes into it and returns the slot, reporting the slot and the progress on the way. The
 * tests check what was requested, stored and reported, then the error type and text for a failure
 * at each stage. They also stop uploads by a newer upload, by abort and by destroying the
 * uploader, and a manual clock checks the time limit on the slot request. Most uploads run to
 * their end through failureOf or runTask, while the timeout test launches its upload so that it
 * can move the clock meanwhile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/state/platform/clock_providers.h"
#include "app/state/uploads/slot_uploader.h"
#include "app/utils/async.h"
#include "app/utils/json.h"
#include "tests/support/run_task.h"
#include "tests/support/test_files.h"
#include "tests/support/upload_cloud.h"

using namespace vorlane;
using fakes::runTask;

namespace slot_uploader_test {
namespace {

// What one upload reported, in order: "slot <uid>" and the progress fractions.
struct SlotReportLog {
  std::vector<std::string> slotUids;
  std::vector<double> progress;
  // The callbacks hold a pointer to this log, so it has to outlive the upload it is handed to.
  SlotUploadReports reports() {
    return {[this](const UploadSlot& s) { slotUids.push_back(s.uid); }, [this](double p) { progress.push_back(p); }};
  }
};

// Runs the task to its end and returns a copy of the E it threw, or nullopt if it succeeded.
// Another kind of exception passes through and fails the test, so a result also proves the error's
// type.
template <typename E>
std::optional<E> failureOf(QCoro::Task<UploadSlot> task) {
  try {
    runTask(std::move(task));
  } catch (const E& e) {
    return e;
  }
  return std::nullopt;
}

// An upload left to run while the test moves its clock: its failure's text once it ends.
struct SlotUploadOutcome {
  bool done = false;
  std::optional<std::string> slotRequestFailure;
};

// Both arguments are taken by value, so the coroutine's frame owns the task and shares the outcome
// for as long as it runs. Only a success or a SlotRequestError sets done; after another exception
// it stays false and a wait for it fails.
QCoro::Task<> recordSlotUpload(QCoro::Task<UploadSlot> task, std::shared_ptr<SlotUploadOutcome> out) {
  try {
    co_await std::move(task);
  } catch (const SlotRequestError& e) {
    out->slotRequestFailure = e.what();
  }
  out->done = true;
}

struct SlotUploaderTest : ::testing::Test {
  fakes::UploadCloud cloud;
  // Declared after the cloud because it is built on the cloud's container, and so it is also
  // destroyed first.
  SlotUploader uploader{*cloud.container, "slot_uploader_test"};

  std::vector<Json> slotRequests() {
    std::vector<Json> out;
    for (const auto& r : cloud.session.cloud.graphqlRequests("CreateUploadSlot")) {
      out.push_back(Json::parse(r.body.toStdString())["variables"]);
    }
    return out;
  }
  // Looks up the key uploaded for the slot and then the file under that key; nullopt means nothing
  // was stored for the slot.
  std::optional<QByteArray> stored(const std::string& slotUid) {
    const auto key = cloud.session.cloud.uploadedKey(QString::fromStdString(slotUid));
    return key ? cloud.session.cloud.storedFile(*key) : std::nullopt;
  }
};

}  // namespace

TEST_F(SlotUploaderTest, PutsTheFileIntoASlotOfItsClassWithProgress) {
  // The 17 extra bytes make the size 3,145,745, so the body does not end on a round block and a
  // lost tail would show in the comparison of contents.
  const QString path = cloud.writeFile("chair.glb", 3 * 1024 * 1024 + 17);
  const QByteArray content = fakes::UploadCloud::contentOf(path);
  SlotReportLog log;
  const UploadSlot slot =
      runTask(uploader.upload({path, gql::GFileClass::asset_glb, kSlotRequestUnknownError, log.reports()}));

  ASSERT_EQ(slotRequests().size(), 1u);
  // Compares the whole text, so an extra or missing variable fails too. The checksum is the Base64
  // MD5 of the same bytes that must later be found in the slot.
  EXPECT_EQ(slotRequests()[0].dump(),
            R"({"upload_slot_in":{"checksum":")" + fakes::md5Base64(content) + R"(","file_class":"asset_glb"}})");
  EXPECT_EQ(stored(slot.uid), content);
  EXPECT_EQ(log.slotUids, std::vector<std::string>{slot.uid});
  ASSERT_FALSE(log.progress.empty());
  EXPECT_TRUE(std::is_sorted(log.progress.begin(), log.progress.end()));
  EXPECT_GT(log.progress.front(), 0.0);
  EXPECT_DOUBLE_EQ(log.progress.back(), 1.0);
}

// One uploader goes through all five failures in turn, so each must leave it able to start the
// next upload.
TEST_F(SlotUploaderTest, FailuresCarryTheirTextsAndStatus) {
  const QString path = cloud.writeFile("thumb.png", 2048);
  auto& fake = cloud.session.cloud;
  const std::string custom = "An unknown error occured when creating the test slot.";

  // Slot refused by the backend with its own record, and with nothing the user text could use.
  fake.failNext("/graphql", 1, 200, R"({"errors":[{"message":"{\"message\":\"Slots are off\",\"code\":77}"}]})");
  // The GraphQL message is itself a JSON record; its message and code form "Slots are off (77)",
  // which wins over the caller's own text. Both refusals come with HTTP status 200, so the status
  // alone does not reveal them.
  const auto refused = failureOf<SlotRequestError>(uploader.upload({path, gql::GFileClass::asset_thumbnail, custom}));
  ASSERT_TRUE(refused);
  EXPECT_EQ(std::string(refused->what()), "Slots are off (77)");

  fake.failNext("/graphql", 1, 200, R"({"data":null,"errors":[{"message":"boom"}]})");
  const auto unexplained =
      failureOf<SlotRequestError>(uploader.upload({path, gql::GFileClass::asset_thumbnail, custom}));
  ASSERT_TRUE(unexplained);
  EXPECT_EQ(std::string(unexplained->what()), custom);

  // The slot answers, but not with 204: the status and its body reach the caller.
  fake.failNext("/_storage/upload", 1, 500, R"({"message":"disk full"})");
  const auto status = failureOf<UploadStatusError>(uploader.upload({path, gql::GFileClass::asset_thumbnail}));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->statusCode, 500);
  EXPECT_EQ(std::string(status->what()), "Upload failed with status code: 500");
  EXPECT_EQ(status->body, R"({"message":"disk full"})");

  // No status at all: a dropped connection (the network layer sends again once on its own) and a
  // file that cannot be read.
  fake.dropNext("/_storage/upload", 3);
  const auto dropped = failureOf<SlotTransferError>(uploader.upload({path, gql::GFileClass::asset_thumbnail}));
  // Drops that the upload did not use up would otherwise hit later requests.
  fake.clearFaults();
  ASSERT_TRUE(dropped);
  EXPECT_EQ(std::string(dropped->what()), "No internet connection. Please check your network.");

  const std::size_t before = slotRequests().size();
  const auto unreadable = failureOf<SlotTransferError>(
      uploader.upload({cloud.files.filePath("missing.png"), gql::GFileClass::asset_thumbnail}));
  ASSERT_TRUE(unreadable);
  EXPECT_NE(std::string(unreadable->what()).find("missing.png"), std::string::npos) << unreadable->what();
  // The slot request carries the file's checksum, so an unreadable file fails before a slot is
  // asked for.
  EXPECT_EQ(slotRequests().size(), before);
}

TEST_F(SlotUploaderTest, ANewerUploadAbortsTheOlderMidBodyAndDropsItsReports) {
  const QString big = cloud.writeFile("big.blend", 24 * 1024 * 1024);
  const QString small = cloud.writeFile("small.blend", 4096);
  SlotReportLog older, newer;
  std::optional<QCoro::Task<UploadSlot>> second;
  SlotUploadReports olderReports = older.reports();
  // Starts the second upload from inside the first one's progress report, which puts the abort in
  // the middle of the body. The check on second keeps it to one start.
  olderReports.onProgress = [&](double p) {
    older.progress.push_back(p);
    if (!second && p < 1.0)
      second.emplace(uploader.upload({small, gql::GFileClass::asset_blend, kSlotRequestUnknownError, newer.reports()}));
  };
  auto first = uploader.upload({big, gql::GFileClass::asset_blend, kSlotRequestUnknownError, olderReports});
  EXPECT_TRUE(failureOf<UploadAborted>(std::move(first)));
  ASSERT_TRUE(second);
  const UploadSlot slot = runTask(std::move(*second));

  // The single entry is the report that started the newer upload; nothing may be reported for the
  // older one after that. Its slot had been granted by then, yet it must hold no file.
  ASSERT_EQ(older.progress.size(), 1u);
  EXPECT_LT(older.progress[0], 1.0);
  EXPECT_EQ(older.slotUids.size(), 1u);
  EXPECT_FALSE(stored(older.slotUids[0]));
  EXPECT_EQ(stored(slot.uid), fakes::UploadCloud::contentOf(small));
  EXPECT_DOUBLE_EQ(newer.progress.back(), 1.0);
}

TEST_F(SlotUploaderTest, AbortOrTheUploadersEndStopsEachStep) {
  const QString path = cloud.writeFile("x.usdz", 8 * 1024 * 1024);
  struct Case {
    const char* when;
    bool destroy;
  };
  for (const Case& c : {Case{"slot request", false}, Case{"body", false}, Case{"body", true}}) {
    SCOPED_TRACE(std::string(c.when) + (c.destroy ? " (uploader destroyed)" : ""));
    // Each case has its own uploader, since one of them destroys it.
    auto own = std::make_unique<SlotUploader>(*cloud.container, "slot_uploader_test");
    SlotReportLog log;
    bool stopped = false;
    auto stop = [&] {
      if (stopped) return;
      stopped = true;
      if (c.destroy) {
        // This destroys the uploader from within its own progress callback, so the upload still
        // under way must end with UploadAborted without needing the object again.
        own.reset();
      } else {
        own->abort();
      }
    };
    SlotUploadReports reports = log.reports();
    if (std::string(c.when) == "body") {
      reports.onProgress = [&](double p) {
        log.progress.push_back(p);
        if (p < 1.0) stop();
      };
    }
    // The cases share one cloud, so the count is compared with its value before this upload and
    // not with zero.
    const int uploadsBefore = cloud.session.cloud.requestCount("/_storage/upload");
    auto task = own->upload({path, gql::GFileClass::asset_usdz, kSlotRequestUnknownError, reports});
    // Stopped before the task has run: the slot request's answer, whenever it comes, comes after.
    if (std::string(c.when) == "slot request") stop();
    EXPECT_TRUE(failureOf<UploadAborted>(std::move(task)));
    if (std::string(c.when) == "slot request") {
      EXPECT_TRUE(log.slotUids.empty());
      EXPECT_EQ(cloud.session.cloud.requestCount("/_storage/upload"), uploadsBefore);
    } else {
      ASSERT_EQ(log.progress.size(), 1u);
      ASSERT_EQ(log.slotUids.size(), 1u);
      EXPECT_FALSE(stored(log.slotUids[0]));
    }
  }
}

// The service takes the slot request and never answers: the upload fails with the time-out's text
// after 10 s instead of waiting for ever, and nothing is uploaded.
TEST(SlotUploaderTimeout, ASlotRequestWithoutAnAnswerFailsAfterTenSeconds) {
  auto time = std::make_shared<ManualTime>();
  // The manual clock has to be in the container from the start, as the uploader's time limit is
  // measured on it.
  fakes::UploadCloud cloud({state::overrideWithValue(delayProvider, time)});
  SlotUploader uploader{*cloud.container, "slot_uploader_test"};
  const QString path = cloud.writeFile("late.glb", 4096);
  cloud.session.cloud.holdNext("/graphql", 1);
  auto outcome = std::make_shared<SlotUploadOutcome>();
  launch(recordSlotUpload(uploader.upload({path, gql::GFileClass::asset_glb}), outcome), "slot upload test");
  // Waits until the request has reached the service, so that the clock moves while the upload is
  // really waiting for an answer.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return cloud.session.cloud.heldCount() == 1; }));
  // 9999 ms must leave the upload pending, and one more makes the full 10,000 ms at which it
  // fails.
  time->advance(std::chrono::milliseconds(9999));
  EXPECT_FALSE(outcome->done);
  time->advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return outcome->done; }));
  EXPECT_EQ(outcome->slotRequestFailure, "A timeout occured");
  cloud.session.cloud.releaseHeld();
  EXPECT_EQ(cloud.session.cloud.requestCount("/_storage/upload"), 0);
}

TEST(SlotResponseText, DecodesUtf8AndRefusesMalformedBytes) {
  EXPECT_EQ(readResponseAsString(QByteArray("caf\xc3\xa9 \xe2\x82\xac")), "caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(readResponseAsString(QByteArray()), "");
  // In order: a byte UTF-8 never uses, a lead byte without its continuation, an overlong form and
  // an encoded surrogate. Each must throw rather than turn into replacement characters.
  for (const char* bad : {"\xff", "ab\xc3", "\xc0\xaf", "\xed\xa0\x80"}) {
    EXPECT_THROW(readResponseAsString(QByteArray(bad)), std::runtime_error) << bad;
  }
}

}  // namespace slot_uploader_test
