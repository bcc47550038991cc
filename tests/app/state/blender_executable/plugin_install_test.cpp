/*
 * Drives the two add-on holders end to end: shell scripts stand in for Blender, a local fake cloud
 * serves the add-on index, and a real container joins them. A test describes what Blender prints,
 * calls start, and then changes the index or the executable and runs a holder's task to its end.
 * Results are read from the holders' states, the error message provider, the log of Blender runs
 * and the cloud's request count. The last two tests need none of this and check the parsing
 * helpers and the script texts directly.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "app/state/blender_executable/helpers.h"
#include "tests/app/state/blender_executable/blender_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/service_config_fixture.h"

using namespace vorlane;

namespace {

// In the form the probe script prints: a name, then the version as a Python tuple. The last line
// belongs to neither holder. The text is placed between single quotes in a shell script, so it
// must not contain one.
const char kBothAddons[] = "Vorlane Link (1, 2, 0)\nVorlane Asset Preparation (1, 2, 0)\nMagic UV (6, 7, 0)";

// The add-on holders against the fake cloud's repository and a stand-in Blender.
struct PluginHolders : ::testing::Test {
  // Declaration order matters: members are destroyed in reverse, so the container goes before the
  // cloud it talks to and the temporary folder its programs and settings live in.
  fakes::BlenderMachine m;
  fake_cloud::FakeCloud cloud;
  std::unique_ptr<state::Container> c;
  QString blender;

  void SetUp() override { ASSERT_TRUE(cloud.start()); }

  // Call this after changing m.limits, because the container is given the limits when it is built
  // here. An empty addonIndexUrl in config selects the fake cloud; a config with an address is
  // used as it is.
  void start(const std::string& addons, const std::string& onScript = {}, ServiceConfig config = {}) {
    blender = m.blender(m.bin + "/blender", "Blender 4.4.3", addons, onScript);
    c = m.container(config.addonIndexUrl.isEmpty() ? fakes::servicesAt(cloud.baseUrl()) : config);
    fakes::startBlenderHolders(*c);
    ASSERT_TRUE(fakes::waitForExecutable(*c));
    // Both holders must have finished their first probe, or a later check could see a passing
    // state and a later run count could include a late probe.
    ASSERT_TRUE(fakes::processEventsUntil([&] { return settled(link()) && settled(assetPrep()); }));
  }
  // One template serves both state types. Anything but Uninitialized and Loading counts as
  // settled, so a wait also ends on an unwanted outcome and the test's own expectation reports it.
  template <typename S>
  static bool settled(const S& s) {
    return !s.template is<plugin_state::Uninitialized>() && !s.template is<plugin_state::Loading>();
  }
  const VorlaneLinkState& link() { return c->read(vorlaneLinkPluginControllerProvider); }
  const VorlaneAssetPrepState& assetPrep() { return c->read(vorlaneAssetPrepPluginControllerProvider); }
  void index(const fake_cloud::Json& body) { cloud.control("addons/index", body); }
  std::optional<std::string> errorText() { return c->read(linkPluginErrorMessageProvider); }
  int blenderScriptRuns() { return static_cast<int>(m.runs().count(QStringLiteral("-b"))); }
};

// Blender reports 1.2.0 throughout and only the index changes. Any index version other than that
// gives outdated, even the older 1.1.0, and so does an index that cannot be read.
TEST_F(PluginHolders, IndexReadsDecideInstalledOrOutdated) {
  struct Row {
    const char* name;
    fake_cloud::Json control;
    VorlaneLinkState expected;
  };
  const SemVer v{1, 2, 0};
  const Row rows[] = {
      {"equal", {{"reset", true}}, VorlaneLinkState::installed(v)},
      {"newer in the index", {{"reset", true}, {"version", "1.3.0"}}, VorlaneLinkState::outdated(v)},
      {"older in the index", {{"reset", true}, {"version", "1.1.0"}}, VorlaneLinkState::outdated(v)},
      {"404", {{"reset", true}, {"status", 404}}, VorlaneLinkState::outdated(v)},
      {"malformed", {{"reset", true}, {"malformed", true}}, VorlaneLinkState::outdated(v)},
      // One bad version makes the whole index unreadable, for the other add-on too.
      {"two-part version of the other",
       {{"reset", true}, {"id", "vorlane_asset_prep"}, {"version", "1.2"}},
       VorlaneLinkState::outdated(v)},
  };
  start(kBothAddons);
  for (const Row& r : rows) {
    index(r.control);
    const auto installed =
        fakes::runTask(c->notifier(vorlaneLinkPluginControllerProvider).refreshLinkPluginInstalled());
    // The task returns the version found in Blender, whatever the index answered, so it stays
    // 1.2.0 even for the 404 row.
    EXPECT_EQ(installed, v) << r.name;
    EXPECT_EQ(link(), r.expected) << r.name << ": " << link().toString();
  }
  // Comes after the loop because the rows need a running cloud to take their control values.
  cloud.stop();
  fakes::runTask(c->notifier(vorlaneLinkPluginControllerProvider).refreshLinkPluginInstalled());
  EXPECT_EQ(link(), VorlaneLinkState::outdated(v)) << "unreachable";
}

TEST_F(PluginHolders, TwinsFollowTheExecutable) {
  start("Vorlane Link (1, 2, 0)");
  EXPECT_EQ(link(), VorlaneLinkState::installed({1, 2, 0}));
  EXPECT_EQ(assetPrep(), VorlaneAssetPrepState::notInstalled());
  // No Blender: both say not installed without running anything.
  const auto runs = m.runs().size();
  // The path names no file. Link was installed before this, so its change to not installed shows
  // that the holder followed the executable.
  fakes::runTask(c->notifier(blenderExecutableControllerProvider).setExecutablePath(m.dir.filePath("missing")));
  EXPECT_EQ(link(), VorlaneLinkState::notInstalled());
  EXPECT_EQ(assetPrep(), VorlaneAssetPrepState::notInstalled());
  // Compares the whole log, so a --version run would fail this as well as a probe.
  EXPECT_EQ(m.runs().size(), runs);
  EXPECT_EQ(VorlaneLinkState::outdated({1, 2, 0}).toString(), "VorlaneLinkState.outdated(version: 1.2.0)");
  EXPECT_EQ(VorlaneAssetPrepState::loading().toString(), "VorlaneAssetPrepState.loading()");
  EXPECT_EQ(toString(LinkPluginInstallState::installing), "LinkPluginInstallState.installing");
}

TEST_F(PluginHolders, ProbeThatFailsOrHangsEndsNotInstalled) {
  m.limits.probe = std::chrono::milliseconds(500);
  // The sleep sits in the -b branch after the add-on list, so the version check still answers at
  // once. The probe has already printed both add-ons when its 500 ms run out, yet that output must
  // not count.
  start(kBothAddons, "sleep 30");
  EXPECT_EQ(link(), VorlaneLinkState::notInstalled());
  EXPECT_EQ(assetPrep(), VorlaneAssetPrepState::notInstalled());
}

TEST_F(PluginHolders, InstallRunsTheScriptAndRefreshes) {
  const QString scriptFile = m.dir.filePath("script.py");
  // The stand-in keeps the script it was given and prints the marker as Blender would.
  start("Vorlane Link (1, 2, 0)",
        "[ \"$2\" = --python-expr ] && case \"$3\" in *package_install*) printf '%s' \"$3\" > '" +
            scriptFile.toStdString() + "'; echo 'STATUS Installed \"vorlane_link\"';; esac");
  index({{"reset", true}, {"version", "1.3.0"}});
  // The holder read the index during start, so it must read again to see 1.3.0 against the
  // installed 1.2.0.
  fakes::runTask(c->notifier(vorlaneLinkPluginControllerProvider).refreshLinkPluginInstalled());
  ASSERT_EQ(link(), VorlaneLinkState::outdated({1, 2, 0}));

  // The marker was printed but the refresh still finds another version than the index.
  EXPECT_EQ(fakes::runTask(c->notifier(vorlaneLinkPluginControllerProvider).autoInstallLinkPlugin()),
            LinkPluginInstallState::idle);
  EXPECT_EQ(link(), VorlaneLinkState::outdated({1, 2, 0}));
  EXPECT_EQ(errorText(), std::nullopt);
  QFile f(scriptFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()),
            BlenderExecutableHelpers::installScript(cloud.baseUrl().toString(), "vorlane_link"));

  // A bare reset brings the index back to 1.2.0, so the same install now ends as installed.
  index({{"reset", true}});
  EXPECT_EQ(fakes::runTask(c->notifier(vorlaneLinkPluginControllerProvider).autoInstallLinkPlugin()),
            LinkPluginInstallState::idle);
  EXPECT_EQ(link(), VorlaneLinkState::installed({1, 2, 0}));
}

TEST_F(PluginHolders, InstallFailuresLeaveTheAddonAndSayWhy) {
  m.limits.install = std::chrono::milliseconds(800);
  // Until a file named hang exists, the install prints an error line and no marker. Once it
  // exists, exec turns the shell itself into a 30 second sleep, far beyond the 800 ms limit.
  start("Vorlane Link (1, 2, 0)", "[ \"$2\" = --python-expr ] && case \"$3\" in *package_install*) [ -f '" +
                                      m.dir.filePath("hang").toStdString() +
                                      "' ] && exec sleep 30; echo 'Error: repository not reachable';; esac");
  auto& holder = c->notifier(vorlaneLinkPluginControllerProvider);
  struct Row {
    const char* name;
    fake_cloud::Json control;
    bool hang;
    // False where the index read fails first, since the install must stop before it starts
    // Blender.
    bool blenderRuns;
    const char* errorPart;
  };
  const Row rows[] = {
      {"index unreachable", {{"reset", true}, {"status", 503}}, false, false, "answered 503"},
      {"index not listing a usable version",
       {{"reset", true}, {"id", "vorlane_link"}, {"version", "1.2"}},
       false,
       false,
       "could not be read"},
      {"no marker", {{"reset", true}}, false, true, "Error: repository not reachable"},
      {"install hangs", {{"reset", true}}, true, true, "did not end within"},
  };
  for (const Row& r : rows) {
    index(r.control);
    // Opening for writing creates the file, and nothing removes it, so the hanging row has to stay
    // last.
    if (r.hang) QFile(m.dir.filePath("hang")).open(QIODevice::WriteOnly);
    const int before = blenderScriptRuns();
    // Keep the error handle alive as an open dialog would.
    auto keep = c->listen(linkPluginErrorMessageProvider, [](const auto&, const auto&) {});
    EXPECT_EQ(fakes::runTask(holder.autoInstallLinkPlugin()), LinkPluginInstallState::error) << r.name;
    ASSERT_TRUE(errorText()) << r.name;
    EXPECT_NE(errorText()->find(r.errorPart), std::string::npos) << r.name << ": " << *errorText();
    // Only the probe of a refresh would run Blender otherwise: no script ran when the index failed.
    EXPECT_EQ(blenderScriptRuns() - before, r.blenderRuns ? 1 : 0) << r.name;
  }
}

// The install script needs the extension repositories of the supported versions: any other
// Blender is told why and runs nothing, not even the index read.
TEST_F(PluginHolders, InstallRunsNothingInABlenderOutsideTheRange) {
  start("Vorlane Link (1, 2, 0)", "echo 'Error: no attribute extensions'");
  auto& holder = c->notifier(vorlaneLinkPluginControllerProvider);
  auto keep = c->listen(linkPluginErrorMessageProvider, [](const auto&, const auto&) {});
  // The range includes 4.4.3 and excludes 4.5.0: 4.4.2 is just below it, 4.5.0 is the excluded end
  // and 3.4.1 is far below.
  for (const char* version : {"3.4.1", "4.4.2", "4.5.0"}) {
    const QString old =
        m.blender(m.dir.filePath(QStringLiteral("v%1/blender").arg(version)), std::string("Blender ") + version,
                  "Vorlane Link (1, 2, 0)", "echo 'Error: no attribute extensions'");
    // Choosing such a Blender reports no problem; the refusal comes only when an install is asked
    // for.
    ASSERT_EQ(fakes::runTask(c->notifier(blenderExecutableControllerProvider).setExecutablePath(old)), std::nullopt);
    // The new executable is probed too, so both counts below are taken only after the holders
    // settle.
    ASSERT_TRUE(fakes::processEventsUntil([&] { return settled(link()) && settled(assetPrep()); }));
    const int runs = blenderScriptRuns();
    const int indexReads = cloud.requestCount("/index.json");
    EXPECT_EQ(fakes::runTask(holder.autoInstallLinkPlugin()), LinkPluginInstallState::error) << version;
    EXPECT_EQ(errorText(), "Found Blender " + std::string(version) + " at " + old.toStdString() +
                               ". Blender version must be greater than or equal to 4.4.3 and less than 4.5.0");
    EXPECT_EQ(blenderScriptRuns(), runs) << version;
    EXPECT_EQ(cloud.requestCount("/index.json"), indexReads) << version;
  }
}

TEST_F(PluginHolders, RepositoryAddressMustBeSafe) {
  struct Row {
    const char* address;
    bool servicesOnLoopback;
    const char* errorPart;
  };
  const Row rows[] = {
      {"http://addons.example.com", false, "must use https"},
      {"ftp://127.0.0.1:1", true, "must use https"},
  };
  bool first = true;
  for (const Row& r : rows) {
    ServiceConfig config = fakes::servicesAt(r.servicesOnLoopback ? cloud.baseUrl() : QUrl("https://api.example.com"));
    config.addonIndexUrl = QUrl(QString::fromUtf8(r.address), QUrl::TolerantMode);
    if (first) {
      start("Vorlane Link (1, 2, 0)", {}, config);
      first = false;
    } else {
      c->invalidate(serviceConfigProvider);
      c = m.container(config);
      fakes::startBlenderHolders(*c);
      ASSERT_TRUE(fakes::waitForExecutable(*c));
    }
    auto keep = c->listen(linkPluginErrorMessageProvider, [](const auto&, const auto&) {});
    auto& holder = c->notifier(vorlaneLinkPluginControllerProvider);
    ASSERT_TRUE(fakes::processEventsUntil([&] { return settled(link()) && settled(assetPrep()); }));
    const int before = blenderScriptRuns();
    EXPECT_EQ(fakes::runTask(holder.autoInstallLinkPlugin()), LinkPluginInstallState::error) << r.address;
    ASSERT_TRUE(errorText());
    EXPECT_NE(errorText()->find(r.errorPart), std::string::npos) << *errorText();
    EXPECT_EQ(blenderScriptRuns(), before) << r.address;
  }
  // Covers the whole test, including the refreshes at start: a refused address leads to no index
  // read at all.
  EXPECT_EQ(cloud.requestCount("/index.json"), 0);
  // What could end the script's string literal never reaches it.
  for (const char* address : {"https://addons.example.com/a\"b", "https://addons.example.com/a\\b",
                              "https://addons.example.com/a\nimport os"}) {
    ServiceConfig config = fakes::servicesAt(QUrl("https://api.example.com"));
    config.addonIndexUrl = QUrl(QString::fromUtf8(address), QUrl::TolerantMode);
    const QString text = BlenderExecutableHelpers::repositoryAddress(config);
    const bool refused = BlenderExecutableHelpers::repositoryProblem(config).has_value();
    // The address is placed between double quotes in the install script, where a raw quote or
    // newline would end the literal. Either outcome passes: the address is refused, or its text no
    // longer holds these characters, for example because a quote became %22.
    EXPECT_TRUE(refused || !(text.contains('"') || text.contains('\\') || text.contains('\n'))) << text.toStdString();
  }
}

TEST(BlenderExecutableHelpersTest, IndexEntries) {
  using H = BlenderExecutableHelpers;
  // The unreadable version "x" does no harm because its id is neither of the two add-ons. Of the
  // two vorlane_link entries, 1.4.0 is the result.
  const auto latest = H::latestVersionsFromIndex(R"({"data": [
      {"id": "vorlane_link", "version": "1.0.0"}, {"id": "other", "version": "x"},
      {"id": "vorlane_asset_prep", "version": "2.0.1", "name": "ignored"}, {"id": "vorlane_link", "version": "1.4.0"}]})");
  EXPECT_EQ(latest.first, (SemVer{1, 4, 0}));
  EXPECT_EQ(latest.second, (SemVer{2, 0, 1}));
  // An empty list is a valid index without versions, unlike the malformed ones below, which throw.
  EXPECT_EQ(H::latestVersionsFromIndex(R"({"data": []})"), PluginLatestVersions());
  for (const char* bad : {R"({"data": {}})", R"({"data": [{"id": "vorlane_link", "version": "1.2"}]})",
                          R"({"data": [{"id": "vorlane_link", "version": 1}]})", "not json", R"([1])"}) {
    EXPECT_ANY_THROW(H::latestVersionsFromIndex(bad)) << bad;
  }
  // Matched as literal text: the point in a name matches only a point.
  EXPECT_EQ(H::pluginVersionFromOutput("Vorlane Link", "Vorlane Link (1, 2, 0)"), (SemVer{1, 2, 0}));
  // The name must be followed directly by a version, so "Linker" is no match, and neither is None,
  // which Python prints for an add-on without one.
  EXPECT_EQ(H::pluginVersionFromOutput("Vorlane Link", "Vorlane Linker (1, 2, 0)\nVorlane Link None"), std::nullopt);
  EXPECT_EQ(H::pluginVersionFromOutput("A.B", "AxB (1, 2, 0)"), std::nullopt);
  EXPECT_EQ(H::pluginVersionFromOutput("Vorlane Link", "Vorlane Link (1, 2)"), std::nullopt);
}

TEST(BlenderExecutableHelpersTest, ScriptsAreExact) {
  // Each printed line is what pluginVersionFromOutput reads back, so the two must change together.
  EXPECT_EQ(BlenderExecutableHelpers::probeScript(),
            "import addon_utils\nfor mod in addon_utils.modules():\n    print(mod.bl_info.get(\"name\"), "
            "mod.bl_info.get(\"version\"))");
  // The address appears both in the search and in the call that adds a repository, so one added by
  // an earlier run is found again.
  EXPECT_EQ(BlenderExecutableHelpers::installScript("https://addons.vorlane.app", "vorlane_link"),
            "import bpy\n"
            "extenson_repo = None\n"
            "\n"
            "def get_extension_repo():\n"
            "    extension_repo = None\n"
            "    for repo in bpy.context.preferences.extensions.repos:\n"
            "        if repo.remote_url == \"https://addons.vorlane.app\":\n"
            "            extension_repo = repo\n"
            "            break\n"
            "    return extension_repo\n"
            "\n"
            "extension_repo = get_extension_repo()\n"
            "if extension_repo is None:\n"
            "    bpy.ops.preferences.extension_repo_add(remote_url=\"https://addons.vorlane.app\")\n"
            "    extension_repo = get_extension_repo()\n"
            "bpy.ops.extensions.package_uninstall(pkg_id=\"vorlane_link\", repo_directory=extension_repo.directory)\n"
            "bpy.ops.extensions.package_install(pkg_id=\"vorlane_link\", repo_directory=extension_repo.directory)\n"
            "\n"
            "bpy.ops.wm.save_userpref()\n");
  EXPECT_EQ(BlenderExecutableHelpers::installMarker("vorlane_asset_prep"), "STATUS Installed \"vorlane_asset_prep\"");
}

}  // namespace
