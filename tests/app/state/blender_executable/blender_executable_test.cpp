/*
 * Checks how a Blender program is found, chosen and remembered. The first tests pin the parts that
 * need no controller: the version range, the texts, the parsing of version output and the order of
 * candidates. The later ones run the controller in a container over a fake machine, where small
 * shell scripts play Blender and the machine records their runs. There the order matters:
 * programs, limits and the stored choice are set first, then the holders start, and a test waits
 * for the first result before it reads or changes anything.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>

#include "app/platform/blender_search.h"
#include "app/state/blender_executable/blender_executable_controller.h"
#include "app/state/blender_executable/helpers.h"
#include "tests/app/state/blender_executable/blender_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/service_config_fixture.h"

using namespace vorlane;
namespace bes = vorlane::blender_executable_state;

namespace {

using State = BlenderExecutableState;

TEST(BlenderExecutableStateTest, VersionValidAtAndAroundBothBounds) {
  struct Row {
    SemVer version;
    bool valid;
  };
  // The range is 4.4.3 up to but not including 4.5.0, compared number by number. 4.4.12 is valid
  // although as text it would sort before 4.4.3, and 4.3.99 is not, because the minor number
  // decides before the patch.
  const Row rows[] = {{{4, 4, 2}, false}, {{4, 4, 3}, true},   {{4, 4, 4}, true},  {{4, 4, 12}, true},
                      {{4, 5, 0}, false}, {{4, 3, 99}, false}, {{5, 0, 0}, false}, {{3, 4, 1}, false}};
  for (const Row& r : rows) {
    EXPECT_EQ(State::autoFound("/b", r.version, std::nullopt).versionValid(), r.valid) << r.version.toString();
    EXPECT_EQ(State::userSelected("/b", r.version, "/a").versionValid(), r.valid) << r.version.toString();
  }
  // States without a version count as invalid, so a caller need not check for a found program
  // first.
  EXPECT_FALSE(State::uninitialized().versionValid());
  EXPECT_FALSE(State::notFound().versionValid());
}

// Every screen that refuses a Blender says this one text.
TEST(BlenderExecutableStateTest, InvalidReasonNamesWhatWasFoundAndTheRange) {
  // Written out in full instead of taken from rangeText(), so that a changed bound or wording
  // fails here.
  const std::string range = "Blender version must be greater than or equal to 4.4.3 and less than 4.5.0";
  EXPECT_EQ(State::rangeText(), range);
  EXPECT_EQ(State::autoFound("/usr/bin/blender", {3, 4, 1}, std::nullopt).invalidReason(),
            "Found Blender 3.4.1 at /usr/bin/blender. " + range);
  EXPECT_EQ(State::userSelected("/opt/b/blender", {4, 5, 0}, "/a").invalidReason(),
            "Found Blender 4.5.0 at /opt/b/blender. " + range);
  EXPECT_EQ(State::notFound().invalidReason(), "No Blender was found. " + range);
  EXPECT_EQ(State::uninitialized().invalidReason(), "No Blender has been found yet. " + range);
  // Within the range there is no reason at all, which matches versionValid() being true.
  EXPECT_EQ(State::autoFound("/b", {4, 4, 3}, std::nullopt).invalidReason(), std::nullopt);
}

TEST(BlenderExecutableStateTest, TextFormsAndEquality) {
  EXPECT_EQ(State::uninitialized().toString(), "BlenderExecutableState.uninitialized()");
  EXPECT_EQ(State::notFound().toString(), "BlenderExecutableState.notFound()");
  EXPECT_EQ(State::autoFound("/b", {4, 4, 3}, std::nullopt).toString(),
            "BlenderExecutableState.auto(executablePath: /b, executableVersion: 4.4.3, addonsPath: null)");
  EXPECT_EQ(State::userSelected("/b", {4, 4, 3}, "/a").toString(),
            "BlenderExecutableState.userSelected(executablePath: /b, executableVersion: 4.4.3, addonsPath: /a)");
  // The same members under the two found variants are different states.
  EXPECT_NE(State::autoFound("/b", {4, 4, 3}, "/a"), State::userSelected("/b", {4, 4, 3}, "/a"));
  // The members are equal on both sides, so only the variant can make the hashes differ. It has to
  // be part of the hash as it is part of equality.
  EXPECT_NE(State::autoFound("/b", {4, 4, 3}, "/a").hash(), State::userSelected("/b", {4, 4, 3}, "/a").hash());
  EXPECT_EQ(State::autoFound("/b", {4, 4, 3}, "/a"), State::autoFound("/b", {4, 4, 3}, "/a"));
}

TEST(BlenderExecutableHelpersTest, VersionOutputs) {
  struct Row {
    const char* output;
    std::optional<SemVer> version;
  };
  // A version needs the word "Blender" with its capital and three numbers, so "Blender 4.4" gives
  // none. Lines before it are skipped and the first match wins: 4.4.3, not the later 4.5.0. A
  // number too large to hold gives no version rather than a wrong one.
  const Row rows[] = {
      {"Blender 4.4.10\n\tbuild date: 2025-04-01", SemVer{4, 4, 10}},
      {"Blender 4.4", std::nullopt},
      {"blender 4.4.3", std::nullopt},
      {"Read prefs\nBlender 4.4.3 (hash abc)\nBlender 4.5.0", SemVer{4, 4, 3}},
      {"Blender 99999999999999999999.1.1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(BlenderExecutableHelpers::blenderVersionFromOutput(QString::fromUtf8(r.output)), r.version) << r.output;
  }
#if defined(Q_OS_MACOS)
  EXPECT_EQ(blenderAddonsFolder("/Users/u", {4, 4, 10}),
            "/Users/u/Library/Application Support/Blender/4.4/scripts/addons");
#else
  // Only major and minor go into the folder name: 4.4.10 becomes "4.4", so all patch releases of
  // one series share their add-ons.
  EXPECT_EQ(blenderAddonsFolder("/home/u", {4, 4, 10}), "/home/u/.config/blender/4.4/scripts/addons");
#endif
}

TEST(BlenderExecutableHelpersTest, PickedPaths) {
  struct Row {
    const char* picked;
    const char* program;
  };
  // A picked bundle stands for the program inside it, and any other path is kept. The
  // /System/Volumes/Data prefix is dropped only as a whole path component, so
  // /System/Volumes/DataX stays as it is.
  const Row rows[] = {
      {"/Applications/Blender.app", "/Applications/Blender.app/Contents/MacOS/blender"},
      {"/Users/u/Applications/Blender.app", "/Users/u/Applications/Blender.app/Contents/MacOS/blender"},
      {"/System/Volumes/Data/Applications/Blender.app", "/Applications/Blender.app/Contents/MacOS/blender"},
      // Another volume's bundle stays that volume's.
      {"/Volumes/USB/Applications/Blender.app", "/Volumes/USB/Applications/Blender.app/Contents/MacOS/blender"},
      {"/opt/blender-4.4.3/blender", "/opt/blender-4.4.3/blender"},
      {"/System/Volumes/DataX/blender", "/System/Volumes/DataX/blender"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(BlenderExecutableStateController::pickedProgramPath(QString::fromUtf8(r.picked)),
              QString::fromUtf8(r.program));
  }
}

TEST(BlenderExecutableSearchTest, CandidatesInOrderEachOnce) {
  fakes::BlenderMachine m;
  // The folder alone makes a candidate; no program is put into it here. /opt/other does not show
  // up in the expected list, so not every folder under /opt is taken.
  QDir().mkpath(m.root + "/opt/blender-4.4.3");
  QDir().mkpath(m.root + "/opt/other");
  BlenderSearchRoots roots = m.roots();
  // A relative entry is never searched; the system folder on PATH comes once, at its PATH place.
  roots.path = m.bin + ":relative/bin::" + m.root + "/usr/bin";
  const QStringList candidates =
      fakes::runTask(BlenderExecutableStateController::blenderCandidates(roots, m.limits.version));
#if !defined(Q_OS_MACOS)
  // The two bundles come first, then the PATH entries, then the fixed folders. /usr/bin is on
  // PATH, so it stands right after bin and is not repeated ahead of /usr/local/bin.
  const QStringList expected{m.root + "/Applications/Blender.app/Contents/MacOS/blender",
                             m.home + "/Applications/Blender.app/Contents/MacOS/blender",
                             m.bin + "/blender",
                             m.root + "/usr/bin/blender",
                             m.root + "/usr/local/bin/blender",
                             m.root + "/snap/bin/blender",
                             m.root + "/opt/blender-4.4.3/blender"};
  EXPECT_EQ(candidates, expected);
#endif
  // The index's bundles become their programs; the first fixed candidate among them stays first, once.
  EXPECT_EQ(bundleProgramsFromQueryOutput(" /Applications/Blender.app\n\n/Volumes/B/Blender 4.4.app \n"),
            (QStringList{"/Applications/Blender.app/Contents/MacOS/blender",
                         "/Volumes/B/Blender 4.4.app/Contents/MacOS/blender"}));
}

TEST(BlenderExecutableSearchTest, FirstExistingExecutableCandidateWins) {
  fakes::BlenderMachine m;
  // The system bundle exists without an execute bit: skipped, never run.
  m.program(m.root + "/Applications/Blender.app/Contents/MacOS/blender", "echo 'Blender 4.4.9'", false);
  // This one and the next could both run. They report different versions, so the result shows
  // which was taken: 4.4.5, as the bundle in the home folder is ahead of PATH.
  m.blender(m.home + "/Applications/Blender.app/Contents/MacOS/blender", "Blender 4.4.5");
  m.blender(m.bin + "/blender", "Blender 4.4.6");
  const auto found =
      fakes::runTask(BlenderExecutableStateController::getBlenderExecutablePath(m.roots(), m.limits.version));
  EXPECT_EQ(found.first, m.home + "/Applications/Blender.app/Contents/MacOS/blender");
  EXPECT_EQ(found.second, (SemVer{4, 4, 5}));
  // One run in all: the search stops at the first program that answers and never starts the one on
  // PATH.
  EXPECT_EQ(m.runs(), QStringList{"--version"});

  // With no program to find, path and version are both absent, and the search ends without an
  // error.
  fakes::BlenderMachine empty;
  const auto none =
      fakes::runTask(BlenderExecutableStateController::getBlenderExecutablePath(empty.roots(), empty.limits.version));
  EXPECT_FALSE(none.first);
  EXPECT_FALSE(none.second);
}

// Start-up: restore when both values are stored, else search; nothing stored is written.
struct StartCase {
  const char* name;
  bool storePath, storeVersion;
  const char* programVersionLine;  // what the stored and the found program report; null: none there
  int exitCode;
  const char* expected;  // "userSelected", "auto" or "notFound"
};
// Without this gtest would print the parameter as raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

struct BlenderStartUp : ::testing::TestWithParam<StartCase> {};

TEST_P(BlenderStartUp, RestoresOrSearches) {
  const StartCase& t = GetParam();
  fakes::BlenderMachine m;
  const QString program = m.bin + "/blender";
  if (t.programVersionLine) {
    // The version line is printed before the script exits with the case's code. A program can so
    // report a good version and still fail: "Blender 4.5.7" with exit code 1 has to end as
    // notFound.
    m.program(program, std::string("case \"$1\" in --version) echo '") + t.programVersionLine + "';; esac\nexit " +
                           std::to_string(t.exitCode));
  }
  // The stored version is 4.4.3 while the program reports another, so the checks below can tell a
  // restored value from one read out of the program. It has to be stored before the holders start,
  // since start-up decides from it.
  m.storeChoice(t.storePath ? std::optional(program.toStdString()) : std::nullopt,
                t.storeVersion ? std::optional(SemVer{4, 4, 3}) : std::nullopt);
  auto c = m.container(fakes::servicesAt(QUrl("http://127.0.0.1:9")));
  fakes::startBlenderHolders(*c, false);
  ASSERT_TRUE(fakes::waitForExecutable(*c));
  const State& s = c->read(blenderExecutableControllerProvider);
  const std::string expected = t.expected;
  if (expected == "notFound") {
    EXPECT_EQ(s, State::notFound());
  } else {
    ASSERT_TRUE(s.found()) << s.toString();
    EXPECT_EQ(s.is<bes::UserSelected>(), expected == "userSelected") << s.toString();
    EXPECT_EQ(s.found()->executablePath, program.toStdString());
    // A restore keeps the stored version; the folder follows what the program reports now.
    EXPECT_EQ(s.found()->executableVersion, (expected == "userSelected" ? SemVer{4, 4, 3} : SemVer{4, 5, 7}));
    EXPECT_EQ(s.found()->addonsPath, blenderAddonsFolder(m.home, {4, 5, 7}).toStdString());
  }
  // Blender runs once: the search's run names the add-ons folder too.
  EXPECT_EQ(m.runs(), t.programVersionLine ? QStringList{"--version"} : QStringList{});
  // Start-up never writes the choice.
  EXPECT_EQ(m.stored().blenderExecutablePath.has_value(), t.storePath);
  EXPECT_EQ(m.stored().blenderExecutableVersion.has_value(), t.storeVersion);
}

// 4.5.7 is outside the valid range and is still taken as "auto": start-up reports what it finds
// and leaves the range to versionValid(). A path or a version stored alone is not enough to
// restore, so both of those cases search.
const StartCase kStartCases[] = {
    {"StoredPathAndVersion", true, true, "Blender 4.5.7", 0, "userSelected"},
    {"OnlyPathStored", true, false, "Blender 4.5.7", 0, "auto"},
    {"OnlyVersionStored", false, true, "Blender 4.5.7", 0, "auto"},
    {"NothingStoredNothingFound", false, false, nullptr, 0, "notFound"},
    {"FoundWithoutThreePartVersion", false, false, "Blender 4.4", 0, "notFound"},
    // A stored Blender that no longer runs leaves no holder waiting.
    {"StoredProgramFails", true, true, "Blender 4.5.7", 1, "notFound"},
    {"FoundProgramFails", false, false, "Blender 4.5.7", 2, "notFound"},
};
// The case names become part of the test names, so they must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, BlenderStartUp, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlenderExecutableChoiceTest, LaterSettingsChangesStartNothing) {
  fakes::BlenderMachine m;
  m.blender(m.bin + "/blender", "Blender 4.4.7");
  auto c = m.container(fakes::servicesAt(QUrl("http://127.0.0.1:9")));
  fakes::startBlenderHolders(*c, false);
  ASSERT_TRUE(fakes::waitForExecutable(*c));
  // Taken after start-up has finished, so that its own run is not counted as a reaction to the
  // change below.
  const QStringList runsAfterStart = m.runs();
  fakes::runTask(c->notifier(localSettingsStateProvider).setBlenderExecutable("/elsewhere", SemVer{4, 4, 3}));
  // Nothing signals that a run did not happen, so the test gives a wrong one 200 ms to show
  // itself.
  fakes::settleFor(200);
  EXPECT_EQ(m.runs(), runsAfterStart);
  // The settings now name /elsewhere, yet the state is still the program found at start. Only the
  // controller's own calls change it.
  EXPECT_TRUE(c->read(blenderExecutableControllerProvider).is<bes::Auto>());
}

// What each road publishes and stores.
TEST(BlenderExecutableChoiceTest, ManualAndAutomaticChoices) {
  fakes::BlenderMachine m;
  m.blender(m.bin + "/blender", "Blender 4.4.7");
  const QString picked = m.blender(m.dir.filePath("picked dir/blender"), "Blender 4.5.1");
  const QString twoPart = m.blender(m.dir.filePath("old/blender"), "Blender 4.4");
  auto c = m.container(fakes::servicesAt(QUrl("http://127.0.0.1:9")));
  fakes::startBlenderHolders(*c, false);
  ASSERT_TRUE(fakes::waitForExecutable(*c));
  auto& holder = c->notifier(blenderExecutableControllerProvider);

  // A path with a blank is one program, not a command line; it is run once. Out of range, it is
  // still taken: the screens say why it cannot be used.
  const qsizetype runsBefore = m.runs().size();
  // No value means the pick was taken; a refusal returns the text for the user.
  EXPECT_EQ(fakes::runTask(holder.setExecutablePath(picked)), std::nullopt);
  EXPECT_EQ(m.runs().size(), runsBefore + 1);
  EXPECT_EQ(c->read(blenderExecutableControllerProvider),
            State::userSelected(picked.toStdString(), {4, 5, 1}, blenderAddonsFolder(m.home, {4, 5, 1}).toStdString()));
  EXPECT_FALSE(c->read(blenderExecutableControllerProvider).versionValid());
  // The settings reach the store some time after the state is published, so the test waits for
  // them instead of reading at once.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return m.stored().blenderExecutablePath.has_value(); }));
  EXPECT_EQ(m.stored().blenderExecutablePath, picked.toStdString());
  EXPECT_EQ(m.stored().blenderExecutableVersion, (SemVer{4, 5, 1}));

  // A refused program is named, so the user learns the pick did not take.
  const QString notRunnable = m.program(m.dir.filePath("plain/blender"), "echo 'Blender 4.4.7'", false);
  const std::string notBlender = " is not Blender: it reports no Blender version.";
  // There are two kinds of refusal. A program that runs but gives no three-part version "is not
  // Blender": /usr/bin/ls, or the script that says only "Blender 4.4". One that cannot be started,
  // because it is missing or has no execute bit, "could not be run".
  const std::pair<QString, std::string> refused[] = {
      {twoPart, twoPart.toStdString() + notBlender},
      {QStringLiteral("/usr/bin/ls"), "/usr/bin/ls" + notBlender},
      {QStringLiteral("blender"), "blender" + notBlender},
      {m.dir.filePath("missing/blender"),
       m.dir.filePath("missing/blender").toStdString() + " could not be run as Blender."},
      {notRunnable, notRunnable.toStdString() + " could not be run as Blender."},
  };
  for (const auto& [bad, reason] : refused) {
    // A good pick comes before each bad one, so every round starts with a found state and a stored
    // choice. Otherwise, from the second round on, the checks would pass on what the round before
    // had left.
    fakes::runTask(holder.setExecutablePath(picked));
    EXPECT_EQ(fakes::runTask(holder.setExecutablePath(bad)), reason);
    EXPECT_EQ(c->read(blenderExecutableControllerProvider), State::notFound()) << bad.toStdString();
    ASSERT_TRUE(fakes::processEventsUntil([&] { return !m.stored().blenderExecutablePath.has_value(); }));
    // Path and version are cleared together. A leftover version would be half a choice, which
    // start-up cannot restore.
    EXPECT_FALSE(m.stored().blenderExecutableVersion.has_value());
  }

  fakes::runTask(holder.setExecutablePath(picked));
  // The search ignores the picked program and finds the one in bin. An automatic result is not
  // stored, and the earlier pick is removed, so the next start searches again.
  fakes::runTask(holder.setAutoFind());
  EXPECT_EQ(c->read(blenderExecutableControllerProvider),
            State::autoFound((m.bin + "/blender").toStdString(), {4, 4, 7},
                             blenderAddonsFolder(m.home, {4, 4, 7}).toStdString()));
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !m.stored().blenderExecutablePath.has_value(); }));
}

// The detection at start, restored or searched, runs Blender in the background; a program the
// user picks runs at the application's own priority.
TEST(BlenderExecutableChoiceTest, OnlyTheStartUpsRunIsInTheBackground) {
  const int own = ::getpriority(PRIO_PROCESS, 0);
  // The background run is 10 nice steps below the application, capped at 19, the lowest priority:
  // from 0 it gets 10, from 12 it gets 19. Reading the test's own value first keeps the check
  // right when the tests themselves run niced.
  const QString background = QString::number(std::min(19, own + 10)), normal = QString::number(own);
  // Without a stored choice start-up searches, with one it restores. Both ways have to run in the
  // background.
  for (const bool stored : {false, true}) {
    fakes::BlenderMachine m;
    const QString niceness = m.dir.filePath("niceness");
    // nice without arguments prints the niceness it runs at. Each program appends its line to the
    // same file, so the file keeps the order of the runs.
    const std::string record = "nice >> '" + niceness.toStdString() + "'\n";
    const QString found = m.program(m.bin + "/blender", record + "echo 'Blender 4.4.7'");
    const QString picked = m.program(m.dir.filePath("picked/blender"), record + "echo 'Blender 4.5.1'");
    if (stored) m.storeChoice(found.toStdString(), SemVer{4, 4, 7});
    auto c = m.container(fakes::servicesAt(QUrl("http://127.0.0.1:9")));
    fakes::startBlenderHolders(*c, false);
    // Start-up has to be over before the pick, or the two lines could come in either order.
    ASSERT_TRUE(fakes::waitForExecutable(*c));
    fakes::runTask(c->notifier(blenderExecutableControllerProvider).setExecutablePath(picked));
    QFile f(niceness);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Exactly two lines are expected, so this also shows that start-up and the pick each ran one
    // program once.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts), (QStringList{background, normal}))
        << stored;
  }
}

TEST(BlenderExecutableChoiceTest, HangingBlenderIsStoppedAndGivesNotFound) {
  fakes::BlenderMachine m;
  // Shortened so that the test need not sit out the usual limit. It has to be set before the
  // container is made from this machine.
  m.limits.version = std::chrono::milliseconds(500);
  const QString pidFile = m.dir.filePath("pid");
  // exec replaces the shell with sleep under the same process id, so the id written to the file is
  // that of the process that hangs. Without it sleep would be a child of the shell and the check
  // at the end would look at the wrong process.
  const QString hanging =
      m.program(m.dir.filePath("hang/blender"), "echo $$ > '" + pidFile.toStdString() + "'\nexec sleep 60");
  auto c = m.container(fakes::servicesAt(QUrl("http://127.0.0.1:9")));
  fakes::startBlenderHolders(*c, false);
  ASSERT_TRUE(fakes::waitForExecutable(*c));
  fakes::runTask(c->notifier(blenderExecutableControllerProvider).setExecutablePath(hanging));
  EXPECT_EQ(c->read(blenderExecutableControllerProvider), State::notFound());
  QFile f(pidFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const pid_t pid = f.readAll().trimmed().toInt();
  // An unreadable id turns into 0, and kill(0, 0) addresses the test's own process group. Signal 0
  // delivers nothing and only asks whether the process exists; an ended child that nobody has
  // waited for still counts as existing.
  ASSERT_GT(pid, 0);
  // The child was ended and reaped, not left running.
  EXPECT_NE(::kill(pid, 0), 0);
}

}  // namespace
