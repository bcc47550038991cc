/*
 * Checks the way of a deep link from its source, through the process-wide AppLinksStatic, to the
 * state that the app reads. Setup subscribes to the source and may come before any holder exists;
 * links that arrive in between are buffered and handed over when the holder starts. Checkout links
 * become a result in the loaded state, while a link with another host leaves the state as it was.
 * A failed setup shows as a failed state.
 */
#include <gtest/gtest.h>

#include "app/platform/deep_link_source.h"
#include "app/state/app_links/app_links_controller.h"
#include "app/utils/async.h"
#include "app/utils/clock.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/fake_platform.h"

using namespace vorlane;

namespace {

struct LinksFixture : ::testing::Test {
  // The static instance outlives a test, so it is reset on both sides to keep buffered links and
  // the setup state from reaching the next one.
  LinksFixture() { AppLinksStatic::instance().reset(); }
  ~LinksFixture() override { AppLinksStatic::instance().reset(); }

  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  std::shared_ptr<fakes::FakeDeepLinkSource> source = std::make_shared<fakes::FakeDeepLinkSource>();
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  std::unique_ptr<state::Container> c;
  std::vector<AppLinksState> seen;
  std::optional<state::Subscription> sub;

  void setUpLinks() { launch(AppLinksStatic::instance().setup(source)); }
  void startHolder() {
    // The clock is a manual one that no test here moves, so links sent one after another get the
    // same time.
    c = std::make_unique<state::Container>(std::vector<state::Override>{state::overrideWithValue(clockProvider, time)});
    sub.emplace(c->listen(appLinksStateProvider, [this](auto&, const AppLinksState& s) { seen.push_back(s); }));
    // Waits for an end state, loaded or failed, because the holder passes through uninitialized
    // and loading first.
    fakes::processEventsUntil([&] { return !c->read(appLinksStateProvider).is<AppLinksStateUninitialized>() &&
                                           !c->read(appLinksStateProvider).is<AppLinksStateLoading>(); });
  }
  std::optional<CheckoutResult> result() {
    auto* loaded = c->read(appLinksStateProvider).as<AppLinksStateLoaded>();
    return loaded ? loaded->checkoutResult : std::nullopt;
  }
};

TEST_F(LinksFixture, LinkArrivingBeforeTheHolderIsDelivered) {
  setUpLinks();
  source->send("vorlane://checkout?success=true&offer_uid=o1");
  // With no holder yet the link has to wait in the buffer; startHolder() then delivers it.
  EXPECT_EQ(AppLinksStatic::instance().buffered(), 1u);
  startHolder();
  ASSERT_TRUE(result());
  EXPECT_TRUE(result()->success);
  EXPECT_EQ(result()->offerUid, "o1");
  EXPECT_EQ(result()->checkoutUrl, "vorlane://checkout?success=true&offer_uid=o1");
}

TEST_F(LinksFixture, QueryParametersAndOtherHosts) {
  setUpLinks();
  startHolder();
  EXPECT_TRUE(c->read(appLinksStateProvider).is<AppLinksStateLoaded>());
  EXPECT_FALSE(result());
  // Only the exact lower-case "true" counts as success: "TRUE" gives false, as does a missing
  // parameter. A missing offer_uid becomes an empty string.
  source->send("vorlane://checkout?success=TRUE");
  EXPECT_FALSE(result()->success);
  EXPECT_EQ(result()->offerUid, "");
  source->send("vorlane://checkout");
  EXPECT_FALSE(result()->success);
  const auto before = c->read(appLinksStateProvider);
  source->send("vorlane://other?success=true");
  EXPECT_EQ(c->read(appLinksStateProvider), before);
}

TEST_F(LinksFixture, SameLinkTwiceNotifiesTwice) {
  setUpLinks();
  startHolder();
  // Drops the states recorded while starting, so that only the two links are counted.
  seen.clear();
  source->send("vorlane://checkout?success=true");
  source->send("vorlane://checkout?success=true");  // same clock tick
  ASSERT_EQ(seen.size(), 2u);
  // The timestamps are equal here, so something else in the state must tell the two apart.
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(CheckoutResult::fromLink(QUrl("vorlane://checkout?success=true"), Instant::fromMillis(0), 1).toString(),
            "CheckoutResult(success: true, checkoutUrl: vorlane://checkout?success=true, offerUid: , timestamp: " +
                Instant::fromMillis(0).toText() + ")");
}

TEST_F(LinksFixture, SetupFailureGivesFailedState) {
  source->failSubscribe = true;
  setUpLinks();
  EXPECT_FALSE(AppLinksStatic::instance().isSetUp());
  // The holder starts after the setup failed, so it must learn of the failure from the static
  // instance.
  startHolder();
  EXPECT_EQ(c->read(appLinksStateProvider).toString(), "AppLinksState.failed(errorMessage: In App uris failed to setup)");
}

}  // namespace
