#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <csignal>
#include <cstring>

#include "host/app_delegate.h"
#include "host/instance_channel.h"
#include "tests/host/hub_environment.h"
#include "tests/support/fake_crash_reporter.h"
#include "tools/fake_cloud/fake_cloud.h"

using namespace vorlane;

namespace {

const QString kCheckoutLink = QStringLiteral("vorlane://checkout?success=true&offer_uid=o1");

// A home and a runtime folder of their own, and the fake cloud, for the programs a test starts:
// runs beside one another never meet as instances of one user.
class InstanceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid() && runtime.isValid());
    ASSERT_TRUE(cloud.start());
  }

  QString channelFolder() const { return QDir(runtime.path()).filePath(QStringLiteral("vorlane-hub")); }

  // `platform`: the windowing system the program is given.
  std::unique_ptr<QProcess> startHub(const QStringList& arguments,
                                     const QString& platform = QStringLiteral("offscreen")) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(fakes::hubEnvironment(home.path(), runtime.path(), cloud.baseUrl(), platform));
    process->setProgram(QStringLiteral(VORLANE_HUB_BINARY));
    process->setArguments(arguments);
    process->start();
    EXPECT_TRUE(process->waitForStarted(5000));
    return process;
  }

  // Waits while the loop turns, so that an instance in this process can answer.
  static bool finishes(QProcess& process, int ms) {
    return fakes::processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, ms);
  }

  static void settle(int ms) { fakes::settleFor(ms); }

  static void terminate(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!finishes(process, 15000)) process.kill();
  }

  QTemporaryDir home;
  QTemporaryDir runtime;
  fake_cloud::FakeCloud cloud;
};

// The receiving end of a host shell in this process: its channel and delegate, with the links the
// deep-link component was handed.
struct ShellInThisProcess {
  explicit ShellInThisProcess(const QString& folder) : channel(folder), delegate(links) {
    links->subscribe(LinkHandlers{[this](const QUrl& url) { handed.push_back(url.toString().toStdString()); }, {}, {}});
  }
  bool serve() {
    if (channel.claim() != host::InstanceChannel::Role::Primary) return false;
    channel.serve([this](const QUrl& url) { delegate.continueUserActivity(host::UserActivity{url}); },
                  [this] { ++raised; });
    return true;
  }
  std::shared_ptr<QtDeepLinkSource> links = std::make_shared<QtDeepLinkSource>();
  host::InstanceChannel channel;
  host::AppDelegate delegate;
  std::vector<std::string> handed;
  int raised = 0;
};

TEST_F(InstanceFixture, ASecondStartHandsItsLinkToTheRunningInstanceOnceAndEnds) {
  ShellInThisProcess shell(channelFolder());
  ASSERT_TRUE(shell.serve());
  // It hands over before it opens a windowing system: one it cannot open does not stop it.
  auto child = startHub({"--open-url", kCheckoutLink}, QStringLiteral("no-such-platform"));
  ASSERT_TRUE(finishes(*child, 10000));
  EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
  const QByteArray said = child->readAllStandardError();
  EXPECT_EQ(child->exitCode(), 0) << said.toStdString();
  EXPECT_TRUE(said.contains("the running instance took 1 link and raised its window")) << said.toStdString();
  // The child never started the library: it logged nothing of its start-up.
  EXPECT_FALSE(said.contains("app_links_controller"));
  settle(100);
  EXPECT_EQ(shell.handed, std::vector<std::string>{kCheckoutLink.toStdString()});
  EXPECT_EQ(shell.raised, 1);
}

TEST_F(InstanceFixture, ALinkRefusedByValidationReachesNobody) {
  ShellInThisProcess shell(channelFolder());
  ASSERT_TRUE(shell.serve());
  // Refused by the second start itself: it still raises the window.
  auto child = startHub({"--open-url", "file:///etc/passwd"});
  ASSERT_TRUE(finishes(*child, 10000));
  EXPECT_EQ(child->exitCode(), 0);
  EXPECT_TRUE(child->readAllStandardError().contains("not a link: file:///etc/passwd"));
  EXPECT_TRUE(fakes::processEventsUntil([&] { return shell.raised == 1; }));

  // Messages that reach the socket are checked again; only the first line is ever read.
  struct Raw {
    const char* label;
    QByteArray message;
    std::vector<std::string> handed;
  };
  const std::vector<Raw> raws = {
      {"a local file", "file:///etc/passwd\n", {}},
      {"no link", "hello there\n", {}},
      {"a relative link", "checkout?success=true\n", {}},
      {"over the bound", "vorlane://checkout?x=" + QByteArray(host::InstanceChannel::kMaxMessageBytes, 'a') + "\n", {}},
      {"no end of line", "vorlane://checkout?success=true", {}},
      {"a second line",
       "vorlane://checkout?offer_uid=a\nvorlane://checkout?offer_uid=b\n",
       {"vorlane://checkout?offer_uid=a"}},
  };
  for (const Raw& raw : raws) {
    shell.handed.clear();
    QLocalSocket socket;
    socket.connectToServer(shell.channel.socketPath());
    ASSERT_TRUE(socket.waitForConnected(2000)) << raw.label;
    socket.write(raw.message);
    socket.flush();
    if (!raw.message.endsWith('\n')) socket.disconnectFromServer();
    EXPECT_TRUE(fakes::processEventsUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }))
        << raw.label;
    settle(50);
    EXPECT_EQ(shell.handed, raw.handed) << raw.label;
  }
}

