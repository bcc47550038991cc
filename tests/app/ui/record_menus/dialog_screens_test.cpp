// The render and export dialogs over a signed-in run against the fake cloud: the seeded takes,
// versions, renders and wallet, the real render service and downloads, and real folders.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/main.h"
#include "app/platform/url_opener.h"
#include "app/state/batch_render_artifact_export_state/batch_export_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/composables/current_composable_provider.h"
#include "app/state/credits/flow_optimistic_balance_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/engine_container.h"
#include "app/state/me/me_controller.h"
#include "app/state/platform/folder_picker_provider.h"
#include "app/state/platform/url_opener_provider.h"
#include "app/state/renders/render_state_controller.h"
#include "app/state/rest/rest_client_providers.h"
#include "app/state/takes/take_state_controller.h"
#include "app/ui/common/toast_stack_model.h"
#include "app/ui/flatland/job_card_texts.h"
#include "app/ui/record_menus/export_render_model.h"
#include "app/ui/record_menus/export_take_model.h"
#include "app/ui/renders/render_dialog_model.h"
#include "tests/support/account_fixture.h"
#include "tests/support/enum_key.h"
#include "tests/support/fake_identity_user.h"
#include "tests/support/fake_platform.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_view.h"
#include "tests/support/scripted_account.h"
#include "tests/support/service_config_fixture.h"
#include "tests/support/window_items.h"

using namespace vorlane;

namespace {

// Drives the dialogs from outside: a QML host opens one, mouse clicks reach it through a real
// window, and results are read from its model, the requests the fake cloud saw, the toasts and the
// files in the chosen folder. A test calls start() first, then syncs the records the dialog reads,
// then opens it. Replies to be held or failed are registered before the click or open that causes
// the request. Waits pump events until a condition holds, since models, replies and closing
// dialogs all arrive later than the call that starts them.
constexpr std::int64_t kStillTake = 7001;  // backplate 1080 x 1920
constexpr std::int64_t kVideoTake = 7002;  // 30 frames, backplate 3840 x 2160
constexpr std::int64_t kCourtyardVersion = 3101;
constexpr std::int64_t kVideoRender = 9101;   // rnd_9101: take 3, content version 1
constexpr std::int64_t kFailedRender = 9104;  // no exported files

// The estimate's coefficients of the fake cloud's remote configuration, which it also prices
// renders with.
std::map<std::string, std::string> serviceEstimateConfig() {
  // An unreadable file gives an empty map rather than an error, so the estimates would then have
  // no coefficients to work with.
  QFile seed(fake_cloud::FakeCloud::defaultDataDir() + "/remote_config.json");
  if (!seed.open(QIODevice::ReadOnly)) return {};
  const Json config = Json::parse(seed.readAll().toStdString());
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : config.at("entries").items()) {
    // rfind with position 0 can match only at the start of the key, which makes this a prefix
    // test.
    if (key.rfind("render_", 0) == 0) out[key] = value.get<std::string>();
  }
  return out;
}
// Read once, before the tests run, and never changed. A test that needs other rates edits a copy.
const std::map<std::string, std::string> kEstimateConfig = serviceEstimateConfig();

// Records each URL and reports success, so a test can see which folder was to be opened without
// the desktop opening one.
class DialogUrlOpener final : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<QUrl> opened;
};

// The fixture shared by the tests. The view comes from the ScreenView base, while the cloud, the
// container and the subscriptions are members, which matters for the order of release in TearDown.
struct DialogScreens : ::testing::Test, fakes::ScreenView {
  fakes::AccountFixture f;
  // Declared after the account fixture that makes it, so it is destroyed before that fixture.
  std::unique_ptr<state::Container> c;
  std::shared_ptr<fakes::FakeFolderPicker> picker = std::make_shared<fakes::FakeFolderPicker>();
  std::shared_ptr<DialogUrlOpener> opener = std::make_shared<DialogUrlOpener>();
  // Subscriptions stay here until TearDown, so whatever a test listens to remains listened to for
  // its whole length.
  std::vector<state::Subscription> held;

  // The account as last published. setBalance changes one field of it and publishes the whole
  // again.
  CreatorFull account;

