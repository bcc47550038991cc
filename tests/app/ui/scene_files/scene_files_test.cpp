// The scene files list of a Blender scene's page: the cards a version gives, which files may be
// handed to the system, and the list on the scene page over the fake cloud with real scene folders
// in a temporary home.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QTest>

#include "app/state/composables/composable_version_state_controller.h"
#include "app/state/scene_detail/blend_folder_exists.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/scene_files/scene_files_view_model.h"
#include "tests/app/ui/scene_detail/scene_page_fixture.h"
#include "tests/support/composable_seed.h"

using namespace vorlane;

namespace {

using test::kWorkshop;
using test::kWorkshopUid;

// The one text expected both as a card's error and as the tip on its buttons when the folder is
// missing, so the list and the page have to agree on the wording.
const QString kNotFound = QStringLiteral("Scene folder not found");

// Copies the seeded JSON before changing it, so one case's edit does not reach another case. The
// id must be in the seed, because the lookup's result is dereferenced unchecked; without a change
// the version stays as seeded.
ComposableVersion seededVersion(std::int64_t id, const std::function<void(Json&)>& change = {}) {
  Json data = *fakes::composableSeed().version(id);
  if (change) change(data);
  return ComposableVersion::fromJson(data);
}

// Decodes the Base64 to bytes and writes them as lower-case hex, two digits a byte. A 24-character
// checksum ending in == holds 16 bytes, which gives 32 hex digits before the [Vorlane] part.
QString hexName(const char* base64, const char* extension) {
  return QString::fromLatin1(QByteArray::fromBase64(base64).toHex()) + "[Vorlane]" + extension;
}

// One row of the table: the three inputs of sceneFileCards and the cards expected from them. An
// absent version becomes a null pointer in the call, and an empty list means no cards at all.
struct CardsCase {
  const char* name;
  std::optional<ComposableVersion> version;
  std::optional<QString> folder;
  // Given apart from the folder because a folder can be known and still be missing; the cards then
  // keep their paths and carry the error as well.
  bool found;
  // key, file (empty: none), error (empty: none)
  std::vector<std::tuple<std::string, QString, QString>> cards;
};

// Works on values alone: whether the folder exists is told by found, so /scenes/Hall is not
// created here.
TEST(SceneFileCards, FollowTheVersionAndTheFolder) {
  const QString f = QStringLiteral("/scenes/Hall");
  const QString hdr = f + "/light_captures/" + hexName("s1oublexiBz5HLWHvuS84A==", ".hdr");
  const QString glb = f + "/environment_captures/" + hexName("XgrcbglgphS6rwL19As8og==", ".glb");
  // Swaps the checksum of the second artifact, the first HDR after the mask at index 0, which is
  // the one that names the HDRI file. The returned function captures the pointer by value, as it
  // runs after breakSky has returned.
  const auto breakSky = [](const char* checksum) {
    return [checksum](Json& v) { v["ar_sky"]["artifacts"][1]["checksum"] = checksum; };
  };
  // A checksum has to decode to 16 bytes. Twenty Base64 characters give 20 / 4 * 3 = 15, one too
  // few, so that card gets this error and no file, while the other cards of the version keep
  // theirs.
  const QString badSum = QStringLiteral("The file's checksum is not a valid MD5");
  // The order matters: the sixth row, cases[5], is used again after the loop for its three cards,
  // so new rows belong after it.
  const std::vector<CardsCase> cases = {
      {"no version", std::nullopt, f, true, {}},
      {"standard scene", seededVersion(3101), f, true, {}},
      {"asset", seededVersion(3301), f, true, {}},
      {"point cloud scene", seededVersion(3702), f, true, {}},
      {"Blender scene without sky or scan", seededVersion(3203), f, true, {{"blend", f + "/scene.blend", ""}}},
      // The sky holds a mask, then two HDRs: the first HDR names the file.
      {"Blender scene with sky and scan",
       seededVersion(3202),
       f,
       true,
       {{"blend", f + "/scene.blend", ""}, {"hdri", hdr, ""}, {"scan", glb, ""}}},
      {"sky without an HDR",
       seededVersion(3202, [](Json& v) { v["ar_sky"]["artifacts"] = Json::array(); }),
       f,
       true,
       {{"blend", f + "/scene.blend", ""}, {"scan", glb, ""}}},
      {"no folder known",
       seededVersion(3202),
       std::nullopt,
       false,
       {{"blend", "", kNotFound}, {"hdri", "", kNotFound}, {"scan", "", kNotFound}}},
      {"folder known but missing",
       seededVersion(3202),
       f,
       false,
       {{"blend", f + "/scene.blend", kNotFound}, {"hdri", hdr, kNotFound}, {"scan", glb, kNotFound}}},
      {"checksum that is no Base64",
       seededVersion(3202, breakSky("../../../etc/passwd")),
       f,
       true,
       {{"blend", f + "/scene.blend", ""}, {"hdri", "", badSum}, {"scan", glb, ""}}},
      {"Base64 of 15 bytes",
       seededVersion(3202, breakSky("AAAAAAAAAAAAAAAAAAAA")),
       f,
       true,
       {{"blend", f + "/scene.blend", ""}, {"hdri", "", badSum}, {"scan", glb, ""}}},
      {"empty mesh checksum",
       seededVersion(3202,
                     [](Json& v) { v["composable_type"]["scene_type"]["environment_scan"]["mesh_checksum"] = ""; }),
       f,
       true,
       {{"blend", f + "/scene.blend", ""}, {"hdri", hdr, ""}, {"scan", "", badSum}}},
  };
  for (const CardsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SceneFileCard> cards = sceneFileCards(c.version ? &*c.version : nullptr, c.folder, c.found);
    // The sizes must match before the loop, which indexes the expected cards by the position of
    // the actual ones.
    ASSERT_EQ(cards.size(), c.cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
      const auto& [key, file, error] = c.cards[i];
      EXPECT_EQ(cards[i].key, key);
      // The placeholder keeps an absent value apart from a present but empty one: a card holding
      // an empty path would not equal it and would fail.
      EXPECT_EQ(cards[i].file.value_or("<none>"), file.isEmpty() ? QString("<none>") : file);
      EXPECT_EQ(cards[i].errorText.value_or("<none>"), error.isEmpty() ? QString("<none>") : error);
    }
  }
  const std::vector<SceneFileCard> three = sceneFileCards(&*cases[5].version, f, true);
  EXPECT_EQ(three[0].title, "Blender Scene");
  EXPECT_EQ(three[0].description, "The .blend representation of your scene.");
  EXPECT_EQ(three[1].title, "HDRI");
  EXPECT_EQ(three[1].description, QString::fromUtf8("The 360° HDRI representation of your scene lighting."));
  EXPECT_EQ(three[2].title, "Environment Scan");
  EXPECT_EQ(three[2].description, "The Lidar mesh capture of your scene geometry.");
}

// Uses real links, since the answer depends on where a path leads on disk and not just on how it
// is spelled. The target itself need not exist.
TEST(SceneFileInsideFolder, FollowsLinksOnDisk) {
  QTemporaryDir root;
  const QString scene = root.filePath("Scenes/Hall");
  const QString outside = root.filePath("elsewhere");
  QDir().mkpath(scene + "/environment_captures");
  QDir().mkpath(outside);
  // Opening for writing creates an empty file, and the temporary QFile closes it at the end of the
  // statement. The folders come first because open does not create them.
  QFile(scene + "/scene.blend").open(QIODevice::WriteOnly);
  QFile(outside + "/secret.txt").open(QIODevice::WriteOnly);
  // A linked directory: both the link and a file named below it must count as outside, even though
  // x.hdr does not exist.
  ASSERT_TRUE(QFile::link(outside, scene + "/light_captures"));
  ASSERT_TRUE(QFile::link(outside + "/secret.txt", scene + "/linked.blend"));
  // A link that stays in the folder is accepted, so being a link is no reason for refusal by
  // itself.
  ASSERT_TRUE(QFile::link(scene + "/scene.blend", scene + "/inner.blend"));
  // Its target lies outside and is not created. The link is refused, whereas missing.blend, an
  // absent name that is no link, is accepted.
  ASSERT_TRUE(QFile::link(root.filePath("nothing"), scene + "/dangling.blend"));
  // The last rows rule out a plain text comparison: the path with .. starts with the folder's path
  // yet leaves it, and "Hall copy" begins with the same letters as "Hall" but is another folder.
  const std::vector<std::pair<QString, bool>> cases = {
      {scene, true},
      {scene + "/scene.blend", true},
      {scene + "/missing.blend", true},
      {scene + "/environment_captures/x.glb", true},
      {scene + "/environment_captures", true},
      {scene + "/inner.blend", true},
      {scene + "/light_captures/x.hdr", false},
      {scene + "/light_captures", false},
      {scene + "/linked.blend", false},
      {scene + "/dangling.blend", false},
      {scene + "/../elsewhere/secret.txt", false},
      {outside + "/secret.txt", false},
      {root.filePath("Scenes/Hall copy/scene.blend"), false},
  };
  for (const auto& [target, inside] : cases) {
    EXPECT_EQ(sceneFileInsideFolder(target, scene), inside) << target.toStdString();
  }
  // A folder that is gone: what is below it cannot lead elsewhere.
  EXPECT_TRUE(sceneFileInsideFolder(root.filePath("Gone/scene.blend"), root.filePath("Gone")));
  // "Gone2" starts with the text "Gone", so whole folder names must be compared even when neither
  // folder exists.
  EXPECT_FALSE(sceneFileInsideFolder(root.filePath("Gone2/scene.blend"), root.filePath("Gone")));
}

struct SceneFilesScreens : test::ScenePageFixture {
  // Opens the scene page only if none is open, so a test may open it and download first. A failed
  // assertion in here leaves only this helper, not the test that called it.
  void openFilesTab() {
    if (!page()) openScene(kWorkshop, kWorkshopUid);
    ASSERT_TRUE(until([&] { return find("tab_sceneFiles") != nullptr; }));
    click(find("tab_sceneFiles"));
    ASSERT_TRUE(until([&] { return find("sceneFileCard_blend") != nullptr; }));
  }
  // Looks the model up afresh on each call and gives null while the view is not there yet, which
  // is why the waits test files() before using it.
  SceneFilesViewModel* files() {
    QQuickItem* v = find("sceneFilesView");
    return v ? qobject_cast<SceneFilesViewModel*>(v->property("model").value<QObject*>()) : nullptr;
  }
  // The cards use the same button names, so the name alone is ambiguous; the button wanted is the
  // one that lies inside the given card.
  QQuickItem* fileButton(const QString& card, const QString& name) {
    QQuickItem* c = find("sceneFileCard_" + card);
    if (!c) return nullptr;
    for (QQuickItem* b : fakes::findAllInWindow(view.get(), "sceneFileButton_" + name)) {
      if (c->isAncestorOf(b)) return b;
    }
    return nullptr;
  }
  // Moves to a point 60 above the centre first, so that the second move enters the item. The wait
  // for the hovered property is not asserted, so a missed hover does not fail here.
  void hover(QQuickItem* i) {
    ASSERT_TRUE(i);
    const QPoint over = i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
    QTest::mouseMove(view.get(), over - QPoint(0, 60), 20);
    pump(20);
    QTest::mouseMove(view.get(), over, 20);
    until([&] { return i->property("hovered").toBool(); }, 200);
    pump(400);
  }
  // Without a stack the loop does not start and the list is empty. Messages come in row order,
  // which the tests compare exactly.
  QStringList toastMessages() {
    QStringList messages;
    ToastStackModel* stack = ToastStackModel::forContext(view->rootObject());
    for (int i = 0; stack && i < stack->rowCount(); ++i) {
      messages << stack->data(stack->index(i), ToastStackModel::MessageRole).toString();
    }
    return messages;
  }
  // Finds the downloaded scene by its scene.yaml, so the tests need not know how the folder is
  // named. Gives an empty string when no folder has one.
  QString sceneFolder() {
    for (const QString& name : QDir(scenesRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      if (QFile::exists(scenesRoot() + "/" + name + "/scene.yaml")) return scenesRoot() + "/" + name;
    }
    return {};
  }
};

// Nothing is downloaded, so no folder is known: the cards are listed without a path, at half
// opacity, and clicks reach neither the opener nor the toasts.
TEST_F(SceneFilesScreens, WithoutAFolderTheCardsAreDimmedAndInert) {
  openFilesTab();
  ASSERT_TRUE(until([&] { return files() && files()->cardList().size() == 3; }));
  for (const SceneFileCard& card : files()->cardList()) {
    EXPECT_FALSE(card.file) << card.key;
    EXPECT_EQ(card.errorText.value_or(""), kNotFound) << card.key;
  }
  EXPECT_EQ(find("sceneFileCard_blend")->opacity(), 0.5);
  click(fileButton("blend", "open"));
  click(fileButton("hdri", "openInFolder"));
  // Nothing is expected to happen, so there is no condition to wait for; the events are run once
  // to give a wrong reaction the chance to show.
  pump();
  EXPECT_TRUE(opener->opened.empty());
  EXPECT_TRUE(toastTitles().isEmpty());
  hover(fileButton("scan", "open"));
  EXPECT_EQ(fileButton("scan", "open")->property("tip").toString(), kNotFound);
  shot("scenepage_scenefiles_nofolder");
}

TEST_F(SceneFilesScreens, OpensTheUnpackedFilesOfTheSceneFolder) {
  openScene(kWorkshop, kWorkshopUid);
  downloadWorkshop();
  openFilesTab();
  // Three cards are listed even when no folder is known, so the size alone would not show that the
  // folder was found; the first card's path does.
  ASSERT_TRUE(until([&] { return files() && files()->cardList().size() == 3 && files()->cardList()[0].file; }));
  const QString folder = sceneFolder();
  ASSERT_FALSE(folder.isEmpty());
  // A copy, so the paths compared further down are the ones read here, whatever the model does
  // later.
  const QList<SceneFileCard> cards = files()->cardList();
  for (const SceneFileCard& card : cards) {
    EXPECT_FALSE(card.errorText) << card.key;
    ASSERT_TRUE(card.file) << card.key;
    EXPECT_TRUE(QFileInfo(*card.file).isFile()) << "unpacked where the card says: " << card.file->toStdString();
  }
  EXPECT_EQ(*cards[0].file, folder + "/scene.blend");
  EXPECT_TRUE(cards[1].file->startsWith(folder + "/light_captures/"));
  EXPECT_TRUE(cards[2].file->startsWith(folder + "/environment_captures/"));
  EXPECT_EQ(find("sceneFileCard_blend")->opacity(), 1.0);
  shot("scenepage_scenefiles");

  // The opener records its calls in order, so the clicks and the expected addresses must line up.
  // Opening in the folder hands over the directory holding the file: light_captures for the HDRI,
  // not the HDRI itself.
  click(fileButton("blend", "open"));
  click(fileButton("hdri", "openInFolder"));
  click(fileButton("scan", "open"));
  pump();
  EXPECT_EQ(opener->opened,
            (std::vector<QUrl>{QUrl::fromLocalFile(folder + "/scene.blend"),
                               QUrl::fromLocalFile(folder + "/light_captures"), QUrl::fromLocalFile(*cards[2].file)}));
  EXPECT_TRUE(toastTitles().isEmpty());

  // The system cannot open them.
  opener->answer = false;
  click(fileButton("hdri", "open"));
  click(fileButton("scan", "openInFolder"));
  // Toasts add up during the test: two here, and a third after the link below.
  ASSERT_TRUE(until([&] { return toastTitles().size() == 2; }));
  EXPECT_EQ(toastTitles(), (QStringList{"Error opening file", "Error opening folder"}));
  EXPECT_EQ(toastMessages(), (QStringList{"Unable to open file " + *cards[1].file,
                                          "Unable to open folder " + folder + "/environment_captures"}));

  // A scene file that is a link out of the folder is not handed over.
  opener->answer = true;
  // The opener agrees again and its record is emptied, so the next error toast cannot come from a
  // refusal by the system, and an empty record means it was not asked.
  opener->opened.clear();
  QTemporaryDir outside;
  QFile(outside.filePath("other.blend")).open(QIODevice::WriteOnly);
  // The file has to go first, since QFile::link does not replace an existing one. The swap comes
  // after the cards were built, so the click must judge the disk as it is now.
  ASSERT_TRUE(QFile::remove(folder + "/scene.blend"));
  ASSERT_TRUE(QFile::link(outside.filePath("other.blend"), folder + "/scene.blend"));
  click(fileButton("blend", "open"));
  ASSERT_TRUE(until([&] { return toastTitles().size() == 3; }));
  EXPECT_TRUE(opener->opened.empty());
  EXPECT_EQ(toastTitles().last(), "Error opening file");
}

// The list follows the version's state: any state carrying a Blender version shows its files, none
// otherwise, whatever the folder.
TEST_F(SceneFilesScreens, FollowsTheVersionState) {
  openScene(kWorkshop, kWorkshopUid);
  downloadWorkshop();
  // Taken as a value while the download is fresh: it serves as the starting state, the source of
  // the data and the base of the copies below. The pointer is dereferenced unchecked, so the
  // version must be synced by now.
  const cv_state::Synced synced = *e.c->read(composableVersionStateControllerProvider(3902)).syncedOrNull();
  back();
  QQmlComponent component(view->engine());
  component.setData(
      "import Vorlane.SceneFiles\nSceneFilesViewModel { "
      "composableUid: \"c_blender_workshop\"; versionId: 3902 }",
      QUrl());
  // The object is created without a parent, so the test owns it and deletes it at the end.
  std::unique_ptr<QObject> made(component.create());
  ASSERT_TRUE(made) << component.errorString().toStdString();
  auto* model = qobject_cast<SceneFilesViewModel*>(made.get());
  // States are put straight into the holder, so no real extraction or deletion has to run to reach
  // them.
  auto& holder = e.c->notifier(composableVersionStateControllerProvider(3902));
  holder.setStateOf(synced);
  ASSERT_TRUE(until(
      [&] { return model->cardList().size() == 3 && model->cardList()[0].file && !model->cardList()[0].errorText; }));
  const ComposableVersion& data = synced.data;
  // Deleted and not synced carry no version, and the standard scene and the asset carry one
  // without a scan, so these four expect an empty list. Ending on synced shows that the cards come
  // back.
  const std::vector<std::pair<const char*, ComposableVersionState>> states = {
      {"extracting", ComposableVersionState::extracting(data)},
      {"building", ComposableVersionState::building(data)},
      {"updating", ComposableVersionState::updating(0.5, data)},
      {"cancelling", ComposableVersionState::cancelling(data)},
      {"not synced", ComposableVersionState::notSynced()},
      {"deleted", ComposableVersionState::deleted()},
      {"synced standard scene", synced.copyWith({.data = seededVersion(3101)})},
      {"synced asset", synced.copyWith({.data = seededVersion(3301)})},
      {"synced again", synced},
  };
  for (const auto& [name, next] : states) {
    SCOPED_TRACE(name);
    holder.setStateOf(next);
    // Lets the change arrive first. Between two Blender states the count stays at 3, so the wait
    // below would otherwise be met at once by the old list.
    pump(30);
    const bool blender = next.data() && next.data()->environmentScan();
    ASSERT_TRUE(until([&] { return model->cardList().size() == (blender ? 3u : 0u); }));
    if (blender) {
      ASSERT_TRUE(until([&] { return model->cardList()[0].file && !model->cardList()[0].errorText; }));
    }
  }
}

// A folder the lookup named that is gone from disk: the buttons stay active, say why they fail, and
// the system's refusal is toasted.
struct SceneFilesGoneFolder : SceneFilesScreens {
  // Stands in for the lookup and answers with a folder path but found as false, the one
  // combination that gives cards both a file and an error.
  class GoneFolder final : public BlendFolderExistsController {
   public:
    GoneFolder(BlendFolderKey key, QString folder)
        : BlendFolderExistsController(std::move(key)), folder_(std::move(folder)) {}