// A link over the bound of one message is refused by the second start, as one that is not a link:
// it says so, hands over what is left, and a start left with nothing only raises the window.
TEST_F(InstanceFixture, ALinkTooLongToHandOverIsRefusedAndSaidSo) {
  ShellInThisProcess shell(channelFolder());
  ASSERT_TRUE(shell.serve());
  const QString tooLong =
      QStringLiteral("vorlane://checkout?offer_uid=") + QString(host::kInstanceMessageMaxBytes, QLatin1Char('a'));
  struct Case {
    QStringList arguments;
    const char* summary;
    std::vector<std::string> handed;
  };
  const std::vector<Case> cases = {
      {{"--open-url", tooLong}, "the running instance raised its window", {}},
      {{"--open-url", tooLong, "--open-url", kCheckoutLink},
       "the running instance took 1 link and raised its window",
       {kCheckoutLink.toStdString()}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    shell.handed.clear();
    const int raisedBefore = shell.raised;
    auto child = startHub(c.arguments);
    ASSERT_TRUE(finishes(*child, 10000));
    const QByteArray said = child->readAllStandardError();
    EXPECT_EQ(child->exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("--open-url: link refused, too long to hand over")) << said.toStdString();
    EXPECT_TRUE(said.contains(c.summary)) << said.toStdString();
    EXPECT_EQ(said.count("took"), c.handed.empty() ? 0 : 1) << said.toStdString();
    ASSERT_TRUE(fakes::processEventsUntil(
        [&] { return shell.raised == raisedBefore + 1 && shell.handed.size() == c.handed.size(); }));
    EXPECT_EQ(shell.handed, c.handed);
  }
}

// The library's side of this start, the link handed over from the buffer, is checked in process
// (HostWindow tests): the program logs only to its crash trail.
TEST_F(InstanceFixture, WithNoInstanceTheCommandStartsTheApplicationAsTheInstance) {
  auto child = startHub({"--open-url", kCheckoutLink});
  const QString socket = QDir(channelFolder()).filePath("instance");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return QFile::exists(socket) || child->state() != QProcess::Running; }));
  settle(500);
  ASSERT_EQ(child->state(), QProcess::Running) << child->readAllStandardError().toStdString();
  // A start with no link only raises it and ends.
  auto second = startHub({});
  ASSERT_TRUE(finishes(*second, 10000));
  const QByteArray said = second->readAllStandardError();
  EXPECT_EQ(second->exitCode(), 0) << said.toStdString();
  EXPECT_TRUE(said.contains("the running instance raised its window")) << said.toStdString();
  EXPECT_EQ(child->state(), QProcess::Running);
  terminate(*child);
  EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child->exitCode(), 0);
  // The instance took its socket with it.
  EXPECT_FALSE(QFile::exists(socket));
}

// The program alone, without the application module beside it: a start that needs the application
// says it cannot load it and ends 1, and a second start hands its link over all the same, as it
// never loads the application.
TEST_F(InstanceFixture, TheLauncherHandsLinksOverWithoutTheApplicationModule) {
  QTemporaryDir alone;
  ASSERT_TRUE(alone.isValid());
  const QString launcher = QDir(alone.path()).filePath(QStringLiteral("vorlane-hub"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VORLANE_HUB_BINARY), launcher));
  const auto run = [&](const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(fakes::hubEnvironment(home.path(), runtime.path(), cloud.baseUrl()));
    process->start(launcher, arguments);
    EXPECT_TRUE(process->waitForStarted(5000));
    EXPECT_TRUE(finishes(*process, 30000));
    return process;
  };
  auto full = run({});
  const QByteArray fullSaid = full->readAllStandardError();
  EXPECT_EQ(full->exitCode(), 1) << fullSaid.toStdString();
  EXPECT_TRUE(fullSaid.contains("cannot load the application")) << fullSaid.toStdString();

  ShellInThisProcess shell(channelFolder());
  ASSERT_TRUE(shell.serve());
  auto second = run({"--open-url", kCheckoutLink});
  const QByteArray said = second->readAllStandardError();
  EXPECT_EQ(second->exitCode(), 0) << said.toStdString();
  EXPECT_TRUE(said.contains("took 1 link")) << said.toStdString();
  ASSERT_TRUE(fakes::processEventsUntil([&] { return !shell.handed.empty(); }));
  EXPECT_EQ(shell.handed, (std::vector<std::string>{kCheckoutLink.toStdString()}));
  EXPECT_EQ(shell.raised, 1);
}