  void publishAccount() {
    // The uid is copied first because the account itself is passed in the same call: moving
    // account.uid there could leave the published account with an empty one, as arguments have no
    // fixed order of evaluation.
    std::string uid = account.uid;
    fakes::scriptedMeOf(*c).set(
        MeState::authenticated(std::move(uid), test::fakeUser(fakes::kAdaFirebaseUid), account, false, false));
  }
  // Changes only the account the client sees; the wallet in the fake cloud keeps its balance. It
  // returns once the balance provider shows the new number, but the dialog may still need events
  // to follow it.
  void setBalance(std::int64_t credits) {
    account.renderTokenBalance.balance = credits;
    publishAccount();
    ASSERT_TRUE(f.pumpUntil([&] { return c->read(flowOptimisticBalanceProvider).unclearedBalanceTotal() == credits; }));
  }
  void start() {
    // Sign-in comes before the container, whose API client is used a few lines on to fetch this
    // account.
    f.signIn(fakes::kAdaFirebaseUid);
    c = f.makeContainer(
        {state::overrideWithValue(serviceConfigProvider, fakes::servicesWithGraphqlAt(f.cloud->baseUrl())),
         state::overrideWithValue(folderPickerProvider, std::shared_ptr<FolderPicker>(picker)),
         state::overrideWithValue(urlOpenerProvider, std::shared_ptr<UrlOpener>(opener)), fakes::scriptedMe(),
         fakes::scriptedRemoteConfig()});
    // The seeded account and the service's estimate coefficients, as the signed-in run holds them.
    account = fakes::runTask(c->read(creatorApiClientProvider)->getMeDetailV2());
    publishAccount();
    fakes::scriptedRemoteConfigOf(*c).set(fakes::loadedConfig(kEstimateConfig));
    view = std::make_unique<QQuickView>();
    // The container is attached and the engine prepared before the source is set, because the QML
    // is created during setSource and may ask for both.
    EngineContainer::attach(*view->engine(), *c);
    prepareEngine(*view->engine());
    // The window takes its size from the root item, so a test can enlarge it by setting the root's
    // height.
    view->setResizeMode(QQuickView::SizeViewToRootObject);
    view->setSource(QUrl::fromLocalFile(QStringLiteral(VORLANE_TEST_DATA_DIR "/record_menus/dialog_host.qml")));
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    view->show();
    // Clicks and screenshots need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // The balance is listened to and synced before start() returns, so a dialog opened afterwards
    // does not judge affordability from a balance still loading.
    held.push_back(c->listen(flowOptimisticBalanceProvider, [](const auto&, const auto&) {}));
    ASSERT_TRUE(f.pumpUntil([&] { return c->read(flowOptimisticBalanceProvider).isSynced(); }));
  }
  // The view belongs to the base class and would by default outlive the container, which is a
  // member, although its engine is attached to that container. So subscriptions go first, then the
  // view, then the container.
  void TearDown() override {
    held.clear();
    view.reset();
    c.reset();
  }
  // The row's holders, as the scene detail keeps them synced while the dialog is open.
  void syncTake(std::int64_t id) {
    // Listening comes before loading, and the wait ends only when a record is there, so callers
    // can read it at once.
    held.push_back(c->listen(takeStateControllerProvider(id), [](const auto&, const auto&) {}));
    c->notifier(takeStateControllerProvider(id)).load(LoadBehaviour::cacheFirstNetworkFallback());
    ASSERT_TRUE(f.pumpUntil([&] { return c->read(takeStateControllerProvider(id)).dataOrNull() != nullptr; }));
  }
  void syncVersion(std::int64_t id) {
    held.push_back(c->listen(composableVersionStateControllerProvider(id), [](const auto&, const auto&) {}));
    c->notifier(composableVersionStateControllerProvider(id)).load(LoadBehaviour::cacheFirstNetworkFallback());
    ASSERT_TRUE(f.pumpUntil([&] { return c->read(composableVersionStateControllerProvider(id)).data() != nullptr; }));
  }
  // The seeded render records (without their media), served by the render service's calls.
  void serveRenders() {
    QFile seed(fake_cloud::FakeCloud::defaultDataDir() + "/renders.json");
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const Json records = Json::parse(seed.readAll().toStdString());
    // A reply without an "ok" field counts as a failure, because the default is false.
    ASSERT_TRUE(f.cloud->control("render-api/records", Json{{"renders", records}}).value("ok", false));
  }
  void syncRender(std::int64_t id) {
    // The records must be on the cloud before the load below asks for one of them.
    serveRenders();
    held.push_back(c->listen(renderStateControllerProvider(id), [](const auto&, const auto&) {}));
    c->notifier(renderStateControllerProvider(id)).load(LoadBehaviour::cacheFirstNetworkFallback());
    ASSERT_TRUE(f.pumpUntil([&] { return c->read(renderStateControllerProvider(id)).dataOrNull() != nullptr; }));
  }
  // Looked up afresh on each call. A null result is how the tests see that a dialog has gone.
  QQuickItem* item(const QString& name) { return fakes::findInWindow(view.get(), name); }
  // A missing item reads as an empty string, so the comparison fails instead of crashing.
  QString text(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->property("text").toString() : QString();
  }
  void click(QQuickItem* i) {
    // A dialog that just grew moves on its next polish: click where it is drawn.
    fakes::clickDrawn(view.get(), i);
  }
  void clickNamed(const QString& name) {
    QQuickItem* i = item(name);
    // ASSERT leaves only this helper: the test is marked as failed, nothing is clicked, and the
    // caller carries on.
    ASSERT_TRUE(i) << name.toStdString();
    click(i);
  }
  template <typename M>
  M* modelOf(const QString& page) {
    // Gives null while the page is absent or its model is of another type, so it can be polled
    // inside a wait.
    QQuickItem* p = item(page);
    return p ? qobject_cast<M*>(p->property("model").value<QObject*>()) : nullptr;
  }
  // The dialog opened.
  QObject* open(const char* method, QVariant a, QVariant b) {
    QVariant dialog;
    // An EXPECT, because ASSERT macros cannot be used in a function that returns a value. If the
    // call fails, the variant stays empty and the result is null.
    EXPECT_TRUE(QMetaObject::invokeMethod(view->rootObject(), method, Q_RETURN_ARG(QVariant, dialog),
                                          Q_ARG(QVariant, a), Q_ARG(QVariant, b)));
    return dialog.value<QObject*>();
  }
  // Closes a dialog as its Cancel does; it fades out for 75 ms after.
  void pop(QObject* dialog) {
    ASSERT_TRUE(dialog);
    QVariant closed;
    // The empty variant is the dialog's result, meaning none was chosen. The method answers
    // whether it really closed.
    ASSERT_TRUE(QMetaObject::invokeMethod(dialog, "pop", Q_RETURN_ARG(QVariant, closed), Q_ARG(QVariant, QVariant())));
    ASSERT_TRUE(closed.toBool());
  }
  // Whether the chip that reads `label` is the selected one.
  static bool selected(const QList<RenderDialogChoice>& chips, const QString& label) {
    // Reads the model's state, not the drawn chip. A label that is not offered also gives false.
    for (const RenderDialogChoice& chip : chips) {
      if (chip.label == label) return chip.selected;
    }
    return false;
  }
  // One entry per ticked row, so two rows with the same label count twice.
  static QStringList tickedLabels(const QList<ExportCheckItem>& rows) {
    QStringList out;
    for (const ExportCheckItem& row : rows) {
      if (row.ticked) out << row.label;
    }
    return out;
  }
  // The role picks titles or messages. Without a stack the loop does not run and the list is
  // empty.
  QStringList toasts(int role) {
    QStringList out;
    ToastStackModel* stack = ToastStackModel::forContext(view->rootObject());
    for (int i = 0; stack && i < stack->rowCount(); ++i) out << stack->data(stack->index(i), role).toString();
    return out;
  }
  // The render service's record of what it was asked to create, including each request's body.
  Json createdBodies() { return f.cloud->control("render-api/state"); }
};

