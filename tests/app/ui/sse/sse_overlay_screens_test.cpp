// The event-stream overlay over the main window, driven by the account's real stream against the
// fake cloud's gateway refusing it; PNGs go to <build>/screenshots/.

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/main.h"
#include "app/platform/native_menu.h"
#include "app/platform/platform_directories.h"
#include "app/platform/rest_identity_service.h"
#include "app/platform/secret_store.h"
#include "app/platform/window_manager.h"
#include "app/state/auth/auth_controller.h"
#include "app/state/auth/verification_sse_state_controller.h"
#include "app/state/common/sse_reconnect.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/engine_container.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/identity_service_provider.h"
#include "app/state/platform/native_menu_provider.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/platform/window_manager_provider.h"
#include "app/state/processing_takes/processing_jobs_controller.h"
#include "app/state/sse/sse_state_controller.h"
#include "app/state/version/version_controller.h"
#include "app/ui/common/dialogs/dialogs.h"
#include "app/ui/common/view_models/qml_module_types.h"
#include "app/ui/scenes_tab/scenes_list_model.h"
#include "tests/support/account_fixture.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/screen_view.h"
#include "tests/support/scripted_account.h"
#include "tests/support/verification_stream.h"
#include "tests/support/window_items.h"

using namespace vorlane;

namespace {

constexpr const char* kSseStreamPath = "/_rig/v1/connection/sse";

struct SseOverlayScreens : ::testing::Test, fakes::ScreenView {
  fakes::AccountFixture f;
  QTemporaryDir dir;
  std::shared_ptr<QtWindowManager> windows = std::make_shared<QtWindowManager>();
  std::shared_ptr<QtNativeMenu> menu = std::make_shared<QtNativeMenu>();
  std::unique_ptr<state::Container> c;

  void SetUp() override { show(f.makeContainer(windowOverrides())); }
  // The dialog shows over the page of the moment, whose spinner turns for as long as it waits.
  const fakes::Rest overThePage{.accepting = {"landingBusy", "signInSpinner"}};
  std::vector<state::Override> windowOverrides() {
    return {state::overrideWithValue(sseJitterProvider, SseJitter([] { return 1.0; })),
            fakes::scriptedRemoteConfig(),
            state::overrideWithValue(windowManagerProvider, windows),
            state::overrideWithValue(nativeMenuProvider, menu),
            state::overrideWithValue(packagenInfoStateProvider, PackageInfo{"Vorlane Hub", "1.0.0", "5"}),
            fakes::folderAt(depsPathProvider, dir.filePath("deps/")),
            fakes::folderAt(tmpDirectoryProvider, dir.filePath("tmp")),
            fakes::folderAt(scenesFolderProvider, dir.filePath("Scenes"))};
  }
  // The run as the program makes it: its own sign-in holder over the sign-in service of the fake
  // cloud, the QR code approved through the fake's control call.
  std::unique_ptr<state::Container> signInContainer() {
    const QUrl base = f.cloud->baseUrl();
    std::vector<state::Override> o = windowOverrides();
    o.push_back(state::overrideWithValue(
        platformDirectoriesProvider,
        std::shared_ptr<const PlatformDirectories>(std::make_shared<RootedPlatformDirectories>(dir.filePath("home")))));
    o.push_back(state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(base)));
    o.push_back(state::overrideWithValue(graphqlEndpointProvider, QUrl(base.toString() + QStringLiteral("/graphql"))));
    o.push_back(state::overrideWithValue(boxStorePathProvider, dir.filePath("boxes/")));
    o.push_back(fakes::folderAt(localDatabaseDirectoryProvider, dir.filePath("local_database")));
    o.push_back(state::overrideWithValue(preferencesProvider, f.prefs));
    o.push_back(state::overrideWithValue(delayProvider, std::shared_ptr<Delay>(f.time)));
    o.push_back(state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(f.time)));
    o.push_back(state::overrideWithValue(
        identityServiceProvider,
        std::shared_ptr<IdentityService>(std::make_shared<RestIdentityService>(
            base, QStringLiteral("fake-api-key"), std::make_shared<MemorySecretStore>(), f.time))));
    return std::make_unique<state::Container>(std::move(o));
  }
  void show(std::unique_ptr<state::Container> container) {
    view.reset();
    c = std::move(container);
    view = std::make_unique<QQuickView>();
    windows->attach(view.get());
    EngineContainer::attach(*view->engine(), *c);
    prepareEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(900, 600);
    setRootView(*view);
    ASSERT_EQ(view->status(), QQuickView::Ready);
    view->show();
  }
  void TearDown() override { view.reset(); }

  // The page the flow shows.
  QString page() {
    QQuickItem* flow = fakes::findInWindow(view.get(), QStringLiteral("flowPage"), false);
    auto* item = flow ? flow->property("item").value<QQuickItem*>() : nullptr;
    return item ? item->objectName() : QString();
  }
  // Signs in through the QR code: the phone's approval reaches only a verification stream that is
  // open, so that is waited for.
  void approveTheCode() {
    const auth_state::WaitingForVerification* code = nullptr;
    ASSERT_TRUE(f.pumpUntil([&] {
      code = c->read(authProvider).as<auth_state::WaitingForVerification>();
      return code && page() == "qrCodeLoginPage" && test::verificationStreamOf(*c).is<sse_state::Connected>();
    })) << c->read(authProvider).toString();
    ASSERT_TRUE(f.cloud->approveLoginToken(QString::fromStdString(code->loginTokenUid)));
  }
  Dialogs& dialogs() {
    return *view->engine()->singletonInstance<Dialogs*>(qmlTypeId("Vorlane.Common", 1, 0, "Dialogs"));
  }
  QQuickItem* confirmButton() { return fakes::findInWindow(view.get(), QStringLiteral("confirmButton")); }
  int streams() const { return f.requests(kSseStreamPath); }
  const SSEState& stream() { return c->read(sseStateProvider); }

  // Failures in a row, the back-off waits passing on the manual clock, until the dialog shows:
  // never before the sixth.
  void awaitTheDialog(int before, int refusals) {
    ASSERT_TRUE(f.pumpUntil(
        [&] {
          if (dialogs().depth() == 0) return false;
          EXPECT_EQ(streams(), before + refusals);
          return confirmButton() != nullptr;
        },
        3000));
    const auto* error = stream().as<sse_state::Error>();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->maxAttemptsReached);
    // No further attempt while the dialog is up.
    f.pump(400);
    EXPECT_EQ(streams(), before + refusals);
    EXPECT_EQ(dialogs().depth(), 1);
  }
  // Closing the dialog reconnects without the clock moving.
  void expectReconnectAtOnce(int before) {
    ASSERT_TRUE(fakes::processEventsUntil([&] { return dialogs().depth() == 0 && streams() == before + 1; }));
    EXPECT_TRUE(fakes::processEventsUntil([&] { return stream().is<sse_state::Connected>(); }));
  }
};

