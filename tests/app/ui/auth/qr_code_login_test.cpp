#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main.h"
#include "app/state/auth/auth_controller.h"
#include "app/state/engine_container.h"
#include "app/state/platform/clock_providers.h"
#include "app/ui/auth/qr_code_login_model.h"
#include "app/ui/auth/qr_code_painter.h"
#include "app/ui/common/view_models/qml_module_types.h"
#include "app/utils/clock.h"
#include "app/utils/logging.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/fake_platform.h"
#include "tests/support/graphql_session.h"
#include "tests/support/loaded_objects.h"
#include "tests/support/log_capture.h"
#include "tests/support/screen_view.h"
#include "tests/support/scripted_auth.h"
#include "tests/support/window_items.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// What zbarimg reads from an image: the text of the one code it finds, none when it finds none.
std::optional<std::string> decodeQr(const QString& png) {
  QProcess zbar;
  zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
  if (!zbar.waitForFinished(30'000) || zbar.exitStatus() != QProcess::NormalExit) {
    ADD_FAILURE() << "zbarimg did not run: " << zbar.errorString().toStdString();
    return std::nullopt;
  }
  // 4: no code found.
  if (zbar.exitCode() != 0) return std::nullopt;
  QByteArray out = zbar.readAllStandardOutput();
  if (out.endsWith('\n')) out.chop(1);
  return out.toStdString();
}

// The QR-code sign-in page on its own, in the sign-in window's size, over a container whose
// delays move only when told.
struct QRCodeLoginScreen : ::testing::Test, fakes::ScreenView {
  std::shared_ptr<fakes::FakeCrashReporter> crashes = fakes::FakeCrashReporter::install();
  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  state::Container c{std::vector<state::Override>{state::overrideWithValue(delayProvider, time), test::scriptedAuth(),
                                                  fakes::quietSseClients()}};
  QTemporaryDir scratch;
  IdentityUserPtr anonymous = test::fakeUser(QStringLiteral("anon-1"), true, QStringLiteral("anon-id-token"));

  void SetUp() override {
    view = std::make_unique<QQuickView>();
    EngineContainer::attach(*view->engine(), c);
    prepareEngine(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(478, 296);
    setViewRoot(*view, QStringLiteral("Vorlane.Auth"), QStringLiteral("QRCodeLogin"));
    ASSERT_EQ(view->status(), QQuickView::Ready)
        << (view->errors().isEmpty() ? "" : view->errors()[0].toString().toStdString());
    view->show();
    settle(spinning);
  }
  void TearDown() override {
    view.reset();
    for (const auto& f : crashes->captured) ADD_FAILURE() << "reported: " << f.where << ": " << f.message;
  }

  test::ScriptedAuthController& auth() { return test::scriptedAuthOf(c); }
  void set(AuthState s) {
    auth().set(std::move(s));
    settle(spinning);
  }
  void advance(std::chrono::milliseconds by) {
    time->advance(by);
    settle(spinning);
  }
  // Fetching a token and signing in show the sign-in spinner, which turns until the step is done.
  const fakes::Rest spinning{.accepting = {"signInSpinner"}};
  QQuickItem* find(const char* name) { return fakes::findInWindow(view.get(), QString::fromLatin1(name)); }
  QQuickItem* findAny(const char* name) { return fakes::findInWindow(view.get(), QString::fromLatin1(name), false); }
  QString text(const char* name) {
    QQuickItem* item = find(name);
    return item ? item->property("text").toString() : QStringLiteral("<none>");
  }
  double qrOpacity() {
    QQuickItem* column = findAny("qrColumn");
    return column ? column->opacity() : -1;
  }
  // The window at rest as a PNG: under <build>/screenshots/ when named, else in the test's own folder.
  QString shoot(const QString& name = {}) {
    if (!name.isEmpty()) {
      shot(name, spinning);
      return QStringLiteral(VORLANE_BINARY_DIR) + "/screenshots/" + name + ".png";
    }
    settle(spinning);
    const QString file = scratch.filePath("shot.png");
    const QImage picture = view->grabWindow();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(file));
    return file;
  }
  void tap(QQuickItem* item) {
    ASSERT_TRUE(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
  }
  AuthState waiting(const std::string& token, std::optional<LoginTokenError> error = std::nullopt) {
    return auth_state::WaitingForVerification{anonymous, token, "login-uid-1", std::move(error)};
  }
};

// Each sign-in state and the view it calls for: the loading indicator, the QR code of the token
// (also while the token has expired), or a failed step's title and message over "Tap to retry".
TEST_F(QRCodeLoginScreen, EveryStateShowsItsView) {
  const auto backend = BackendErrorMessage{"backend said no", 30005};
  struct Case {
    const char* name;  // of the screenshot, when it gets one
    AuthState state;
    const char* view;
    const char* title;
    std::string message;
  };
  const Case cases[] = {
      {"loading", auth_state::LoggingInAnonymous{}, "loading", "", ""},
      {"error_anonymous", auth_state::LoggingInAnonymous{AuthError::firebaseError("network-request-failed")}, "error",
       "Failed to sign in anonymously", "Auth error: network-request-failed"},
      {"", AuthState::loggedInAnonymous(anonymous), "loading", "", ""},
      {"", auth_state::FetchingLoginToken{anonymous, std::nullopt}, "loading", "", ""},
      {"error_login_token",
       auth_state::FetchingLoginToken{anonymous, LoginTokenError::failedToFetchLoginToken(backend)}, "error",
       "Failed to fetch login token", "An error occured during when fetching login token: 30005"},
      {"", waiting("token-a"), "qr", "", ""},
      {"", waiting("token-a", LoginTokenError::tokenExpired()), "qr", "", ""},
      {"", auth_state::FetchingAuthToken{anonymous, "login-uid-1", std::nullopt}, "loading", "", ""},
      {"error_auth_token",
       auth_state::FetchingAuthToken{anonymous, "login-uid-1", AuthTokenError::failedToFetchAuthToken()}, "error",
       "Failed to fetch auth token", "An error occured during when fetching login token"},
      {"", auth_state::LoggingInWithCustomToken{anonymous, "custom-1", std::nullopt}, "loading", "", ""},
      {"error_custom_token",
       auth_state::LoggingInWithCustomToken{anonymous, "custom-1", AuthError::unknownError("std::runtime_error(boom)")},
       "error", "Failed to sign in with custom token", "std::runtime_error(boom)"},
      {"", AuthState::loggedIn(test::fakeUser()), "loading", "", ""},
      {"", AuthState::loggedOut(), "loading", "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.state.toString());
    set(k.state);
    const std::string view = k.view;
    EXPECT_EQ(find("signInSpinner") != nullptr && !find("qrView"), view == "loading");
    EXPECT_EQ(find("qrView") != nullptr, view == "qr");
    EXPECT_EQ(find("signInError") != nullptr, view == "error");
    EXPECT_EQ(text("productName").toStdString(), "Vorlane");
    if (view == "error") {
      EXPECT_EQ(text("signInErrorTitle").toStdString(), k.title);
      EXPECT_EQ(text("signInErrorMessage").toStdString(), k.message + "\n\nTap to retry");
    }
    if (view == "qr") {
      EXPECT_EQ(findAny("qrCode")->property("content").toString().toStdString(), "token-a");
    }
    if (*k.name) shoot(QStringLiteral("qr_code_login_") + k.name);
  }
}

// The code on screen is the login token the service issued, byte for byte, and a phone can read
// it past the icon over its centre.
TEST_F(QRCodeLoginScreen, QrCodeReadsAsTheIssuedToken) {
  fakes::GraphqlSession session;
  ASSERT_TRUE(session.started);
  const auto created = session.post(QStringLiteral("/graphql"),
                                    {{"query", "mutation CreateLoginToken { createLoginToken { token uid } }"},
                                     {"operationName", "CreateLoginToken"}},
                                    session.anonymousIdToken());
  ASSERT_TRUE(created["data"]["createLoginToken"]["token"].is_string()) << created.dump();
  const std::string issued = created["data"]["createLoginToken"]["token"].get<std::string>();

  set(waiting(issued));
  advance(1s);
  QQuickItem* code = find("qrCode");
  ASSERT_TRUE(code);
  EXPECT_TRUE(code->property("iconLoaded").toBool()) << "the centre icon ships with the screens";
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(code);
  ASSERT_TRUE(accessible);
  EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), "qr code");
  EXPECT_EQ(code->width(), 90);
  EXPECT_EQ(code->height(), 90);
  EXPECT_EQ(decodeQr(shoot(QStringLiteral("qr_code_login_qr"))), issued);

  // Texts a link or a query would treat apart, and a token of twice the issued length.
  const std::string tokens[] = {"a&b+c=d%25/e?f#g h;'\"<qr>\\:end", std::string(76, 'x') + "-end"};
  for (const std::string& token : tokens) {
    set(waiting(token));
    advance(1s);
    EXPECT_EQ(decodeQr(shoot()), token);
  }
}

// The QR code stays hidden for a second after each build of its view, the expiry of its token
// included, and then shows at once; a build during the wait starts the second again.
TEST_F(QRCodeLoginScreen, QrCodeShowsOneSecondAfterEachBuild) {
  set(auth_state::FetchingLoginToken{anonymous, std::nullopt});
  set(waiting("token-a"));
  EXPECT_EQ(qrOpacity(), 0);
  EXPECT_EQ(decodeQr(shoot()), std::nullopt);
  advance(999ms);
  EXPECT_EQ(qrOpacity(), 0);
  advance(1ms);
  EXPECT_EQ(qrOpacity(), 1);
  EXPECT_EQ(decodeQr(shoot()), "token-a");

  set(waiting("token-a", LoginTokenError::tokenExpired()));
  EXPECT_FALSE(find("signInError"));
  EXPECT_EQ(qrOpacity(), 0);
  advance(600ms);
  // A new token arrives while the expired one waits to show again.
  set(waiting("token-b"));
  advance(400ms);
  EXPECT_EQ(qrOpacity(), 0);
  advance(600ms);
  EXPECT_EQ(qrOpacity(), 1);
  EXPECT_EQ(decodeQr(shoot()), "token-b");
}

// A tap on a failed step's error view retries that step at once: its state without the error,
// keeping what the step needs, and the step's work waits the 500 ms the loading indicator shows
// for. The indicator replaces the error view, so a second tap finds nothing to press.
TEST_F(QRCodeLoginScreen, TapRetriesTheFailedStep) {
  const std::pair<AuthState, AuthState> cases[] = {
      {auth_state::LoggingInAnonymous{AuthError::firebaseError("internal-error")}, auth_state::LoggingInAnonymous{}},
      {auth_state::FetchingLoginToken{anonymous, LoginTokenError::failedToFetchLoginToken()},
       auth_state::FetchingLoginToken{anonymous, std::nullopt}},
      {auth_state::FetchingAuthToken{anonymous, "login-uid-7", AuthTokenError::failedToFetchAuthToken()},
       auth_state::FetchingAuthToken{anonymous, "login-uid-7", std::nullopt}},
      {auth_state::LoggingInWithCustomToken{anonymous, "custom-7", AuthError::unknownError("boom")},
       auth_state::LoggingInWithCustomToken{anonymous, "custom-7", std::nullopt}},
  };
  for (const auto& [failed, retrying] : cases) {
    SCOPED_TRACE(failed.toString());
    set(failed);
    QQuickItem* error = find("signInError");
    ASSERT_TRUE(error);
    const QPoint where = error->mapToScene(QPointF(error->width() / 2, error->height() / 2)).toPoint();
    const std::size_t waits = time->pendingWaits();
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, where);
    EXPECT_EQ(c.read(authProvider), retrying);
    EXPECT_EQ(time->pendingWaits(), waits + 1) << "the retry's delay";
    settle(spinning);
    EXPECT_FALSE(find("signInError"));
    EXPECT_TRUE(find("signInSpinner"));
    if (retrying.is<auth_state::FetchingLoginToken>()) shoot(QStringLiteral("qr_code_login_retrying"));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, where);
    EXPECT_EQ(c.read(authProvider), retrying);
    EXPECT_EQ(time->pendingWaits(), waits + 1);
  }
}