TEST_F(DialogScreens, RenderDialogOffersHighResolutionsAndSendsOneVideoRequest) {
  start();
  serveRenders();
  syncTake(kVideoTake);
  syncVersion(kCourtyardVersion);
  open("openRender", QVariant::fromValue<qint64>(kVideoTake), QVariant::fromValue<qint64>(kCourtyardVersion));
  RenderDialogModel* m = nullptr;
  // The model is assigned inside the condition because both the page and its readiness arrive
  // after the open call.
  ASSERT_TRUE(f.pumpUntil([&] { return (m = modelOf<RenderDialogModel>("renderDialogPage")) && m->ready(); }));
  EXPECT_TRUE(item("resolutionChip_2K"));
  clickNamed("resolutionChip_4K");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return selected(m->resolutions(), "4K"); }));
  // The order is 720p, 1080p, 2K, 4K, so index 3 is the chip just clicked.
  EXPECT_EQ(m->resolutions().value(3).selected, true);
  EXPECT_TRUE(m->affordable()) << m->estimateText().toStdString();
  EXPECT_NE(m->estimateText(), "-");
  shot("render_dialog_4k");
  // Copied now, since the model may be gone with the dialog by the time the price is compared.
  const std::optional<std::int64_t> estimate = m->estimate();
  ASSERT_TRUE(estimate);
  // Taken from the cloud rather than from the published account, because the cloud is what charges
  // the wallet.
  const std::int64_t balanceBefore =
      fakes::runTask(c->read(creatorApiClientProvider)->getMeDetailV2()).renderTokenBalance.balance;

  // Presses while the request runs, and while the dialog closes after it, send nothing more.
  QPointer<QQuickItem> button = item("renderButton");
  ASSERT_TRUE(button);
  // The position is fixed up front, so the later presses land on the same spot whatever state the
  // button is in.
  const QPoint at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
  // Holding the reply keeps the request in flight for as long as the checks below need.
  f.cloud->holdNext("/render-api/v2/renders/create-video", 1);
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, at);
  // The second press follows after a delay of 500 ms, with the reply still held.
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, at, 500);
  EXPECT_TRUE(m->creating());
  // Calls the model directly, past the button, so the model itself has to refuse a second request.
  m->render(item("renderDialogPage"));
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->heldCount() == 1; }));
  EXPECT_TRUE(m->creating());
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  QPointer<RenderDialogModel> model(m);
  // Both endings are fine: the model was deleted with its dialog, or it lives on through the fade
  // and has finished creating.
  ASSERT_TRUE(f.pumpUntil([&] { return !model || !model->creating(); }));
  if (model) {
    // After a success the model must not allow another render while its dialog is still fading.
    EXPECT_FALSE(model->canRender());
  }
  if (button) QTest::mouseClick(view.get(), Qt::LeftButton, {}, at);
  ASSERT_TRUE(f.pumpUntil([&] { return item("renderDialogPage") == nullptr; }));
  // Pending work gets its turn before the count, so a stray second request would show up in it.
  settle();
  EXPECT_EQ(f.requests("/render-api/v2/renders/create-video"), 1);
  const Json bodies = createdBodies();
  SCOPED_TRACE(bodies.dump());
  const Json& sent = bodies.at("created").at(0).at("body");
  // The range is inclusive and starts at 0: 30 frames are sent as 0 to 29.
  EXPECT_EQ(sent.at("frame_start"), 0);
  EXPECT_EQ(sent.at("frame_end"), 29);
  EXPECT_EQ(sent.at("render_resolution"), "RenderResolution4k");
  EXPECT_EQ(sent.at("render_frame_file_format"), "PngRenderBatchFrameFormatType");
  // One price: the wallet pays the estimate shown, and the render, as its job card reads it, says so.
  EXPECT_EQ(fakes::runTask(c->read(creatorApiClientProvider)->getMeDetailV2()).renderTokenBalance.balance,
            balanceBefore - *estimate);
  // The id the service gave the new render is used to load it through the same controller as any
  // other render.
  const std::int64_t created = bodies.at("created").at(0).at("render_id").get<std::int64_t>();
  held.push_back(c->listen(renderStateControllerProvider(created), [](const auto&, const auto&) {}));
  c->notifier(renderStateControllerProvider(created)).load(LoadBehaviour::cacheFirstNetworkFallback());
  ASSERT_TRUE(f.pumpUntil([&] { return c->read(renderStateControllerProvider(created)).dataOrNull() != nullptr; }));
  EXPECT_EQ(creditsText(c->read(renderStateControllerProvider(created)).dataOrNull()->flowConsumed),
            std::to_string(*estimate));
  // A success shows no toast. If there is one, its title and message are printed with the failure.
  EXPECT_TRUE(toasts(ToastStackModel::TitleRole).isEmpty())
      << toasts(ToastStackModel::TitleRole).join("|").toStdString()
      << toasts(ToastStackModel::MessageRole).join("|").toStdString();

  // A new dialog starts over at 720p and single-pass.
  open("openRender", QVariant::fromValue<qint64>(kVideoTake), QVariant::fromValue<qint64>(kCourtyardVersion));
  // The first page is gone by now, so the name finds the new one. The old pointer must not be used
  // again.
  ASSERT_TRUE(f.pumpUntil([&] { return (m = modelOf<RenderDialogModel>("renderDialogPage")) && m->ready(); }));
  EXPECT_TRUE(m->resolutions().value(0).selected);
  EXPECT_TRUE(m->outputTypes().value(0).selected);
  EXPECT_FALSE(m->creating());
}

