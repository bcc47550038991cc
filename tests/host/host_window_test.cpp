/*
 * Runs the host window and the app delegate inside the test process, on its Qt event loop. A
 * window is built with a frame and a link source, then woken; the library starts only once the
 * loop turns, so tests wait for the container to appear before they look at the root view. Content
 * hooks can replace or wrap the library's start, while other tests run the real library with its
 * service addresses pointed at a fake cloud. The delegate shares the link source with the
 * receiving side, so a link given to it can be followed to a plain subscriber or to the app links
 * state.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTimer>

#include "app/state/app_links/app_links_controller.h"
#include "app/state/platform/deep_link_source_provider.h"
#include "app/utils/async.h"
#include "host/app_delegate.h"
#include "host/host_window.h"
#include "tests/host/hub_environment.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/window_items.h"
#include "tools/fake_cloud/fake_cloud.h"

using namespace vorlane;

namespace {

// A library stand-in whose root item asks the view for 300 x 200.
host::HostWindow::Content smallRootContent() {
  host::HostWindow::Content content;
  // Ignores the view and the link source, and puts the window's registry into the container so
  // that the test can read the same object back.
  content.start = [](QQuickView&, std::shared_ptr<DeepLinkSource>, std::shared_ptr<NativePluginRegistry> plugins) {
    LibraryRun run;
    run.container = std::make_unique<state::Container>(
        std::vector<state::Override>{state::overrideWithValue(nativePluginRegistryProvider, std::move(plugins))});
    return run;
  };
  content.install = [](QQuickView& view, LibraryRun&) {
    // This mode makes the view follow its root item, which would shrink it to 300 x 200 unless the
    // window holds on to its frame.
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    auto* component = new QQmlComponent(view.engine(), &view);
    component->setData("import QtQuick\nRectangle { width: 300; height: 200; color: \"black\" }", QUrl());
    auto* item = qobject_cast<QQuickItem*>(component->create());
    // On failure this leaves only the hook, before the view is given any content.
    ASSERT_NE(item, nullptr) << component->errorString().toStdString();
    view.setContent(QUrl(), component, item);
  };
  return content;
}

// Not shown, the window draws no frame: the library starts all the same.
TEST(HostWindow, KeepsItsFrameWhenTheRootViewAsksForAnotherSize) {
  const QRect frame(40, 60, 1152, 720);
  host::HostWindow window(frame, std::make_shared<QtDeepLinkSource>(), smallRootContent());
  window.awake();
  // Waking the window only schedules the start; nothing has run until the loop turns.
  EXPECT_EQ(window.container(), nullptr);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return window.container() != nullptr; }));
  ASSERT_NE(window.view().rootObject(), nullptr);
  // The root keeps the size it asked for, so the frame below is held by the window and not by
  // stretching the root.
  EXPECT_EQ(window.view().rootObject()->width(), 300);
  EXPECT_EQ(window.view().geometry(), frame);
  // The components were registered into the registry the container resolves through.
  EXPECT_EQ(window.registry()->names().size(), 22u);
  EXPECT_EQ(window.container()->read(nativePluginRegistryProvider), window.registry());
}

TEST(HostWindow, ClosingTheWindowEndsTheRunWithZero) {
  // The setting belongs to the whole process. It takes the delegate's answer for this test and is
  // switched off again at the end, so that windows closed by later tests do not quit the
  // application.
  QGuiApplication::setQuitOnLastWindowClosed(host::AppDelegate::shouldTerminateAfterLastWindowClosed());
  host::HostWindow window(host::HostWindow::defaultFrame(), std::make_shared<QtDeepLinkSource>(), smallRootContent());
  window.awake();
  window.show();
  // Has to be scheduled beforehand, since exec below blocks until the application quits.
  QTimer::singleShot(50, &window.view(), [&window] { window.view().close(); });
  // Ends a run that did not quit, with a code the check refuses.
  QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(3); });
  EXPECT_EQ(QGuiApplication::exec(), 0);
  QGuiApplication::setQuitOnLastWindowClosed(false);
}

// The services of the run at the fake cloud, as scripts/run sets them.
void pointServicesAt(const QUrl& base) {
  // The variables are set for the whole process, so a test with its own cloud has to call this
  // before its library starts.
  const QProcessEnvironment services = fakes::servicesEnvironment(base);
  for (const QString& name : services.keys()) qputenv(name.toUtf8().constData(), services.value(name).toUtf8());
}

TEST(HostWindow, TheLibrarysWindowKeepsItsFrameAndTakesAFirstLinkFromTheBuffer) {
  fake_cloud::FakeCloud cloud;
  ASSERT_TRUE(cloud.start());
  pointServicesAt(cloud.baseUrl());
  auto links = std::make_shared<QtDeepLinkSource>();
  host::AppDelegate delegate(links);
  const QRect frame(10, 20, 1000, 700);
  // Without a content argument the window runs the real library.
  host::HostWindow window(frame, links);
  window.awake();
  // As a command-line link is: handed before the loop turns, so before the library starts.
  delegate.continueUserActivity(host::UserActivity{QUrl("vorlane://checkout?success=true&offer_uid=o1")});
  window.show();
  ASSERT_TRUE(fakes::processEventsUntil([&] { return window.container() != nullptr; }));
  ASSERT_NE(window.view().rootObject(), nullptr);
  EXPECT_EQ(window.view().geometry(), frame);

  std::vector<CheckoutResult> results;
  auto subscription = window.container()->listen(
      appLinksStateProvider,
      [&results](const AppLinksState&, const AppLinksState& next) {
        // States without a checkout result are passed over, so the list holds one entry per
        // delivered result.
        if (const auto* loaded = next.as<AppLinksStateLoaded>(); loaded && loaded->checkoutResult)
          results.push_back(*loaded->checkoutResult);
      },
      true);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results[0].offerUid, "o1");
  // Keeps the loop turning after the first result, so that a second delivery of the same link
  // would be counted.
  fakes::settleFor(100);
  EXPECT_EQ(results.size(), 1u);
}

// A set-up that failed shows its error in place of the landing.
TEST(HostWindow, ASetUpThatFailedShowsTheStartupErrorInPlaceOfTheLanding) {
  host::HostWindow::Content content;
  // Runs the real start and then marks its result as failed; the install hook is left at its
  // default, which is the part under test.
  content.start = [](QQuickView& view, std::shared_ptr<DeepLinkSource> links,
                     std::shared_ptr<NativePluginRegistry> plugins) {
    LibraryRun run = startLibrary(view, std::move(links), std::move(plugins));
    run.setupFailure = std::make_exception_ptr(std::runtime_error("the database is locked"));
    return run;
  };
  host::HostWindow window(QRect(10, 20, 1000, 700), std::make_shared<QtDeepLinkSource>(), std::move(content));
  window.awake();
  window.show();
  ASSERT_TRUE(fakes::processEventsUntil([&] { return window.container() != nullptr; }));
  QQuickItem* root = window.view().rootObject();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->objectName(), "startupError");
  EXPECT_TRUE(QQmlProperty::read(root, "message").toString().contains("the database is locked"));
  // The root is the only item left in the window, so the landing shown earlier is gone.
  EXPECT_EQ(window.view().contentItem()->childItems(), QList<QQuickItem*>{root});
}

// The window's own landing, up before the library starts, and the root view's landing that replaces
// it are the same picture, the spinner at the angle it starts from; an odd size shows a centring
// that rounds otherwise.
TEST(HostWindow, TheRootViewTakesOverTheFirstLandingWithoutAChange) {
  fake_cloud::FakeCloud cloud;
  ASSERT_TRUE(cloud.start());
  pointServicesAt(cloud.baseUrl());
  // In a width of 1001 an item of even width has an odd number of pixels to share between its
  // sides, so its centre falls on a half pixel.
  host::HostWindow window(QRect(10, 20, 1001, 701), std::make_shared<QtDeepLinkSource>());
  window.awake();
  window.show();
  // Grabbed before the loop is left to turn; the check on the container confirms that this is
  // still the window's own landing.
  const QImage first = window.view().grabWindow();
  ASSERT_EQ(window.container(), nullptr) << "the library started before the first frame";
  ASSERT_FALSE(first.isNull());

  QQuickItem* busy = nullptr;
  // The assignment inside the condition both ends the wait and keeps the item found.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return (busy = fakes::findInWindow(&window.view(), "landingBusy")); }));
  // The animations are stopped before the angle is reset, or they would go on turning the spinner
  // between the reset and the grab.
  for (QObject* turning : busy->children()) {
    if (turning->inherits("QQuickAbstractAnimation")) QQmlProperty::write(turning, "running", false);
  }
  busy->setRotation(0);
  const QImage taken = window.view().grabWindow();
  EXPECT_EQ(taken.size(), first.size());
  // Both pictures are brought to one pixel format first, so that only their content decides.
  EXPECT_TRUE(taken.convertToFormat(QImage::Format_ARGB32) == first.convertToFormat(QImage::Format_ARGB32));
}

// An empty url stands for an activity without a link; handed lists what the subscriber must
// receive, in encoded form.
struct ActivityCase {
  const char* label;
  std::optional<QUrl> url;
  std::vector<std::string> handed;
};

// With a link or without, the desktop hears false.
TEST(AppDelegate, ContinueUserActivityHandsTheLinkItCarriesOnceAndOnlyThat) {
  const std::string checkout = "vorlane://checkout/return?success=true&offer_uid=o1";
  const std::vector<ActivityCase> cases = {
      {"no link", std::nullopt, {}},
      {"a link", QUrl(QString::fromStdString(checkout)), {checkout}},
      {"an address with a path and a query",
       QUrl("https://vorlane.app/links/checkout?success=false&offer_uid=o%202"),
       {"https://vorlane.app/links/checkout?success=false&offer_uid=o%202"}},
  };
  for (const ActivityCase& c : cases) {
    // A new source for each case keeps links of earlier cases out of the count.
    auto links = std::make_shared<QtDeepLinkSource>();
    std::vector<std::string> handed;
    // Fully encoded text keeps the %20 of the last case visible; a decoded form would show a
    // space.
    links->subscribe(LinkHandlers{
        [&handed](const QUrl& url) { handed.push_back(url.toString(QUrl::FullyEncoded).toStdString()); }, {}, {}});
    host::AppDelegate delegate(links);
    EXPECT_FALSE(delegate.continueUserActivity(host::UserActivity{c.url})) << c.label;
    EXPECT_EQ(handed, c.handed) << c.label;
  }
}

TEST(AppDelegate, ALinkBeforeTheDeepLinkHolderStartsReachesItOnceFromTheBuffer) {
  auto links = std::make_shared<QtDeepLinkSource>();
  state::Container container;
  // The set-up subscribes to the source before the delegate hands over its link; in the other
  // order this buffer would not be what catches it.
  launch(container.read(appLinksStaticProvider)->setup(links));
  host::AppDelegate delegate(links);
  delegate.continueUserActivity(host::UserActivity{QUrl("vorlane://checkout?success=true&offer_uid=o1")});
  // Nobody listens to the state yet, so the link waits here until the listener below starts the
  // holder.
  EXPECT_EQ(container.read(appLinksStaticProvider)->buffered(), 1u);

  std::vector<CheckoutResult> results;
  auto subscription =
      container.listen(appLinksStateProvider, [&results](const AppLinksState&, const AppLinksState& next) {
        if (const auto* loaded = next.as<AppLinksStateLoaded>(); loaded && loaded->checkoutResult)
          results.push_back(*loaded->checkoutResult);
      });
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !results.empty(); }));
  EXPECT_TRUE(results[0].success);
  EXPECT_EQ(results[0].offerUid, "o1");
  EXPECT_EQ(results[0].checkoutUrl, "vorlane://checkout?success=true&offer_uid=o1");
  // Gives a repeated delivery, from the buffer and the source both, time to show.
  fakes::settleFor(50);
  EXPECT_EQ(results.size(), 1u);
}

}  // namespace
