/*
 * Runs the asset pages' QML in a real QQuickView against a fake cloud and checks three things
 * together: what the page shows, the state of its C++ model, and which requests reached the cloud.
 * One state container, with its preferences, database folder and file picker replaced, serves both
 * the view's engine and the test, so either side sees the other's changes. A test opens a page by
 * its QML type name, takes the model from the root object, then acts by clicks, drops or direct
 * model calls. The work is asynchronous, so results are waited for, and a hold or failure is set
 * on the fake cloud before the action that sends the request. Holding an answer makes a passing
 * state, such as uploading, last long enough to check.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QDragLeaveEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main.h"
#include "app/platform/file_picker.h"
#include "app/platform/preferences_store.h"
#include "app/rest/upload_file.h"
#include "app/state/asset_upload/asset_upload_controller.h"
#include "app/state/asset_upload/asset_upload_dialog_controller.h"
#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/directories/directory_providers.h"
#include "app/state/engine_container.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/file_picker_provider.h"
#include "app/state/platform/preferences_store_provider.h"
#include "app/ui/asset_pages/asset_page_models.h"
#include "app/ui/common/qml_module_types.h"
#include "app/ui/common/toast_stack_model.h"
#include "app/utils/json.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/screen_view.h"
#include "tests/support/upload_cloud.h"
#include "tests/support/window_items.h"

using namespace vorlane;

namespace {

// Answers each pick with the next queued path; none when the queue is empty.
class QueuedFilePicker final : public FilePicker {
 public:
  // Has nothing to await, so the answer is ready as soon as it is called. An empty result stands
  // for a user who closed the dialog without choosing.
  QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList filters) override {
    titles.push_back(title);
    this->filters = filters;
    std::optional<QString> out;
    if (!queue.empty()) {
      out = queue.front();
      queue.erase(queue.begin());
    }
    co_return out;
  }
  std::vector<QString> queue;
  // Grows with each pick, so back() is the latest title, while filters keeps just those of the
  // last call.
  std::vector<QString> titles;
  QStringList filters;
};

// Takes the version from the fake cloud's own data folder instead of building one by hand, so its
// ids and content version come from the same seed. The entry with id 3301 has to stay in that
// file: without it this throws while the fixture is being constructed, before a test body runs.
ComposableVersion seededAssetVersion() {
  QFile file(QStringLiteral(VORLANE_TEST_DATA_DIR "/../../tools/fake_cloud/data/composable_versions.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  for (const Json& v : Json::parse(file.readAll().toStdString())) {
    if (v["id"] == 3301) return ComposableVersion::fromJson(v);
  }
  throw std::runtime_error("no seeded asset version");
}

// Member order matters. home and picker come before cloud because its overrides use them, and
// versionSub comes after cloud so that it is destroyed while the container still exists. The view
// belongs to a base class and would outlive these members, which is why TearDown drops it by hand.
struct AssetPages : ::testing::Test, fakes::ScreenView {
  QTemporaryDir home;
  // The container gets the same object as a FilePicker pointer. Keeping the concrete type here
  // lets a test queue paths and read back the titles that the page asked with.
  std::shared_ptr<QueuedFilePicker> picker = std::make_shared<QueuedFilePicker>();
  // Preferences and the local database are placed under the temporary folder, so a run neither
  // reads nor changes the user's own and starts from nothing each time.
  fakes::UploadCloud cloud{{
      state::overrideWithValue(
          preferencesProvider,
          std::shared_ptr<PreferencesStore>(std::make_shared<QtPreferencesStore>(home.filePath("prefs.ini")))),
      fakes::folderAt(localDatabaseDirectoryProvider, home.filePath("local_database")),
      state::overrideWithValue(filePickerProvider, std::shared_ptr<FilePicker>(picker)),
  }};
  ComposableVersion version = seededAssetVersion();
  // A member rather than a local of SetUp, so the listener lasts for the whole test and not just
  // until SetUp returns.
  state::Subscription versionSub;

  state::Container& c() { return *cloud.container; }
  fake_cloud::FakeCloud& fake() { return cloud.session.cloud; }

  void SetUp() override {
    // The asset's card has its version loaded before any page opens.
    versionSub = c().listen(composableVersionStateControllerProvider(version.id), [](const auto&, const auto&) {});
    // Places the seeded version in the shared state that the pages look up by id. A test that
    // needs another starting point calls fullUpdate again before it opens the page.
    c().notifier(composableVersionStateControllerProvider(version.id)).fullUpdate(version);
  }
  // The page has to go while the container its engine is attached to is still alive.
  void TearDown() override { view.reset(); }

  // The container is attached to the engine before the root object is created, so the page can
  // reach it while loading. A default QSize is invalid (-1 by -1), which leaves the page at its
  // own size; the update page tests rely on this when they check width and height. A failed ASSERT
  // here returns from open() but not from the calling test, so callers check the model next.
  void open(const char* type, QVariantMap initial = {}, QSize size = {}) {
    view = std::make_unique<QQuickView>();
    EngineContainer::attach(*view->engine(), c());
    prepareEngine(*view->engine());
    if (size.isValid()) {
      initial["width"] = size.width();
      initial["height"] = size.height();
    }
    // The window follows the root item, so a width and height given as initial properties also set
    // the window's size and that of the screenshots.
    view->setResizeMode(QQuickView::SizeViewToRootObject);
    setViewRoot(*view, QStringLiteral("Vorlane.AssetPages"), QString::fromLatin1(type), initial);
    ASSERT_TRUE(view->rootObject()) << view->errors().value(0).toString().toStdString();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  // value<M*>() gives null when the property is missing or holds another type, so asking for the
  // wrong model for a page shows up as a null pointer. A page must be open, because the root
  // object is dereferenced.
  template <typename M>
  M* model() {
    return view->rootObject()->property("pageModel").value<M*>();
  }
  // Asks the condition once more after the event loop has run, so the result says whether it holds
  // now and not merely that waiting ended. The condition is called repeatedly and must have no
  // side effects.
  template <typename F>
  bool waitFor(F done) {
    fakes::processEventsUntil(done);
    return done();
  }
  QQuickItem* item(const QString& name) { return fakes::findInWindow(view.get(), name); }
  // A missing item gives a marker text with its name, so a failed comparison says which item was
  // absent instead of crashing on null.
  QString text(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->property("text").toString() : QString("<no " + name + ">");
  }
  void click(const QString& name) {
    QQuickItem* i = item(name);
    ASSERT_TRUE(i) << name.toStdString();
    fakes::clickCentre(view.get(), i);
  }
  // The click gives the field the focus that the key events need. toLatin1() turns a character
  // outside Latin-1 into 0, so the text must stay within that set.
  void type(const QString& field, const QString& text) {
    click(field);
    for (const QChar ch : text) QTest::keyClick(view.get(), ch.toLatin1());
  }
  // Gives one "Title: Message" string per toast in row order, and an empty list when the page has
  // no stack. Toasts stay in the list until dismissed, so tests expect a running count and index
  // the newest one.
  QStringList toastMessages() {
    QStringList out;
    ToastStackModel* stack = ToastStackModel::forContext(view->rootObject());
    for (int i = 0; stack && i < stack->rowCount(); ++i) {
      out << stack->data(stack->index(i), ToastStackModel::TitleRole).toString() + ": " +
                 stack->data(stack->index(i), ToastStackModel::MessageRole).toString();
    }
    return out;
  }
  // Counts from the start of the test, not from the last step. A test that has already uploaded
  // something saves the number first and compares with that.
  int uploads() { return static_cast<int>(fake().requests(QStringLiteral("/_storage/upload")).size()); }
  // One flat, opaque colour over the whole image leaves the palette step a single possible answer
  // and gives the preview check an exact pixel value to look for.
  QString writePng(const QString& name, QRgb colour) {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = cloud.files.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  // A small real binary glTF: header, one JSON chunk.
  QString writeGlb(const QString& name) {
    // glTF chunks must end on a 4-byte boundary, and a JSON chunk is padded with spaces. The text
    // here is 27 bytes long, so one space is added to make 28.
    QByteArray json = R"({"asset":{"version":"2.0"}})";
    while (json.size() % 4) json.append(' ');
    QByteArray out;
    // Writes the lowest byte first, as binary glTF requires whatever the machine's own byte order:
    // 2 becomes 02 00 00 00.
    auto u32 = [&out](quint32 v) {
      for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
    };
    u32(0x46546C67);
    u32(2);
    // The total covers the 12-byte header, the 8 bytes of chunk length and type, and the padded
    // JSON: 12 + 8 + 28 = 48. The chunk length that follows counts the padding too, so the padding
    // has to be done before either is written.
    u32(12 + 8 + json.size());
    u32(json.size());
    u32(0x4E4F534A);
    out.append(json);
    return cloud.writeFile(name, out);
  }
  // The chosen image fills the preview in `colour`, but its corners are rounded off: the pixel in
  // the corner is what lies around the drop zone.
  void expectRoundedPreview(QRgb colour) {
    QQuickItem* preview = item("thumbnailPreview");
    ASSERT_TRUE(preview);
    const QImage shot = view->grabWindow();
    // Turns a point inside the preview into window coordinates and reads it from the grab. Scene
    // units and image pixels agree at a device pixel ratio of 1.
    auto at = [&](qreal x, qreal y) { return shot.pixel(preview->mapToScene(QPointF(x, y)).toPoint()); };
    EXPECT_EQ(QColor(at(preview->width() / 2, preview->height() / 2)), QColor(colour));
    // Two opposite corners are sampled just inside the edges, where a square image would still
    // show its colour.
    for (const QPointF& corner : {QPointF(1, 1), QPointF(preview->width() - 2, preview->height() - 2)}) {
      EXPECT_NE(QColor(at(corner.x(), corner.y())), QColor(colour)) << corner.x();
    }
    // Six pixels outside the preview is page background. Equality shows that the corner is cut
    // away, where the check above would also pass for a corner painted in some other colour.
    EXPECT_EQ(QColor(at(1, 1)), QColor(at(-6, -6))) << "the corner shows the page behind";
  }
  // An image may still be loading when its item appears, so this waits for status 1, which is
  // Ready for a QML Image, before it looks at the source.
  void expectKindIcon(const QString& file) {
    QQuickItem* icon = item("assetKindIcon");
    ASSERT_TRUE(icon);
    EXPECT_TRUE(waitFor([&] { return icon->property("status").toInt() == 1; })) << "the icon loads from the assets";
    EXPECT_TRUE(icon->property("source").toUrl().toString().endsWith("assets/icons/asset_upload/" + file));
  }
};

}  // namespace

TEST(AssetPageKinds, TheLastExtensionAsWrittenPicksTheKind) {
  struct Case {
    const char* path;
    const char* kind;
    const char* icon;
  };
  // The table pins down the edges of the rule: matching is case-sensitive, an earlier extension as
  // in x.glb.txt does not count, a dot in a folder name is ignored, and a name that is nothing but
  // an extension has no kind. scene.blend.zip is the one name here where two extensions together
  // make a kind.
  const std::vector<Case> cases = {
      {"/m/chair.glb", "glb", "assets/icons/asset_upload/gltf.png"},
      {"/m/MODEL.GLB", "", ""},
      {"/m/chair.blend", "blender", "assets/icons/asset_upload/blender.png"},
      {"/m/CHAIR.BLEND", "", ""},
      {"/m/scene.blend.zip", "blendZip", "assets/icons/asset_upload/blender.png"},
      {"/m/x.usdz", "usdz", "assets/icons/asset_upload/usdz.png"},
      {"/m/x.UsDz", "", ""},
      {"/m/x.glb.txt", "", ""},
      {"/m/x.obj", "", ""},
      {"/m.glb/noext", "", ""},
      {"/m/.glb", "", ""},
  };
  for (const Case& c : cases) {
    const QString kind = assetPageKindOf(QString::fromLatin1(c.path));
    EXPECT_EQ(kind, QString::fromLatin1(c.kind)) << c.path;
    // The icon is looked up from the kind just computed, not from the expected one, so the two
    // functions are tested as a chain.
    EXPECT_EQ(assetPageKindIcon(kind), QString::fromLatin1(c.icon)) << c.path;
  }
}

TEST_F(AssetPages, ANewAssetFromARealGlbAndPngIsCreatedWithWhatWasChosen) {
  open("AssetUploadNewAssetDialogPage", {}, {1280, 720});
  auto* m = model<NewAssetPageModel>();
  ASSERT_TRUE(m);
  // The signal is declared in QML, so there is no C++ member to point at and the spy needs the
  // string form.
  QSignalSpy finished(view->rootObject(), SIGNAL(finished(bool)));
  shot("new_asset_empty");
  EXPECT_FALSE(m->state().createEnabled);
  EXPECT_TRUE(item("acceptedKinds"));

  // An unsupported model is refused out loud, and so is one whose extension is in upper case.
  m->loadModel(cloud.files.filePath("notes.txt"), view->rootObject());
  EXPECT_EQ(m->state().srcState, NewAssetPageModel::SrcState::Waiting);
  // Read without waiting: the refusal is made from the file name within the call itself.
  ASSERT_EQ(toastMessages().size(), 1);
  EXPECT_TRUE(toastMessages()[0].startsWith("Invalid File: ")) << toastMessages()[0].toStdString();
  m->loadModel(writeGlb("MODEL.GLB"), view->rootObject());
  EXPECT_EQ(m->state().srcState, NewAssetPageModel::SrcState::Waiting);
  ASSERT_EQ(toastMessages().size(), 2);
  EXPECT_EQ(toastMessages()[1], "Invalid File: Unsupported file: MODEL.GLB");
  {
    ToastStackModel* toasts = ToastStackModel::forContext(view->rootObject());
    // Dismissing goes by the toast's handle, not by its row. The second toast goes now, while the
    // first stays at row 0 and is closed further down.
    ASSERT_TRUE(toasts->dismiss(toasts->data(toasts->index(1), ToastStackModel::HandleRole).toInt()));
  }

  // The hold and the queued path must both be in place before the click, since the click starts
  // the pick and the upload follows from it.
  fake().holdNext(QStringLiteral("/_storage/upload"), 1);
  picker->queue.push_back(writeGlb("model.glb"));
  click("modelDropZone");
  ASSERT_TRUE(waitFor(
      [&] { return m->state().srcState == NewAssetPageModel::SrcState::Uploading && fake().heldCount() == 1; }));
  EXPECT_EQ(picker->titles.back(), "Choose a 3D model to upload");
  shot("new_asset_uploading");
  // The wait above also asks for heldCount() == 1. Being in the uploading state does not prove
  // that the request has arrived, and releasing too early would return 0.
  ASSERT_EQ(fake().releaseHeld(), 1);
  ASSERT_TRUE(waitFor([&] { return m->state().srcState == NewAssetPageModel::SrcState::Complete; }));
  EXPECT_EQ(text("modelFileName"), "model.glb");
  expectKindIcon("gltf.png");
  EXPECT_FALSE(item("acceptedKinds"));
  shot("new_asset_complete");

  type("nameField", "Oak chair");
  // The error toast stays until closed, over the footer's corner.
  ToastStackModel* stack = ToastStackModel::forContext(view->rootObject());
  ASSERT_TRUE(stack->dismiss(stack->data(stack->index(0), ToastStackModel::HandleRole).toInt()));
  // Waits for the item on screen and not just for the model's row, because the item is what would
  // catch the click meant for the create button.
  ASSERT_TRUE(waitFor([&] { return item("assetErrorToast") == nullptr; }));
  // No description yet: the button is on, and a press says what is missing.
  ASSERT_TRUE(m->state().createEnabled);
  click("createButton");
  ASSERT_TRUE(waitFor([&] { return toastMessages().size() == 1; })) << toastMessages().join(" | ").toStdString();
  EXPECT_EQ(toastMessages()[0], "Creation Error: Need description to create");
  // The missing description is caught in the app, so nothing is sent. The button stays enabled for
  // another try.
  EXPECT_TRUE(fake().graphqlRequests("CreateComposable").empty());
  EXPECT_TRUE(m->state().createEnabled);
  shot("new_asset_no_description");
  ASSERT_TRUE(stack->dismiss(stack->data(stack->index(0), ToastStackModel::HandleRole).toInt()));
  ASSERT_TRUE(waitFor([&] { return item("assetErrorToast") == nullptr; }));
  type("descriptionField", "A chair");
  EXPECT_TRUE(m->state().createEnabled);

  // Switching the thumbnail on blocks creation until it is uploaded.
  click("thumbnailSwitch");
  ASSERT_TRUE(m->state().thumbnailEnabled);
  EXPECT_FALSE(m->state().createEnabled);
  // Passed as a file URL in string form, so the turning of a URL into a local path is exercised as
  // well.
  m->chooseThumbnail(QUrl::fromLocalFile(writePng("image.png", qRgb(168, 184, 200))).toString(), view->rootObject());
  ASSERT_TRUE(waitFor([&] { return m->state().thumbnailState == NewAssetPageModel::ThumbnailState::UploadComplete; }));
  // 168, 184 and 200 are A8, B8 and C8 in hexadecimal, in the order red, green, blue.
  EXPECT_EQ(m->state().backgroundHex, "#A8B8C8");
  EXPECT_TRUE(m->state().createEnabled);
  shot("new_asset_thumbnail_on");
  expectRoundedPreview(qRgb(168, 184, 200));

  // GraphQL operations share one path, so the part after # names the operation to hold and leaves
  // others on that path alone.
  fake().holdNext(QStringLiteral("/graphql#CreateComposable"), 1);
  click("createButton");
  ASSERT_TRUE(waitFor([&] { return m->state().creating && fake().heldCount() == 1; }));
  EXPECT_FALSE(m->state().createEnabled);
  shot("new_asset_creating", {.accepting = {"creatingSpinner"}});
  ASSERT_EQ(fake().releaseHeld(), 1);
  ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
  EXPECT_TRUE(finished[0][0].toBool());

  const auto sent = fake().graphqlRequests("CreateComposable");
  ASSERT_EQ(sent.size(), 1);
  const Json in = Json::parse(sent[0].body.toStdString())["variables"]["composable_in"];
  EXPECT_EQ(in["name"], "Oak chair");
  const Json asset = in["composable_type_in"]["asset_type"];
  EXPECT_EQ(asset["description"], "A chair");
  EXPECT_EQ(asset["background_hex"], "#A8B8C8");
  const std::string srcSlot = asset["gltf_src_upload_slot_uid"];
  const std::string thumbSlot = asset["thumbnail_upload_slot_uid"];
  // The slot ids in the creation request must be keys under which the storage really received a
  // file, and they must differ, or the model and the thumbnail would point at the same upload.
  EXPECT_TRUE(fake().uploadedKey(QString::fromStdString(srcSlot)));
  EXPECT_TRUE(fake().uploadedKey(QString::fromStdString(thumbSlot)));
  EXPECT_NE(srcSlot, thumbSlot);
}

TEST_F(AssetPages, NewAssetFailuresReachTheUserAndUploadNothingStray) {
  open("AssetUploadNewAssetDialogPage", {}, {1280, 720});
  auto* m = model<NewAssetPageModel>();
  ASSERT_TRUE(m);

  // Only the next upload fails. The status code ends up in the text shown, and the form returns to
  // waiting so that another file can be chosen.
  fake().failNext(QStringLiteral("/_storage/upload"), 1, 500);
  m->loadModel(writeGlb("chair.glb"), view->rootObject());
  ASSERT_TRUE(waitFor([&] { return !m->state().srcError.isEmpty(); }));
  EXPECT_EQ(text("uploadErrorText"), "Failed to upload src file (500)");
  EXPECT_EQ(m->state().srcState, NewAssetPageModel::SrcState::Waiting);
  shot("new_asset_error");

  // A file over the service's size limit: refused at its head, the connection closed under the
  // body still going out.
  fake().limitUploads(16 * 1024);
  // 512 KiB against a limit of 16 KiB. The user must get the text for a closed connection and not
  // a status code, as the sending side may see the close before it reads an answer.
  m->loadModel(cloud.writeFile("large.glb", 512 * 1024), view->rootObject());
  ASSERT_TRUE(waitFor([&] { return m->state().srcError == QString::fromLatin1(kUploadClosedText); }))
      << m->state().srcError.toStdString();
  EXPECT_EQ(text("uploadErrorText"), QString::fromLatin1(kUploadClosedText));
  fake().limitUploads(512ll * 1024 * 1024);

  // A broken PNG: no colour, so nothing goes up.
  const int before = uploads();
  m->setThumbnailEnabled(true);
  QFile broken(cloud.files.filePath("broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // Has the PNG signature but no image data behind it, so the name and first bytes pass for a PNG
  // and decoding is what fails.
  broken.write("\x89PNG\r\n\x1a\nbroken");
  broken.close();
  m->chooseThumbnail(broken.fileName(), view->rootObject());
  ASSERT_TRUE(waitFor([&] { return toastMessages().size() == 1; }));
  EXPECT_EQ(toastMessages()[0], "Thumbnail Error: Failed to calculate palette for Thumbnail");
  settle();
  // Read after settle() and not straight after the toast, since an upload that started late would
  // otherwise go unnoticed.
  EXPECT_EQ(uploads(), before);
  EXPECT_EQ(m->state().thumbnailState, NewAssetPageModel::ThumbnailState::Waiting);

  // A creation the service refuses keeps the page open with the service's text.
  m->loadModel(writeGlb("chair2.glb"), view->rootObject());
  ASSERT_TRUE(waitFor([&] { return m->state().srcState == NewAssetPageModel::SrcState::Complete; }));
  // With the thumbnail left on and none uploaded, creation would stay blocked and the refusal by
  // the service would never be reached.
  m->setThumbnailEnabled(false);
  m->updateName("Chair");
  m->updateDescription("d");
  // GraphQL reports errors in the body under HTTP status 200, so the page has to read the errors
  // list and cannot go by the status.
  fake().failNext(QStringLiteral("/graphql"), 1, 200, R"({"data":null,"errors":[{"message":"Quota reached"}]})");
  QSignalSpy finished(view->rootObject(), SIGNAL(finished(bool)));
  m->create(view->rootObject());
  ASSERT_TRUE(waitFor([&] { return toastMessages().size() == 2; }));
  EXPECT_TRUE(toastMessages()[1].startsWith("Creation Error: ")) << toastMessages()[1].toStdString();
  // A refused creation must not emit finished, and the button must be enabled again so the user
  // can retry with what was typed.
  EXPECT_TRUE(finished.isEmpty());
  EXPECT_TRUE(m->state().createEnabled);
}

TEST_F(AssetPages, LeavingTheNewAssetPageStopsItsUpload) {
  open("AssetUploadNewAssetDialogPage", {}, {1280, 720});
  auto* m = model<NewAssetPageModel>();
  // Keeps the upload unanswered, so the page is left while a request is truly open.
  fake().holdNext(QStringLiteral("/_storage/upload"), 1);
  m->loadModel(writeGlb("late.glb"), view->rootObject());
  ASSERT_TRUE(waitFor(
      [&] { return m->state().srcState == NewAssetPageModel::SrcState::Uploading && fake().heldCount() == 1; }));
  QSignalSpy finished(view->rootObject(), SIGNAL(finished(bool)));
  click("cancelButton");
  ASSERT_EQ(finished.size(), 1);
  EXPECT_FALSE(finished[0][0].toBool());
  view.reset();
  // No answer can land in a form: the upload's connection closes, and the next page starts empty.
  ASSERT_TRUE(waitFor([&] { return fake().heldCount() == 0; })) << "the upload's connection closes";
  // Zero shows that no held request was left to answer, so a late reply cannot reach the form.
  EXPECT_EQ(fake().releaseHeld(), 0);
  // The form state lives in the container and outlasts the view, so destroying the page is not
  // enough: the state itself has to return to waiting for a file. It is read afresh on each call.
  const auto form = [&]() -> const AssetUploadDialogFormState& { return c().read(assetUploadDialogProvider); };
  EXPECT_TRUE(waitFor([&] { return form().assetSrcUploadState.is<asset_src_state::WaitingForAssetSrcFile>(); }))
      << form().toString();
}

TEST_F(AssetPages, AThumbnailUpdateRunsFromOneDropAndClosesASecondAfter) {
  open("AssetUploadScreenImageUploadPage", {{"versionId", QVariant::fromValue<qint64>(version.id)}});
  EXPECT_EQ(view->rootObject()->width(), 432);
  EXPECT_EQ(view->rootObject()->height(), 504);
  auto* m = model<ThumbnailUpdatePageModel>();
  ASSERT_TRUE(m);
  QSignalSpy closes(view->rootObject(), SIGNAL(closeRequested()));
  QSignalSpy shakes(m, SIGNAL(shakeRequested()));
  shot("thumbnail_update_waiting");

  // A refused file gives a shake and leaves the status text at the required size and type, without
  // a toast.
  m->drop(cloud.files.filePath("photo.jpg"));
  ASSERT_TRUE(waitFor([&] { return shakes.size() == 1; }));
  EXPECT_EQ(text("thumbnailStatusText"), "512 x 512\n.png");

  // The version update is held, so "updating" lasts until it has been seen.
  fake().holdNext(QStringLiteral("/graphql#UpdateComposableVersion"), 1);
  picker->queue.push_back(writePng("new.png", qRgb(96, 120, 136)));
  click("thumbnailDropBox");
  ASSERT_TRUE(
      waitFor([&] { return m->state().kind == ThumbnailUpdatePageModel::State::Updating && fake().heldCount() == 1; }));
  shot("thumbnail_update_updating");
  ASSERT_EQ(fake().releaseHeld(), 1);
  ASSERT_TRUE(waitFor([&] { return m->state().kind == ThumbnailUpdatePageModel::State::Updated; }));
  EXPECT_EQ(text("thumbnailStatusText"), "Thumbnail successfully updated.");
  shot("thumbnail_update_updated");
  expectRoundedPreview(qRgb(96, 120, 136));
  // The page must show its result for a while before asking to close. The screenshot and pixel
  // checks above have to fit into that delay.
  EXPECT_TRUE(closes.isEmpty());
  ASSERT_TRUE(waitFor([&] { return closes.size() == 1; }));
  // One upload for the whole test: the refused jpg sent nothing.
  EXPECT_EQ(uploads(), 1);
}

TEST_F(AssetPages, AThumbnailUpdateRefusedNamesTheFailure) {
  // The fake refuses an update from an old content version.
  ComposableVersion stale = version;
  // Only this copy is changed. Its number is 7 away from the seeded one, so the update is sent
  // with a content version that the fake cloud does not accept.
  stale.contentVersion += 7;
  c().notifier(composableVersionStateControllerProvider(version.id)).fullUpdate(stale);
  open("AssetUploadScreenImageUploadPage", {{"versionId", QVariant::fromValue<qint64>(version.id)}});
  auto* m = model<ThumbnailUpdatePageModel>();
  m->drop(writePng("a.png", qRgb(96, 120, 136)));
  ASSERT_TRUE(waitFor([&] { return m->state().kind == ThumbnailUpdatePageModel::State::UpdateFailed; }));
  EXPECT_EQ(text("thumbnailStatusText"), "Thumbnail update failed");
  // The failed state takes no further drop.
  EXPECT_FALSE(m->state().acceptsDrop);
  shot("thumbnail_update_failed");
}

TEST_F(AssetPages, ASourceUpdateUploadsOnceAndRetryOnlyAsksAgain) {
  // The upload state lives in the container, so it is put into its source update mode before the
  // page that shows it is opened.
  c().notifier(assetUploadProvider).initiateForSrcUpdate();
  open("AssetUploadScreenSrcUploadPage", {{"composableId", QVariant::fromValue<qint64>(version.composableId)},
                                          {"versionId", QVariant::fromValue<qint64>(version.id)}});
  EXPECT_EQ(view->rootObject()->width(), 362);
  EXPECT_EQ(view->rootObject()->height(), 398);
  auto* m = model<SourceUpdatePageModel>();
  ASSERT_TRUE(m);
  QSignalSpy closes(view->rootObject(), SIGNAL(closeRequested()));
  QSignalSpy shakes(m, SIGNAL(shakeRequested()));
  shot("source_update_waiting");

  m->drop(cloud.files.filePath("chair.obj"));
  ASSERT_TRUE(waitFor([&] { return shakes.size() == 1; }));
  EXPECT_EQ(m->state().kind, SourceUpdatePageModel::State::WaitingForSrcFile);

  fake().holdNext(QStringLiteral("/_storage/upload"), 1);
  // Set before the drop, because the app asks for the new version by itself once the upload
  // completes. The upload succeeds and the first request for a version fails, which is the
  // situation retry exists for.
  fake().failNext(QStringLiteral("/composable-api/v2/composable-versions/create"), 1, 500);
  m->drop(QUrl::fromLocalFile(writeGlb("chair.glb")).toString());
  ASSERT_TRUE(
      waitFor([&] { return m->state().kind == SourceUpdatePageModel::State::Uploading && fake().heldCount() == 1; }));
  shot("source_update_uploading");
  ASSERT_EQ(fake().releaseHeld(), 1);
  ASSERT_TRUE(waitFor([&] { return m->state().kind == SourceUpdatePageModel::State::SrcUploadComplete; }));
  EXPECT_EQ(text("sourceStatusText"), "3D model successfully uploaded.");
  shot("source_update_uploaded");
  expectKindIcon("gltf.png");
  ASSERT_TRUE(waitFor([&] { return m->state().kind == SourceUpdatePageModel::State::UpdateFailed; }));
  shot("source_update_failed");
  // Counted after the failure, so the comparison below shows that retry sends exactly one more
  // request.
  const auto asked = fake().requests(QStringLiteral("/composable-api/v2/composable-versions/create")).size();

  click("retryButton");
  ASSERT_TRUE(waitFor([&] { return m->state().kind == SourceUpdatePageModel::State::Updated; }));
  EXPECT_EQ(text("sourceStatusText"), "Asset successfully updated.");
  shot("source_update_updated");
  EXPECT_EQ(fake().requests(QStringLiteral("/composable-api/v2/composable-versions/create")).size(), asked + 1);
  // Still one upload: retry uses the file already stored and does not send it again.
  EXPECT_EQ(uploads(), 1);
  ASSERT_TRUE(waitFor([&] { return closes.size() == 1; }));
}

TEST_F(AssetPages, ClosingTheSourcePageEndsItsUpload) {
  c().notifier(assetUploadProvider).initiateForSrcUpdate();
  open("AssetUploadScreenSrcUploadPage", {{"composableId", QVariant::fromValue<qint64>(version.composableId)},
                                          {"versionId", QVariant::fromValue<qint64>(version.id)}});
  auto* m = model<SourceUpdatePageModel>();
  fake().holdNext(QStringLiteral("/_storage/upload"), 1);
  m->drop(writeGlb("chair.glb"));
  ASSERT_TRUE(
      waitFor([&] { return m->state().kind == SourceUpdatePageModel::State::Uploading && fake().heldCount() == 1; }));
  // Destroys the page outright, with no button pressed, so the clean-up must come from the page
  // going away.
  view.reset();
  ASSERT_TRUE(waitFor([&] { return c().read(assetUploadProvider).is<asset_upload_state::Uninitialized>(); }));
  // The upload's connection closes: no answer can come that a version would follow.
  ASSERT_TRUE(waitFor([&] { return fake().heldCount() == 0; })) << "the upload's connection closes";
  EXPECT_EQ(fake().releaseHeld(), 0);
  // A version may only be requested after a finished upload, so an abandoned one must leave no
  // request here.
  EXPECT_TRUE(fake().requests(QStringLiteral("/composable-api/v2/composable-versions/create")).isEmpty());
}

// Files dragged onto the window from outside, as a file manager sends them: a file of the wrong
// kind is refused where it lands, one of the right kind starts the page's work.
TEST_F(AssetPages, FilesDroppedOnTheNewAssetPageAreTakenByKind) {
  open("AssetUploadNewAssetDialogPage", {}, {1280, 720});
  auto* m = model<NewAssetPageModel>();
  ASSERT_TRUE(m);
  QQuickItem* zone = item("modelDropZone");
  ASSERT_TRUE(zone);

  // Held over the zone, the placeholder takes the drag colour; leaving clears it.
  QMimeData held;
  // The drag events carry a pointer to this data and not a copy, so it has to live until the drag
  // has left the window.
  held.setUrls({QUrl::fromLocalFile(writeGlb("held.glb"))});
  ASSERT_TRUE(fakes::dragFilesOver(view.get(), zone, &held));
  EXPECT_TRUE(zone->property("dragEntered").toBool());
  shot("new_asset_drag_over");
  QDragLeaveEvent leave;
  // sendEvent() delivers before it returns, so the flag can be checked at once.
  QCoreApplication::sendEvent(view.get(), &leave);
  EXPECT_FALSE(zone->property("dragEntered").toBool());

  const QString notes = cloud.writeFile("notes.txt", QByteArray("not a model"));
  EXPECT_TRUE(fakes::dropFileOn(view.get(), zone, notes));
  ASSERT_TRUE(waitFor([&] { return toastMessages().size() == 1; }));
  EXPECT_EQ(m->state().srcState, NewAssetPageModel::SrcState::Waiting);
  EXPECT_TRUE(toastMessages()[0].startsWith("Invalid File: ")) << toastMessages()[0].toStdString();
  EXPECT_EQ(uploads(), 0);

  // Extensions count as written: a model named "Chair.Glb" is refused like any other file.
  EXPECT_TRUE(fakes::dropFileOn(view.get(), zone, writeGlb("Chair.Glb")));
  ASSERT_TRUE(waitFor([&] { return toastMessages().size() == 2; }));
  EXPECT_EQ(toastMessages()[1], "Invalid File: Unsupported file: Chair.Glb");
  EXPECT_EQ(m->state().srcState, NewAssetPageModel::SrcState::Waiting);
  EXPECT_TRUE(fakes::dropFileOn(view.get(), zone, writeGlb("chair.glb")));
  ASSERT_TRUE(waitFor([&] { return m->state().srcState == NewAssetPageModel::SrcState::Complete; }));
  EXPECT_EQ(text("modelFileName"), "chair.glb");
  EXPECT_EQ(uploads(), 1);

  // The thumbnail zone: a broken PNG uploads nothing, a real one goes up with its colour.
  click("thumbnailSwitch");
  ASSERT_TRUE(m->state().thumbnailEnabled);
  ASSERT_TRUE(waitFor([&] { return item("thumbnailDropZone") != nullptr; }));
  QQuickItem* thumb = item("thumbnailDropZone");
  shot("new_asset_thumbnail_waiting");
  // The length is given explicitly: 8 bytes of signature and 6 letters make 14.
  const QString broken = cloud.writeFile("broken.png", QByteArray("\x89PNG\r\n\x1a\nbroken", 14));
  EXPECT_TRUE(fakes::dropFileOn(view.get(), thumb, broken));
  ASSERT_TRUE(waitFor([&] { return toastMessages().size() == 3; }));
  // The two model refusals were never dismissed, so this toast is the third.
  EXPECT_EQ(toastMessages()[2], "Thumbnail Error: Failed to calculate palette for Thumbnail");
  EXPECT_EQ(m->state().thumbnailState, NewAssetPageModel::ThumbnailState::Waiting);
  // The one upload is the model's; the broken image was stopped before storage.
  EXPECT_EQ(uploads(), 1);
  EXPECT_TRUE(fakes::dropFileOn(view.get(), thumb, writePng("Thumb.png", qRgb(168, 184, 200))));
  ASSERT_TRUE(waitFor([&] { return m->state().thumbnailState == NewAssetPageModel::ThumbnailState::UploadComplete; }));
  EXPECT_EQ(m->state().backgroundHex, "#A8B8C8");
  EXPECT_EQ(uploads(), 2);
}

// Both pages run in one test on the same container. The inner block ends the first page and its
// spy before the second page opens, so the two do not mix.
TEST_F(AssetPages, FilesDroppedOnTheUpdatePagesAreTakenByKind) {
  {
    open("AssetUploadScreenImageUploadPage", {{"versionId", QVariant::fromValue<qint64>(version.id)}});
    auto* m = model<ThumbnailUpdatePageModel>();
    ASSERT_TRUE(m);
    QSignalSpy shakes(m, SIGNAL(shakeRequested()));
    QQuickItem* box = item("thumbnailDropBox");
    const QString photo = cloud.writeFile("photo.jpg", QByteArray("jpeg"));
    EXPECT_TRUE(fakes::dropFileOn(view.get(), box, photo));
    ASSERT_TRUE(waitFor([&] { return shakes.size() == 1; }));
    EXPECT_EQ(m->state().kind, ThumbnailUpdatePageModel::State::Waiting);
    EXPECT_EQ(uploads(), 0);

    // Keeps the page in its updating state for as long as the second drop needs to be tried.
    fake().holdNext(QStringLiteral("/graphql#UpdateComposableVersion"), 1);
    EXPECT_TRUE(fakes::dropFileOn(view.get(), box, writePng("new.png", qRgb(96, 120, 136))));
    ASSERT_TRUE(waitFor(
        [&] { return m->state().kind == ThumbnailUpdatePageModel::State::Updating && fake().heldCount() == 1; }));
    // Busy: the box takes no second drop.
    EXPECT_FALSE(fakes::dropFileOn(view.get(), box, writePng("second.png", qRgb(10, 20, 30))));
    ASSERT_EQ(fake().releaseHeld(), 1);
    ASSERT_TRUE(waitFor([&] { return m->state().kind == ThumbnailUpdatePageModel::State::Updated; }));
    EXPECT_EQ(uploads(), 1);
    view.reset();
  }
  c().notifier(assetUploadProvider).initiateForSrcUpdate();
  open("AssetUploadScreenSrcUploadPage", {{"composableId", QVariant::fromValue<qint64>(version.composableId)},
                                          {"versionId", QVariant::fromValue<qint64>(version.id)}});
  auto* m = model<SourceUpdatePageModel>();
  ASSERT_TRUE(m);
  QSignalSpy shakes(m, SIGNAL(shakeRequested()));
  QQuickItem* box = item("sourceDropBox");
  // The thumbnail above has already counted as one upload, so the model should bring the total
  // from 1 to 2.
  const int before = uploads();
  EXPECT_TRUE(fakes::dropFileOn(view.get(), box, cloud.writeFile("chair.obj", QByteArray("o chair"))));
  ASSERT_TRUE(waitFor([&] { return shakes.size() == 1; }));
  EXPECT_EQ(m->state().kind, SourceUpdatePageModel::State::WaitingForSrcFile);
  EXPECT_TRUE(fakes::dropFileOn(view.get(), box, writeGlb("chair.glb")));
  ASSERT_TRUE(waitFor([&] { return m->state().kind == SourceUpdatePageModel::State::Updated; }));
  EXPECT_EQ(uploads(), before + 1);
  // One request in all: the refused obj file asked for no version, and the glb asked once.
  EXPECT_EQ(fake().requests(QStringLiteral("/composable-api/v2/composable-versions/create")).size(), 1);
}