// The sign-in page is what a signed-out start shows and holds while idle: its code, centre icon and
// error view load no image-format plugin and no Controls style, each of which maps libraries of its
// own. Only a process of its own shows what the page loaded.
TEST_F(QRCodeLoginScreen, LoadsNoImagePluginNorControlsStyle) {
  if (::testing::UnitTest::GetInstance()->test_to_run_count() != 1)
    GTEST_SKIP() << "other tests of this process may load them";
  set(waiting("token-a"));
  advance(1s);
  ASSERT_TRUE(find("qrCode"));
  EXPECT_TRUE(find("qrCode")->property("iconLoaded").toBool());
  set(auth_state::FetchingAuthToken{anonymous, "login-uid-1", AuthTokenError::failedToFetchAuthToken()});
  ASSERT_TRUE(find("signInError"));
  for (const std::string& file : fakes::loadedObjects()) {
    EXPECT_EQ(file.find("/imageformats/"), std::string::npos) << file;
    EXPECT_EQ(file.find("/QtQuick/Controls/"), std::string::npos) << file;
  }
}

// The token's expiry shows no retry of its own: the fetch of a login token is retried only after
// the fetch itself failed.
TEST_F(QRCodeLoginScreen, ExpiredTokenInAFetchIsNoRetry) {
  set(auth_state::FetchingLoginToken{anonymous, LoginTokenError::tokenExpired()});
  ASSERT_TRUE(find("signInError"));
  EXPECT_EQ(text("signInErrorMessage").toStdString(), "Token verification expired\n\nTap to retry");
  const std::size_t waits = time->pendingWaits();
  tap(find("signInError"));
  EXPECT_EQ(c.read(authProvider),
            (AuthState(auth_state::FetchingLoginToken{anonymous, LoginTokenError::tokenExpired()})));
  EXPECT_EQ(time->pendingWaits(), waits);
}

