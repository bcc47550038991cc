#pragma once

// The main window over the fake cloud (a Blender scene seeded), a real cache, real scene folders
// in a temporary home and the add-on endpoint on 127.0.0.1, signed in; scene pages are opened in
// its Scenes tab.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/state/container.h"
#include "app/state/platform/url_opener_provider.h"
#include "tests/app/state/http_connection/endpoint_fixture.h"
#include "tests/support/enum_key.h"
#include "tests/support/fake_platform.h"
#include "tests/support/folder_overrides.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_view.h"
#include "tests/support/service_config_fixture.h"
#include "tests/support/window_items.h"

namespace vorlane {
class PagedFeedModel;
class SceneDetailInfoModel;
class SceneDetailModel;
}  // namespace vorlane

namespace vorlane::test {

inline constexpr int kWorkshop = 390;  // a Blender scene whose files the fake serves
inline const QString kWorkshopUid = QStringLiteral("c_blender_workshop");

// What the page hands the system to open; `answer` is whether the system manages.
class ScenePageUrlOpener final : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override;
  std::vector<QUrl> opened;
  bool answer = true;
};

struct ScenePageFixture : ::testing::Test, fakes::ScreenView {
  test::EndpointFixture e;
  QTemporaryDir home;
  std::shared_ptr<ScenePageUrlOpener> opener = std::make_shared<ScenePageUrlOpener>();
  // Further handles a suite replaces, set before SetUp.
  std::vector<state::Override> extraOverrides;
  // The account's event stream, kept open as the application's entry keeps it for the whole run.
  std::optional<state::Subscription> eventStream;

  ScenePageFixture();
  ~ScenePageFixture() override;
  void SetUp() override;
  void TearDown() override;

 protected:
  // The account clock's rounds and a redraw of the whole window.
  void beforeShot() override;

 public:
  // Rounds of the account fixture's loop and clock.
  void pump(int rounds = 60);
  bool until(const std::function<bool()>& done, int rounds = 2000);
  QQuickItem* find(const QString& name, bool visibleOnly = true);
  QQuickItem* scenesTab();
  PagedFeedModel* scenesFeed();
  int depth();
  void openScene(int id, const QString& uid = {});
  // The navigator takes no input while a page slides in or out.
  void settleNavigation();
  void back();
  SceneDetailModel* page();
  SceneDetailInfoModel* info();
  // The Open button's control by its key ("Open", "Opening", ...).
  QString openControl();
  // The visible filled button that reads `label`.
  QQuickItem* button(const QString& label);
  void click(QQuickItem* i);
  QStringList toastTitles();
  // A stand-in Blender that reports `version` and exits at once otherwise.
  void chooseBlender(const char* version);
  QString scenesRoot();
  // The Blender scene downloaded and unpacked through its status panel.
  void downloadWorkshop();
};

}  // namespace vorlane::test