   protected:
    QCoro::Task<BlendFolderExists> buildAsync() override { return gone(folder_); }

   private:
    // Static and taking the folder by value, so the coroutine keeps its own copy and does not
    // refer to the controller.
    static QCoro::Task<BlendFolderExists> gone(QString folder) { co_return BlendFolderExists{false, folder}; }
    QString folder_;
  };
  // Adds the override in the constructor, which runs before SetUp. Each key gets its own
  // controller, but they all name the same folder, which is not created.
  SceneFilesGoneFolder() {
    const QString folder = home.filePath("Scenes/Workshop gone");
    extraOverrides.push_back(state::overrideFamily(blendFolderExistsProvider, [folder](const BlendFolderKey& key) {
      return std::unique_ptr<BlendFolderExistsController>(std::make_unique<GoneFolder>(key, folder));
    }));
  }
};

// Unlike the case without a known folder, the cards have paths, so they are fully opaque and their
// clicks go through.
TEST_F(SceneFilesGoneFolder, OpeningFailsWithTheToasts) {
  opener->answer = false;
  openFilesTab();
  ASSERT_TRUE(until([&] { return files() && files()->cardList().size() == 3; }));
  const QString gone = home.filePath("Scenes/Workshop gone");
  for (const SceneFileCard& card : files()->cardList()) {
    EXPECT_EQ(card.errorText.value_or(""), kNotFound) << card.key;
    ASSERT_TRUE(card.file) << card.key;
  }
  EXPECT_EQ(find("sceneFileCard_blend")->opacity(), 1.0);
  hover(fileButton("blend", "open"));
  EXPECT_EQ(fileButton("blend", "open")->property("tip").toString(), kNotFound);
  click(fileButton("blend", "open"));
  click(fileButton("blend", "openInFolder"));
  ASSERT_TRUE(until([&] { return toastTitles().size() == 2; }));
  // The opener is asked although nothing is on disk, because a path below a missing folder counts
  // as inside it. The .blend lies directly in the scene folder, so its folder button opens that
  // folder.
  EXPECT_EQ(opener->opened, (std::vector<QUrl>{QUrl::fromLocalFile(gone + "/scene.blend"), QUrl::fromLocalFile(gone)}));
  EXPECT_EQ(toastTitles(), (QStringList{"Error opening file", "Error opening folder"}));
  EXPECT_EQ(toastMessages(),
            (QStringList{"Unable to open file " + gone + "/scene.blend", "Unable to open folder " + gone}));
}

}  // namespace