// Each state the page is shown in is one build, logged without the token.
TEST_F(QRCodeLoginScreen, EachStateIsOneLoggedBuild) {
  const test::LogCapture lines({.logger = "qr_code_login",
                                .form = test::LogCapture::Form::message,
                                .levels = {{"qr_code_login", LogLevel::Finest}}});
  set(waiting("secret-token"));
  set(waiting("secret-token", LoginTokenError::tokenExpired()));
  EXPECT_EQ(lines, (std::vector<std::string>{"Building QRCodeLogin", "Building QRCodeLogin"}));
}

// The smallest symbol at level M that holds the bytes, and none for more than the largest holds.
TEST(QRSymbol, SmallestVersionAtLevelM) {
  const std::pair<int, int> cases[] = {{1, 21}, {14, 21}, {15, 25}, {26, 25}, {27, 29}, {2331, 177}, {2332, 0}, {0, 0}};
  for (const auto& [bytes, width] : cases) EXPECT_EQ(QRSymbol::encode(QByteArray(bytes, 'a')).width, width) << bytes;
}

// Content too long for any symbol leaves the white box empty: no part of a code, no icon.
TEST_F(QRCodeLoginScreen, UnencodableTokenLeavesTheBoxEmpty) {
  set(waiting(std::string(3000, 'z')));
  advance(1s);
  QQuickItem* code = find("qrCode");
  ASSERT_TRUE(code);
  EXPECT_EQ(code->property("symbolWidth").toInt(), 0);
  const QImage shot(shoot());
  const QRect box = code->mapRectToScene(QRectF(0, 0, code->width(), code->height())).toAlignedRect();
  int dark = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (shot.pixelColor(x, y) != QColor(Qt::white)) ++dark;
  EXPECT_EQ(dark, 0);
  EXPECT_FALSE(find("signInError"));
}

}  // namespace