TEST_F(InstanceFixture, TwoStartsAtOnceLeaveOneInstance) {
  auto first = startHub({});
  auto second = startHub({});
  // One of them hands over and ends; the other stays.
  QDeadlineTimer deadline(20000);
  while (first->state() == QProcess::Running && second->state() == QProcess::Running && !deadline.hasExpired())
    settle(50);
  QProcess& ended = first->state() == QProcess::NotRunning ? *first : *second;
  QProcess& running = first->state() == QProcess::NotRunning ? *second : *first;
  ASSERT_EQ(ended.state(), QProcess::NotRunning);
  EXPECT_EQ(ended.exitCode(), 0) << ended.readAllStandardError().toStdString();
  settle(500);
  EXPECT_EQ(running.state(), QProcess::Running);
  terminate(running);
  EXPECT_EQ(running.exitCode(), 0);
}

TEST_F(InstanceFixture, ASocketLeftByAnEndedInstanceIsTakenOver) {
  ASSERT_TRUE(QDir().mkdir(channelFolder()));
  ::chmod(QFile::encodeName(channelFolder()).constData(), 0700);
  // A bound socket whose process is gone: the file stays, nobody listens.
  const QByteArray path = QFile::encodeName(QDir(channelFolder()).filePath("instance"));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));

  ShellInThisProcess shell(channelFolder());
  ASSERT_TRUE(shell.serve());
  auto child = startHub({"--open-url", kCheckoutLink});
  ASSERT_TRUE(finishes(*child, 10000));
  EXPECT_EQ(child->exitCode(), 0);
  EXPECT_TRUE(fakes::processEventsUntil([&] { return !shell.handed.empty(); }));
  EXPECT_EQ(shell.handed, std::vector<std::string>{kCheckoutLink.toStdString()});
}

TEST_F(InstanceFixture, AStartThatFindsOnlyALeftSocketBecomesTheInstance) {
  ASSERT_TRUE(QDir().mkdir(channelFolder()));
  ::chmod(QFile::encodeName(channelFolder()).constData(), 0700);
  const QByteArray path = QFile::encodeName(QDir(channelFolder()).filePath("instance"));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);

  auto child = startHub({});
  // Up once the socket takes a connection, which the left one never did.
  ASSERT_TRUE(fakes::processEventsUntil([&] {
    if (child->state() != QProcess::Running) return true;
    QLocalSocket probe;
    probe.connectToServer(QString::fromLocal8Bit(path));
    return probe.waitForConnected(100);
  }));
  ASSERT_EQ(child->state(), QProcess::Running) << child->readAllStandardError().toStdString();
  auto second = startHub({});
  ASSERT_TRUE(finishes(*second, 10000));
  const QByteArray said = second->readAllStandardError();
  EXPECT_EQ(second->exitCode(), 0) << said.toStdString();
  EXPECT_TRUE(said.contains("the running instance raised its window")) << said.toStdString();
  terminate(*child);
  EXPECT_EQ(child->exitCode(), 0);
}

TEST_F(InstanceFixture, TheChannelsFolderIsTheUsersAlone) {
  struct FolderCase {
    const char* label;
    std::function<void(const QString&)> prepare;
    host::InstanceChannel::Role role;
  };
  const std::vector<FolderCase> cases = {
      {"missing: made closed to others", [](const QString&) {}, host::InstanceChannel::Role::Primary},
      {"open to others: closed",
       [](const QString& f) {
         QDir().mkdir(f);
         ::chmod(QFile::encodeName(f).constData(), 0777);
       },
       host::InstanceChannel::Role::Primary},
      {"a link to another folder: refused", [this](const QString& f) { QFile::link(home.path(), f); },
       host::InstanceChannel::Role::Alone},
  };
  for (const FolderCase& c : cases) {
    const QString folder = QDir(runtime.path()).filePath(QString::fromLatin1(c.label).left(4));
    c.prepare(folder);
    host::InstanceChannel channel(folder);
    EXPECT_EQ(channel.claim(), c.role) << c.label;
    if (c.role == host::InstanceChannel::Role::Primary) {
      struct stat st {};
      ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u) << c.label;
    }
  }
  // A second claim of one folder finds the first.
  host::InstanceChannel first(channelFolder());
  host::InstanceChannel second(channelFolder());
  EXPECT_EQ(first.claim(), host::InstanceChannel::Role::Primary);
  EXPECT_EQ(second.claim(), host::InstanceChannel::Role::Secondary);
}

}  // namespace