TEST_F(SseOverlayScreens, TheSixthFailureShowsTheDialogAndClosingItEitherWayReconnectsAtOnce) {
  // The gateway refuses the first six streams of the sign-in.
  f.cloud->failNext(kSseStreamPath, 6, 503);
  f.signIn(fakes::kAdaFirebaseUid);
  c->notifier(meProvider).login();
  ASSERT_TRUE(f.pumpUntil([&] { return fakes::findInWindow(view.get(), QStringLiteral("flatlandPage")) != nullptr; }));
  awaitTheDialog(0, 6);
  shot(QStringLiteral("sse_reconnect"), overThePage);
  const QQuickItem* message = fakes::findInWindow(view.get(), QStringLiteral("dialogMessage"));
  ASSERT_TRUE(message);
  EXPECT_EQ(message->property("text").toString(),
            "Failed to connect to Vorlane update stream. You'll be unable to receive progress updates.");

  int before = streams();
  QQuickItem* confirm = confirmButton();
  fakes::clickCentre(view.get(), confirm);
  expectReconnectAtOnce(before);

  // The connection drops and the next five attempts are refused: one more dialog, this time
  // closed on its barrier.
  before = streams();
  f.cloud->failNext(kSseStreamPath, 5, 503);
  f.cloud->cutEventStreams();
  awaitTheDialog(before, 5);
  before = streams();
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(20, 580));
  expectReconnectAtOnce(before);
}

// A final failure that no dialog takes, whatever keeps it from showing (a handler gone with its
// view, a script error), is not the stream's end: the model reconnects at once.
TEST_F(SseOverlayScreens, AFinalFailureNoDialogTakesReconnectsAtOnce) {
  view.reset();
  QQmlEngine engine;
  EngineContainer::attach(engine, *c);
  prepareEngine(engine);
  QQmlComponent component(&engine);
  component.setData("import Vorlane.Sse\nSSEUIModel {}\n", QUrl());
  ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
  const std::unique_ptr<QObject> model(component.create());
  ASSERT_TRUE(model);
  f.cloud->failNext(kSseStreamPath, 6, 503);
  f.signIn(fakes::kAdaFirebaseUid);
  c->notifier(meProvider).login();
  ASSERT_TRUE(f.pumpUntil([&] { return streams() == 7 && stream().is<sse_state::Connected>(); }, 3000)) << streams();
}

TEST_F(SseOverlayScreens, SigningOutUnderTheDialogLeavesItUpAndItsClosingStartsNothing) {
  f.cloud->failNext(kSseStreamPath, 6, 503);
  f.signIn(fakes::kAdaFirebaseUid);
  c->notifier(meProvider).login();
  awaitTheDialog(0, 6);

  f.signOut();
  c->notifier(meProvider).logout();
  f.pump(100);
  EXPECT_EQ(stream(), SSEState::uninitialized());
  ASSERT_EQ(dialogs().depth(), 1);
  shot(QStringLiteral("sse_reconnect_signed_out"), overThePage);
  QQuickItem* confirm = confirmButton();
  ASSERT_TRUE(confirm);
  const QPoint centre = confirm->mapToScene(QPointF(confirm->width() / 2, confirm->height() / 2)).toPoint();
  EXPECT_TRUE(QRect(QPoint(0, 0), view->size()).contains(centre)) << centre.x() << "," << centre.y();
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return dialogs().depth() == 0; }));
  // The replaced holder is replaced again, and with nobody signed in it stays unstarted.
  f.pump(400);
  EXPECT_EQ(stream(), SSEState::uninitialized());
  EXPECT_EQ(streams(), 6);
}