#include "app/platform/preferences_store.h"
#include "app/platform/rest_identity_service.h"
#include "app/platform/secret_store.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/platform/identity_service_provider.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/state/platform/service_config_provider.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/screen_view.h"
#include "tests/support/service_config_fixture.h"

namespace {

// The page over the real sign-in holder, its sign-in service and GraphQL client against the fake
// cloud: the code shown is the token the fake issued, and a failed request's retry reaches the
// fake half a second after the tap.
TEST(QRCodeLoginOnTheFakeCloud, FailedTokenFetchRetriedThenTheIssuedCodeShows) {
  auto crashes = fakes::FakeCrashReporter::install();
  fake_cloud::FakeCloudOptions options;
  options.heartbeatIntervalMs = 0;
  fake_cloud::FakeCloud cloud(options);
  ASSERT_TRUE(cloud.start());
  QTemporaryDir dir;
  auto time = std::make_shared<ManualTime>();
  ServiceConfig services = fakes::servicesAt(cloud.baseUrl());
  services.graphqlUrl = QUrl(cloud.baseUrl().toString() + QStringLiteral("/graphql"));
  state::Container c{std::vector<state::Override>{
      state::overrideWithValue(delayProvider, time),
      state::overrideWithValue(clockProvider, std::shared_ptr<Clock>(time)),
      state::overrideWithValue(serviceConfigProvider, services),
      state::overrideWithValue(preferencesProvider, std::make_shared<QtPreferencesStore>(dir.filePath("p.ini"))),
      state::overrideWithValue(
          identityServiceProvider,
          std::shared_ptr<IdentityService>(std::make_shared<RestIdentityService>(
              cloud.baseUrl(), QStringLiteral("fake-api-key"), std::make_shared<MemorySecretStore>(), time))),
      fakes::folderAt(boxStorePathProvider, dir.filePath("boxes/"))}};
  cloud.failNext(QStringLiteral("/graphql"), 1, 500);

  QQuickView view;
  EngineContainer::attach(*view.engine(), c);
  prepareEngine(*view.engine());
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.resize(478, 296);
  setViewRoot(view, QStringLiteral("Vorlane.Auth"), QStringLiteral("QRCodeLogin"));
  ASSERT_EQ(view.status(), QQuickView::Ready);
  view.show();
  auto shown = [&](const char* name) { return fakes::findInWindow(&view, QString::fromLatin1(name)) != nullptr; };

  ASSERT_TRUE(fakes::processEventsUntil([&] { return shown("signInError"); })) << c.read(authProvider).toString();
  EXPECT_EQ(cloud.graphqlRequests("CreateLoginToken").size(), 1);
  const int fetches = cloud.graphqlRequests("CreateLoginToken").size();
  QQuickItem* error = fakes::findInWindow(&view, QStringLiteral("signInError"));
  QTest::mouseClick(&view, Qt::LeftButton, {},
                    error->mapToScene(QPointF(error->width() / 2, error->height() / 2)).toPoint());
  EXPECT_TRUE(shown("signInSpinner"));
  time->advance(499ms);
  // No condition marks a request that is not sent: the loop runs a while, as long as a sent one
  // takes to reach the fake cloud many times over.
  fakes::settleFor(200);
  EXPECT_EQ(cloud.graphqlRequests("CreateLoginToken").size(), fetches);
  time->advance(1ms);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return c.read(authProvider).is<auth_state::WaitingForVerification>(); }))
      << c.read(authProvider).toString();
  EXPECT_EQ(cloud.graphqlRequests("CreateLoginToken").size(), fetches + 1);

  const auto& waiting = *c.read(authProvider).as<auth_state::WaitingForVerification>();
  const std::string issued =
      cloud.loginToken(QString::fromStdString(waiting.loginTokenUid)).value("token", std::string());
  ASSERT_FALSE(issued.empty());
  time->advance(1s);
  ASSERT_TRUE(fakes::processEventsUntil([&] {
    QQuickItem* column = fakes::findInWindow(&view, QStringLiteral("qrColumn"), false);
    return column && column->opacity() == 1;
  }));
  const QString file = dir.filePath("qr.png");
  ASSERT_TRUE(view.grabWindow().save(file));
  EXPECT_EQ(decodeQr(file), issued);
  for (const auto& f : crashes->captured) ADD_FAILURE() << "reported: " << f.where << ": " << f.message;
}

}  // namespace