TEST_F(DialogScreens, RenderDialogNeedsABalanceAboveTheEstimate) {
  start();
  syncTake(kStillTake);
  syncVersion(kCourtyardVersion);
  open("openRender", QVariant::fromValue<qint64>(kStillTake), QVariant::fromValue<qint64>(kCourtyardVersion));
  RenderDialogModel* m = nullptr;
  ASSERT_TRUE(f.pumpUntil([&] { return (m = modelOf<RenderDialogModel>("renderDialogPage")) && m->ready(); }));
  EXPECT_FALSE(item("resolutionChip_2K")) << "a 1920 backplate offers no 2K";
  clickNamed("outputChip_Multi-pass");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return selected(m->outputTypes(), "Multi-pass"); }));
  // The balances below are set relative to the model's own estimate, so the test does not depend
  // on the actual coefficients.
  const std::optional<std::int64_t> estimate = m->estimate();
  ASSERT_TRUE(estimate);
  EXPECT_EQ(m->estimateText(), QString::number(*estimate));

  // Exactly the estimate is not enough.
  setBalance(*estimate);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !m->affordable(); }));
  EXPECT_FALSE(m->affordable());
  // Too low a balance shows in three ways: the button is disabled, it is drawn at half opacity,
  // and the estimate turns red.
  EXPECT_FALSE(item("renderButton")->isEnabled());
  EXPECT_DOUBLE_EQ(item("renderButton")->opacity(), 0.5);
  EXPECT_EQ(item("renderEstimate")->property("color").value<QColor>(), QColor("#FF4646"));
  shot("render_dialog_unaffordable");
  // A real click on the disabled button, followed by time for a request to go out, shows that none
  // does.
  click(item("renderButton"));
  settle();
  EXPECT_EQ(f.requests("/render-api/v2/renders/create-still"), 0);

  // One credit above the estimate is the smallest balance that passes.
  setBalance(*estimate + 1);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return m->affordable(); }));
  EXPECT_TRUE(m->affordable());
  EXPECT_TRUE(item("renderButton")->isEnabled());

  // No time per credit: no number to show and nothing to send.
  std::map<std::string, std::string> noRate = kEstimateConfig;
  // Only the rate changes in the copy. With zero time per credit no price can be worked out, so
  // the dialog shows "-" in spite of a balance that was enough a moment ago.
  noRate["render_time_per_token"] = "0";
  fakes::scriptedRemoteConfigOf(*c).set(fakes::loadedConfig(noRate));
  clickNamed("outputChip_Single-pass");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return text("renderEstimate") == "-"; }));
  EXPECT_EQ(text("renderEstimate"), "-");
  EXPECT_FALSE(item("renderButton")->isEnabled());
  click(item("renderButton"));
  settle();
  clickNamed("renderCancel");
  ASSERT_TRUE(f.pumpUntil([&] { return item("renderDialogPage") == nullptr; }));
  // Counted over the whole test, so it covers the clicks in both refused states.
  EXPECT_EQ(f.requests("/render-api/v2/renders/create-still"), 0);
}