// The stream gives up on faults that never show the token (503), while the service has ended the
// sign-in meanwhile (its refresh tokens revoked; the ID token in hand still works, so nothing else
// finds out): the sign-in is checked before the dialog, and the sign-in page shows in its place.
TEST_F(SseOverlayScreens, AStreamThatGivesUpOnAnEndedSignInLeadsToTheSignInPageWithoutTheDialog) {
  show(signInContainer());
  ASSERT_NO_FATAL_FAILURE(approveTheCode());
  ASSERT_TRUE(f.pumpUntil([&] {
    return page() == "flatlandPage" && stream().is<sse_state::Connected>() &&
           c->read(processingTakeStateProvider).isSynced();
  })) << page().toStdString();

  ASSERT_TRUE(f.cloud->control("auth/refresh-tokens/revoke", Json{{"uid", fakes::kAdaFirebaseUid}}).value("ok", false));
  f.cloud->failNext(kSseStreamPath, 6, 503);
  f.cloud->cutEventStreams();
  ASSERT_TRUE(f.pumpUntil(
      [&] { return page() == "qrCodeLoginPage" && c->read(authProvider).is<auth_state::WaitingForVerification>(); },
      3000))
      << page().toStdString() << " " << c->read(authProvider).toString() << " dialogs " << dialogs().depth();
  EXPECT_EQ(dialogs().depth(), 0);
  f.pump(400);
  EXPECT_EQ(dialogs().depth(), 0);
  EXPECT_EQ(stream(), SSEState::uninitialized());
}

// The service ended the sign-in while the stream was down: the attempt after the first refusal (401)
// asks the sign-in service for a new token, which it refuses too. The run ends at the sign-in page,
// and no dialog shows.
TEST_F(SseOverlayScreens, ASignInTheServiceEndedLeadsToTheSignInPageNotToTheDialogAgain) {
  show(signInContainer());
  ASSERT_NO_FATAL_FAILURE(approveTheCode());
  // The page's first queries answered, lest one of them be the first to meet the revoked token.
  const auto scenesShown = [&] {
    QQuickItem* root = fakes::findInWindow(view.get(), QStringLiteral("scenesTabRoot"), false);
    auto* list = root ? qobject_cast<ScenesListModel*>(root->property("model").value<QObject*>()) : nullptr;
    return list && list->feed() && !list->feed()->loading() && list->feed()->rowCount() > 0;
  };
  ASSERT_TRUE(f.pumpUntil([&] {
    return page() == "flatlandPage" && stream().is<sse_state::Connected>() && scenesShown() &&
           c->read(processingTakeStateProvider).isSynced();
  })) << page().toStdString()
      << " " << c->read(authProvider).toString();

  ASSERT_TRUE(f.cloud->control("auth/sessions/revoke", Json{{"uid", fakes::kAdaFirebaseUid}}).value("ok", false));
  const int refusedBefore = f.cloud->requestCount(kSseStreamPath);
  f.cloud->cutEventStreams();
  // The new code's stream counts too: its request is in once the gateway has confirmed it.
  ASSERT_TRUE(f.pumpUntil([&] {
    return page() == "qrCodeLoginPage" && c->read(authProvider).is<auth_state::WaitingForVerification>() &&
           test::verificationStreamOf(*c).is<sse_state::Connected>();
  })) << page().toStdString()
      << " " << c->read(authProvider).toString();
  EXPECT_EQ(dialogs().depth(), 0);
  // Whichever meets the revoked token first ends the sign-in, a query or the stream's next attempt:
  // at most that one refused attempt, then only the new code's stream, and no retrying.
  EXPECT_LE(f.cloud->requestCount(kSseStreamPath), refusedBefore + 2) << "one refused attempt at most";
  EXPECT_EQ(stream(), SSEState::uninitialized());
  // The new code shows a second after the page is built.
  ASSERT_TRUE(f.pumpUntil([&] {
    QQuickItem* code = fakes::findInWindow(view.get(), QStringLiteral("qrColumn"), false);
    return code && code->opacity() == 1;
  }));
  shot(QStringLiteral("sse_reconnect_sign_in_refused"), overThePage);
  // Only the verification stream of the new code is open; no dialog returns.
  f.pump(400);
  EXPECT_EQ(dialogs().depth(), 0);
  EXPECT_EQ(stream(), SSEState::uninitialized());
}

}  // namespace
