#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include "app/platform/blender_search.h"
#include "tests/app/state/blender_executable/blender_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/service_config_fixture.h"

using namespace vorlane;

namespace {

// The installed Blender, headless, in a home of the test's own whose Blender config holds the
// startup script that stands in for extension repositories; the fake cloud is the repository. It
// is older than the range: as found it is refused the install, and a wrapper that reports a
// version in the range (and runs it for everything else) takes the add-on.
TEST(RealBlender, FindsProbesInstallsAndKeepsTheAddonOnFailure) {
  fakes::BlenderMachine m;
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", m.home.toUtf8());
  qunsetenv("XDG_CONFIG_HOME");
  struct RestoreHome {
    QByteArray home;
    ~RestoreHome() { qputenv("HOME", home); }
  } restore{oldHome};
  const QString startup = m.home + "/.config/blender/3.4/scripts/startup";
  ASSERT_TRUE(QDir().mkpath(startup));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VORLANE_TEST_DATA_DIR "/blender/vorlane_test_extensions.py"),
                          startup + "/vorlane_test_extensions.py"));

  fake_cloud::FakeCloud cloud;
  ASSERT_TRUE(cloud.start());
  BlenderSearchRoots roots{QString(), m.home, QProcessEnvironment::systemEnvironment().value("PATH")};
  auto c = std::make_unique<state::Container>(std::vector<state::Override>{
      state::overrideWithValue(preferencesProvider, std::make_shared<QtPreferencesStore>(m.prefsFile)),
      state::overrideWithValue(blenderSearchRootsProvider, roots),
      state::overrideWithValue(serviceConfigProvider, fakes::servicesAt(cloud.baseUrl())),
      // A real Blender on a loaded machine can take longer than a user's minute to start.
      state::overrideWithValue(
          blenderRunLimitsProvider,
          BlenderRunLimits{std::chrono::milliseconds(fakes::kBlenderPatienceMs),
                           std::chrono::milliseconds(fakes::kBlenderPatienceMs), BlenderRunLimits{}.install})});
  fakes::startBlenderHolders(*c);
  ASSERT_TRUE(fakes::waitForExecutable(*c, fakes::kBlenderPatienceMs));

  const BlenderExecutableState executable = c->read(blenderExecutableControllerProvider);
  ASSERT_TRUE(executable.is<blender_executable_state::Auto>()) << executable.toString();
  EXPECT_TRUE(executable.found()->executablePath.ends_with("/blender"));
  EXPECT_EQ(executable.found()->executableVersion, (SemVer{3, 4, 1}));
  EXPECT_FALSE(executable.versionValid());
  const QString addons = m.home + "/.config/blender/3.4/scripts/addons";
  EXPECT_EQ(executable.found()->addonsPath, addons.toStdString());

  const auto settled = [&] {
    const auto& l = c->read(vorlaneLinkPluginControllerProvider);
    const auto& a = c->read(vorlaneAssetPrepPluginControllerProvider);
    return !l.is<plugin_state::Uninitialized>() && !l.is<plugin_state::Loading>() &&
           !a.is<plugin_state::Uninitialized>() && !a.is<plugin_state::Loading>();
  };
  ASSERT_TRUE(fakes::processEventsUntil(settled, fakes::kBlenderPatienceMs));
  EXPECT_EQ(c->read(vorlaneLinkPluginControllerProvider), VorlaneLinkState::notInstalled());
  EXPECT_EQ(c->read(vorlaneAssetPrepPluginControllerProvider), VorlaneAssetPrepState::notInstalled());

  auto keep = c->listen(linkPluginErrorMessageProvider, [](const auto&, const auto&) {});
  auto& link = c->notifier(vorlaneLinkPluginControllerProvider);
  const int indexReads = cloud.requestCount("/index.json");
  EXPECT_EQ(fakes::runTask(link.autoInstallLinkPlugin()), LinkPluginInstallState::error);
  EXPECT_EQ(c->read(linkPluginErrorMessageProvider), executable.invalidReason());
  EXPECT_EQ(cloud.requestCount("/index.json"), indexReads);
  EXPECT_FALSE(QFile::exists(addons + "/vorlane_link"));

  const QString wrapper = m.dir.filePath("wrapped/blender");
  m.program(wrapper, "[ \"$1\" = --version ] && { echo 'Blender 4.4.3'; exit 0; }\nexec '" +
                         executable.found()->executablePath + "' \"$@\"");
  ASSERT_EQ(fakes::runTask(c->notifier(blenderExecutableControllerProvider).setExecutablePath(wrapper)), std::nullopt);
  ASSERT_TRUE(c->read(blenderExecutableControllerProvider).versionValid());
  ASSERT_TRUE(fakes::processEventsUntil(settled, fakes::kBlenderPatienceMs));
  EXPECT_EQ(fakes::runTask(link.autoInstallLinkPlugin()), LinkPluginInstallState::idle)
      << c->read(linkPluginErrorMessageProvider).value_or("");
  EXPECT_EQ(c->read(vorlaneLinkPluginControllerProvider), VorlaneLinkState::installed({1, 2, 0}));
  EXPECT_TRUE(QFile::exists(addons + "/vorlane_link/__init__.py"));
  EXPECT_GE(cloud.requestCount("/addons/vorlane_link-1.2.0.zip"), 1);

  cloud.control("addons/index", {{"version", "1.3.0"}, {"id", "vorlane_link"}});
  fakes::runTask(link.refreshLinkPluginInstalled());
  EXPECT_EQ(c->read(vorlaneLinkPluginControllerProvider), VorlaneLinkState::outdated({1, 2, 0}));

  // The repository is gone: the update fails with a reason and the working add-on stays.
  cloud.stop();
  EXPECT_EQ(fakes::runTask(link.autoInstallLinkPlugin()), LinkPluginInstallState::error);
  EXPECT_TRUE(c->read(linkPluginErrorMessageProvider).has_value());
  EXPECT_TRUE(QFile::exists(addons + "/vorlane_link/__init__.py"));
}

}  // namespace