TEST_F(DialogScreens, FailedRenderRequestShowsItsErrorAndCloses) {
  start();
  syncTake(kStillTake);
  syncVersion(kCourtyardVersion);
  // Set before the dialog opens, so the create request meets the error whenever it is sent.
  f.cloud->failNext("/render-api/v2/renders/create-still", 1, 500, "Internal Server Error");
  open("openRender", QVariant::fromValue<qint64>(kStillTake), QVariant::fromValue<qint64>(kCourtyardVersion));
  RenderDialogModel* m = nullptr;
  // canRender is a stronger wait than ready alone: the click below must be able to send.
  ASSERT_TRUE(f.pumpUntil([&] { return (m = modelOf<RenderDialogModel>("renderDialogPage")) && m->canRender(); }));
  clickNamed("renderButton");
  ASSERT_TRUE(f.pumpUntil([&] { return item("renderDialogPage") == nullptr; }));
  // Comparing the whole list also proves that there is exactly one toast. The dialog closes on
  // failure too, so the toast is what remains to tell the user.
  EXPECT_EQ(toasts(ToastStackModel::TitleRole), QStringList{"Render Creation Error"});
  EXPECT_EQ(toasts(ToastStackModel::MessageRole), QStringList{"An internal server error occured."});
}

TEST_F(DialogScreens, RenderExportFetchesListsDownloadsAndFails) {
  start();
  syncRender(kVideoRender);
  Composable courtyard;
  // The id matches the one passed to the dialog below, so this name, not the render's stored one,
  // goes into the files. Its slashes test how names are cleaned.
  courtyard.id = 301;
  courtyard.name = "Courtyard <b>at</b> ../Dusk";
  held.push_back(c->listen(currentComposableProvider, [](const auto&, const auto&) {}));
  c->notifier(currentComposableProvider).set(courtyard);
  QTemporaryDir chosen;
  picker->answer = chosen.path();

  // The reply is held so that the fetching state lasts long enough to be seen.
  f.cloud->holdNext("/graphql#BatchExportTake", 1);
  // Watched through a QPointer, because later steps depend on whether this dialog is still fading
  // or already deleted.
  QPointer<QObject> first =
      open("openExportRender", QVariant::fromValue<qint64>(kVideoRender), QVariant::fromValue<qint64>(301));
  ExportRenderModel* m = nullptr;
  ASSERT_TRUE(f.pumpUntil([&] { return (m = modelOf<ExportRenderModel>("exportRenderPage")) != nullptr; }));
  ASSERT_TRUE(f.pumpUntil([&] { return f.cloud->heldCount() == 1; }));
  EXPECT_EQ(m->exportState(), ExportRenderModel::ExportState::FetchingArtifacts);
  EXPECT_EQ(text("exportMessage"), "Fetching Artifacts");
  shot("render_export_fetching", {.accepting = {"exportMessageBox"}});
  ASSERT_EQ(f.cloud->releaseHeld(), 1);

  ASSERT_TRUE(f.pumpUntil([&] { return m->exportState() == ExportRenderModel::ExportState::FetchDone; }))
      << fakes::enumKey(m->exportState());
  // The rows get a wait of their own, as they may follow the change of state.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return m->rows().size() == 4; }));
  QStringList labels;
  for (const auto& row : m->rows()) labels << row.label;
  // There is one row per file, not per kind, so the same label can appear twice.
  EXPECT_EQ(labels, (QStringList{"Video", "Beauty Pass", "Multilayer EXR Frame", "Multilayer EXR Frame"}));
  EXPECT_FALSE(m->canExport());
  // The two frames share a kind: one tick marks both.
  clickNamed("artifactRow_Multilayer EXR Frame");
  // One click gives two ticked rows, and the video then makes three.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return tickedLabels(m->rows()).size() == 2; }));
  clickNamed("artifactRow_Video");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return tickedLabels(m->rows()).size() == 3; }));
  int ticked = 0;
  for (const ExportCheckItem& row : m->rows()) ticked += row.ticked;
  EXPECT_EQ(ticked, 3);
  EXPECT_TRUE(m->canExport());
  shot("render_export_listing", {.accepting = {"exportMessageBox"}});

  // A dismissed picker leaves the dialog as it was.
  picker->answer.reset();
  // No answer stands for a dismissed picker. The wait below also needs one recorded call, or it
  // would pass before the picker had been asked.
  clickNamed("exportButton");
  ASSERT_TRUE(f.pumpUntil([&] { return picker->calls == 1 && m->canExport(); })) << "the picker answered";
  EXPECT_EQ(m->exportState(), ExportRenderModel::ExportState::FetchDone);
  EXPECT_TRUE(item("exportRenderPage"));

  picker->answer = chosen.path();
  // Holding one of the file requests keeps the dialog in its downloading state.
  f.cloud->holdNext("/_storage/files/", 1);
  clickNamed("exportButton");
  ASSERT_TRUE(f.pumpUntil(
      [&] { return m->exportState() == ExportRenderModel::ExportState::Downloading && f.cloud->heldCount() == 1; }));
  EXPECT_EQ(text("exportProgressText"), "Downloading...");
  shot("render_export_downloading", {.accepting = {"exportMessageBox"}});
  ASSERT_EQ(f.cloud->releaseHeld(), 1);
  ASSERT_TRUE(f.pumpUntil([&] { return m->exportState() == ExportRenderModel::ExportState::DownloadDone; }, 4000))
      << fakes::enumKey(m->exportState());
  ASSERT_TRUE(first && first->property("closing").toBool()) << "the dialog closes itself when the download is done";
  // Hidden files are listed too, so a leftover whose name starts with a dot would break the count.
  QStringList files = QDir(chosen.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  files.sort();
  // Three ticked rows give three files, so the two frames of the same kind must have been given
  // different names.
  ASSERT_EQ(files.size(), 3) << files.join(", ").toStdString();
  for (const QString& name : files) {
    // Each slash in the scene's name has become an underscore: "</b>" reads "<_b>" and "../Dusk"
    // reads ".._Dusk". The name therefore stays a single file in the folder.
    EXPECT_TRUE(name.startsWith("Courtyard <b>at<_b> .._Dusk_take 3_render v1-")) << name.toStdString();
  }

  // Opened again while the done one still fades out: a fetch of its own, nothing ticked.
  QTemporaryDir second;
  picker->answer = second.path();
  QObject* reopened =
      open("openExportRender", QVariant::fromValue<qint64>(kVideoRender), QVariant::fromValue<qint64>(0));
  ASSERT_TRUE(first) << "opened within the fade";
  // Taken from the returned dialog, because two pages of the same name exist during the fade and a
  // lookup by name could find the old one.
  m = qobject_cast<ExportRenderModel*>(reopened->property("exportModel").value<QObject*>());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->exportState(), ExportRenderModel::ExportState::FetchingArtifacts);
  // Waiting for the first dialog to go as well makes the clicks by name below reach the new one.
  ASSERT_TRUE(f.pumpUntil([&] { return !first && m->exportState() == ExportRenderModel::ExportState::FetchDone; }))
      << fakes::enumKey(m->exportState());
  EXPECT_EQ(tickedLabels(m->rows()), QStringList());
  EXPECT_FALSE(m->canExport());

  // A refused download ends in the error box, with no file left behind.
  clickNamed("artifactRow_Beauty Pass");
  // Registered after the fetch and before the export, so the refusal hits the download.
  f.cloud->failNext("/_storage/files/", 1, 403);
  clickNamed("exportButton");
  ASSERT_TRUE(f.pumpUntil([&] { return m->exportState() == ExportRenderModel::ExportState::DownloadFailed; }, 1000));
  EXPECT_EQ(text("exportProgressText"), "Failed to download render");
  shot("render_export_failed");
  EXPECT_TRUE(QDir(second.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
  // Unlike a finished download, a failed one leaves the dialog open until it is cancelled.
  clickNamed("exportCancel");
  ASSERT_TRUE(f.pumpUntil([&] { return item("exportRenderPage") == nullptr; }));
}

// A failed render has no file the service can export: the dialog says so and offers no export.
TEST_F(DialogScreens, RenderExportWithNothingToExportSaysWhy) {
  start();
  syncRender(kFailedRender);
  open("openExportRender", QVariant::fromValue<qint64>(kFailedRender), QVariant::fromValue<qint64>(301));
  ExportRenderModel* m = nullptr;
  ASSERT_TRUE(f.pumpUntil([&] { return (m = modelOf<ExportRenderModel>("exportRenderPage")) != nullptr; }));
  // Having nothing to export is not a fetch error: the state is the same as for a full list, only
  // without rows.
  ASSERT_TRUE(f.pumpUntil([&] { return m->exportState() == ExportRenderModel::ExportState::FetchDone; }))
      << fakes::enumKey(m->exportState());
  EXPECT_TRUE(m->rows().isEmpty());
  EXPECT_FALSE(m->canExport());
  ASSERT_TRUE(item("exportNothingMessage"));
  EXPECT_EQ(text("exportNothingMessage"), "This render has no files to export.");
  shot("render_export_nothing");
  clickNamed("exportButton");
  settle();
  // The click must not get as far as asking for a folder.
  EXPECT_EQ(picker->calls, 0);
}

TEST_F(DialogScreens, TakeExportCopiesWhatIsOnDiskAndSaysWhatIsMissing) {
  start();
  syncTake(kVideoTake);
  // The same root the app reads from the container, so the files written below are where the
  // export looks for them.
  const QString deps = c->read(depsPathProvider);
  const Take take = *c->read(takeStateControllerProvider(kVideoTake)).dataOrNull();
  // Backplate and frame data downloaded; the depth zip never was.
  for (const std::optional<QString>& path : {take.getBackplatePath(deps), take.getFrameData(deps)}) {
    // The path is optional, and it is dereferenced on the next lines.
    ASSERT_TRUE(path);
    QDir().mkpath(QFileInfo(*path).path());
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content is only filler; the export is judged by file names, not by what is in them.
    file.write(QByteArray(1024, 'd'));
  }
  QTemporaryDir chosen;
  picker->answer = chosen.path();
  // With six rows the page is 420 high, so the host is made tall enough to hold it.
  view->rootObject()->setProperty("height", 640);
  open("openExportTake", QStringLiteral("Export Take 3"), QVariant::fromValue<qint64>(kVideoTake));
  ExportTakeModel* m = nullptr;
  ASSERT_TRUE(f.pumpUntil([&] { return (m = modelOf<ExportTakeModel>("exportTakePage")) && !m->rows().isEmpty(); }));
  QStringList labels;
  for (const auto& row : m->rows()) labels << row.label;
  EXPECT_EQ(labels, (QStringList{"Backplate", "Backplate Audio", "Depth", "Human Depth", "Human Matte", "Frame Data"}));
  // Six rows: 150 + 45 * 6 = 420.
  EXPECT_EQ(item("exportTakePage")->height(), 150 + 45 * labels.size());
  EXPECT_EQ(text("exportTakeTitle"), "Export Take 3");
  clickNamed("takeOption_Backplate");
  clickNamed("takeOption_Depth");
  // Three options are ticked but only two have a file on disk, which gives the mixed result
  // checked below.
  clickNamed("takeOption_Frame Data");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return tickedLabels(m->rows()).size() == 3; }));
  shot("take_export_video");

  clickNamed("exportTakeConfirm");
  ASSERT_TRUE(f.pumpUntil([&] { return item("exportTakePage") == nullptr; }));
  QStringList files = QDir(chosen.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  files.sort();
  // No scene is set as open in this test, so the take's own scene name is used, with its spaces
  // kept. The extensions come from the files on disk.
  EXPECT_EQ(files, (QStringList{"Courtyard at Dusk_Take-3-backplate.mp4", "Courtyard at Dusk_Take-3-frame_data.json"}));
  // The folder is opened once for the whole export, not once per file.
  ASSERT_EQ(opener->opened.size(), 1u);
  EXPECT_EQ(opener->opened[0], QUrl::fromLocalFile(chosen.path()));
  // The missing file does not stop the others: the two copies are reported first, then the option
  // that had no file.
  EXPECT_EQ(toasts(ToastStackModel::MessageRole), (QStringList{"2 files exported", "Depth: not downloaded"}));

  // A ticked dialog closed and opened again while it still fades out: the new one has nothing
  // ticked, and nothing ticked still opens the folder and says so.
  QPointer<QObject> fading =
      open("openExportTake", QStringLiteral("Export Take 3"), QVariant::fromValue<qint64>(kVideoTake));
  ASSERT_TRUE(f.pumpUntil([&] { return (m = modelOf<ExportTakeModel>("exportTakePage")) && !m->rows().isEmpty(); }));
  clickNamed("takeOption_Backplate");
  ASSERT_TRUE(f.pumpUntil([&] { return tickedLabels(m->rows()) == QStringList{"Backplate"}; }));
  // Closed with a row ticked, so any state shared between two dialogs would show in the next one.
  pop(fading);
  QObject* reopened = open("openExportTake", QStringLiteral("Export Take 3"), QVariant::fromValue<qint64>(kVideoTake));
  ASSERT_TRUE(fading && fading->property("closing").toBool()) << "opened within the fade";
  m = qobject_cast<ExportTakeModel*>(reopened->property("exportModel").value<QObject*>());
  ASSERT_TRUE(m);
  // Checked without pumping events: the take is already synced, so a new dialog has its rows at
  // once.
  ASSERT_EQ(m->rows().size(), 6);
  EXPECT_EQ(tickedLabels(m->rows()), QStringList()) << "a new dialog starts unticked";
  // The ticks are looked at again after the old dialog has been deleted, in case its end changes
  // the new one.
  ASSERT_TRUE(f.pumpUntil([&] { return !fading; }));
  EXPECT_EQ(tickedLabels(m->rows()), QStringList());
  clickNamed("exportTakeConfirm");
  ASSERT_TRUE(f.pumpUntil([&] { return item("exportTakePage") == nullptr; }));
  EXPECT_EQ(opener->opened.size(), 2u);
  // Index 2 is the third message, since the two from the first export are still in the stack.
  EXPECT_EQ(toasts(ToastStackModel::MessageRole).value(2), "0 files exported");

  // A dismissed picker closes the dialog without a word.
  picker->answer.reset();
  open("openExportTake", QStringLiteral("Export Take 3"), QVariant::fromValue<qint64>(kVideoTake));
  ASSERT_TRUE(f.pumpUntil([&] { return (m = modelOf<ExportTakeModel>("exportTakePage")) != nullptr; }));
  clickNamed("exportTakeConfirm");
  ASSERT_TRUE(f.pumpUntil([&] { return item("exportTakePage") == nullptr; }));
  // The three earlier messages and the two earlier folder openings are all there is, so dismissing
  // the picker added neither.
  EXPECT_EQ(toasts(ToastStackModel::MessageRole).size(), 3);
  EXPECT_EQ(opener->opened.size(), 2u);
}

}  // namespace
