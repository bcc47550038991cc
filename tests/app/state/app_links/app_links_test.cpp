/*
 * Drives the app-links holder with a fake link source and a hand-moved clock, and checks how
 * checkout links become a CheckoutResult. In the fixture tests order matters: setUpLinks
 * subscribes to the source, startHolder builds the container and waits for the state to settle,
 * and links pushed with source->send then show up in result() and seen. Other tests call
 * CheckoutResult::fromLink directly to pin query decoding and the text form, the latter under
 * several time zones.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "app/platform/deep_link_source.h"
#include "app/state/app_links/app_links_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/deep_link_source_provider.h"
#include "app/utils/async.h"
#include "app/utils/clock.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/fake_platform.h"

using namespace vorlane;

namespace {

// Members are destroyed in reverse order, so the subscription goes before the container, and the
// container before the objects it was given. c and sub are empty until startHolder runs, so
// result() needs it first.
struct LinksFixture : ::testing::Test {
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  std::shared_ptr<fakes::FakeDeepLinkSource> source = std::make_shared<fakes::FakeDeepLinkSource>();
  std::shared_ptr<AppLinksStatic> links = std::make_shared<AppLinksStatic>();
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  std::unique_ptr<state::Container> c;
  std::vector<AppLinksState> seen;
  std::optional<state::Subscription> sub;

  // The task is launched and not awaited. The tests send links or ask isSetUp() right after, so
  // they count on the subscription being finished when launch returns.
  void setUpLinks() { launch(links->setup(source)); }
  void startHolder() {
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(clockProvider, time), state::overrideWithValue(appLinksStaticProvider, links)});
    sub.emplace(c->listen(appLinksStateProvider, [this](auto&, const AppLinksState& s) { seen.push_back(s); }));
    fakes::processEventsUntil([&] {
      return !c->read(appLinksStateProvider).is<AppLinksStateUninitialized>() &&
             !c->read(appLinksStateProvider).is<AppLinksStateLoading>();
    });
  }
  // Gives nullopt both when the state is not Loaded and when it is Loaded with no checkout link
  // received yet.
  std::optional<CheckoutResult> result() {
    auto* loaded = c->read(appLinksStateProvider).as<AppLinksStateLoaded>();
    return loaded ? loaded->checkoutResult : std::nullopt;
  }
};

TEST_F(LinksFixture, LinkArrivingBeforeTheHolderIsDelivered) {
  setUpLinks();
  source->send("vorlane://checkout?success=true&offer_uid=o1");
  EXPECT_EQ(links->buffered(), 1u);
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
  source->send("vorlane://checkout?success=TRUE");
  EXPECT_FALSE(result()->success);
  EXPECT_EQ(result()->offerUid, "");
  source->send("vorlane://checkout");
  EXPECT_FALSE(result()->success);
  // A copy to compare with. Even a repeated checkout link changes the state, as
  // SameLinkTwiceNotifiesTwice shows, so an equal state means the link was ignored.
  const auto before = c->read(appLinksStateProvider);
  // Only the application's own scheme and host make a checkout link.
  for (const char* other : {"vorlane://other?success=true", "https://checkout/?success=true",
                            "http://checkout?success=true", "vorlane-dev://checkout?success=true"}) {
    source->send(other);
    EXPECT_EQ(c->read(appLinksStateProvider), before) << other;
  }
  source->send("VORLANE://checkout?success=true");
  EXPECT_TRUE(result()->success);
}

TEST_F(LinksFixture, SameLinkTwiceNotifiesTwice) {
  setUpLinks();
  startHolder();
  seen.clear();
  source->send("vorlane://checkout?success=true");
  source->send("vorlane://checkout?success=true");  // same clock tick
  ASSERT_EQ(seen.size(), 2u);
  // The clock has not moved, so link and timestamp are the same, yet the two states must still
  // differ.
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(CheckoutResult::fromLink(QUrl("vorlane://checkout?success=true"), Instant::fromMillis(0), 1).toString(),
            "CheckoutResult(success: true, checkoutUrl: vorlane://checkout?success=true, offerUid: , timestamp: " +
                Instant::fromMillis(0).toLocalText() + ")");
}

TEST(CheckoutResultRead, LastValueOfAKeyAndPlusAsABlank) {
  struct Case {
    const char* link;
    bool success;
    const char* offerUid;
  };
  // Pairs are split before they are decoded: + becomes a blank, while %2B stays a plus and %26
  // does not start a new pair. A key without = counts as an empty value, which is why
  // success=true&success reads as false.
  const Case cases[] = {
      {"vorlane://checkout?success=false&success=true", true, ""},
      {"vorlane://checkout?success=true&success=false", false, ""},
      {"vorlane://checkout?success=true&success", false, ""},
      {"vorlane://checkout?offer_uid=o1&offer_uid=o2&success=true", true, "o2"},
      {"vorlane://checkout?offer_uid=bundle+of+ten", false, "bundle of ten"},
      {"vorlane://checkout?offer_uid=a%2Bb", false, "a+b"},
      {"vorlane://checkout?offer_uid=a%20b%26c%3Dd", false, "a b&c=d"},
      {"vorlane://checkout?offer_uid=caf%C3%A9", false, "caf\xC3\xA9"},
      {"vorlane://checkout?success=tr+ue", false, ""},
      {"vorlane://checkout?success+=true", false, ""},
      {"vorlane://checkout?%73uccess=true&offer_u%69d=x", true, "x"},
      {"vorlane://checkout?&&success=true&", true, ""},
      {"vorlane://checkout?offer_uid=", false, ""},
      {"vorlane://checkout?offer_uid=x=y", false, "x=y"},
  };
  for (const auto& c : cases) {
    const CheckoutResult r = CheckoutResult::fromLink(QUrl(c.link), Instant::fromMillis(0), 1);
    EXPECT_EQ(r.success, c.success) << c.link;
    EXPECT_EQ(r.offerUid, c.offerUid) << c.link;
  }
}

class LocalZone {
 public:
  // Both members are filled before the body overwrites TZ. had_ is needed because qgetenv returns
  // an empty array for an unset variable as well as for an empty one.
  explicit LocalZone(const char* zone) : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~LocalZone() {
    if (had_) {
      qputenv("TZ", saved_);
    } else {
      qunsetenv("TZ");
    }
    tzset();
  }

 private:
  QByteArray saved_;
  bool had_;
};

TEST(CheckoutResultText, TimestampInLocalTime) {
  struct Case {
    const char* zone;
    Instant time;
    const char* shown;
  };
  const Instant t = Instant::fromCivil(2024, 5, 1, 10, 20, 30, 123'000);
  // POSIX zone strings count hours west of Greenwich as positive: IST-5:30 is ahead of UTC, so
  // 10:20:30 shows as 15:50:30, and EST5 is behind, giving 05:20:30. The last row crosses into the
  // previous year, and its 5 microseconds take six decimals where 123 milliseconds take three.
  const Case cases[] = {
      {"UTC0", t, "2024-05-01 10:20:30.123"},
      {"IST-5:30", t, "2024-05-01 15:50:30.123"},
      {"EST5", t, "2024-05-01 05:20:30.123"},
      {"EST5", Instant::fromCivil(2024, 1, 1, 2, 0, 0, 5), "2023-12-31 21:00:00.000005"},
  };
  for (const auto& c : cases) {
    const LocalZone zone(c.zone);
    EXPECT_EQ(CheckoutResult::fromLink(QUrl("vorlane://checkout?offer_uid=o1"), c.time, 1).toString(),
              std::string("CheckoutResult(success: false, checkoutUrl: vorlane://checkout?offer_uid=o1, offerUid: o1, "
                          "timestamp: ") +
                  c.shown + ")")
        << c.zone;
  }
}

TEST_F(LinksFixture, SetupFailureGivesFailedState) {
  // Must be set before setUpLinks, which is when the subscription is attempted.
  source->failSubscribe = true;
  setUpLinks();
  EXPECT_FALSE(links->isSetUp());
  startHolder();
  EXPECT_EQ(c->read(appLinksStateProvider).toString(),
            "AppLinksState.failed(errorMessage: In App uris failed to setup)");
}

}  // namespace
