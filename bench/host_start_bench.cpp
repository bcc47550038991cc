// The host's start against a bare Qt Quick window program started the same way in the same run,
// in alternating starts, with the ratios printed: from process start to the first frame, the
// memory held once idle (vorlane-hub signed out, on the sign-in page), the same two signed in
// (the sign-in restored from the keyring, the main window's first frame with the scenes list of
// an account of 1,000 scenes), the wall time of a second start that hands a link to the running
// one, the frames each draws a second once idle (none for a window at rest), where the idle
// memory lies (mapped files, written library data, heap), and the native component registrations
// alone.
//
// Both programs run offscreen with the scene graph's render-loop and renderer timing on, each line
// stamped with the monotonic clock: the first frame is the first one the renderer drew. vorlane-hub
// runs against the fake cloud in this process, with a home and runtime folder (on a tmpfs, as a
// desktop session's is) of its own for every start, on a session bus of this run alone with a
// throwaway keyring. Every signed-out start finds the keyring empty; the signed-in ones find the
// sign-in a first start made through the QR code. --starts=N (default 7) sets the number of starts
// of each program; --hub=PATH measures another build's vorlane-hub; --signed-in measures the
// signed-in starts alone;
// --smaps=DIR keeps each idle program's /proc/PID/smaps there
// (<program>_<signed-out|signed-in>_<start>.smaps) to see its memory mapping by mapping.
// --first-frame measures the signed-out first frames alone, without the idle time; --versus=PATH
// adds another build's vorlane-hub to those alternating starts, with the ratio of this build's
// first frame to that one's. --display=:N draws on that X display (an Xvfb's) in place of offscreen.

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/rest_identity_service.h"
#include "app/platform/secret_store.h"
#include "bench/support/bench_smoke.h"
#include "host/native_plugins.h"
#include "tools/fake_cloud/fake_cloud.h"

namespace {

using vorlane::fake_cloud::Json;

vorlane::fake_cloud::FakeCloud* g_hostBenchCloud = nullptr;
QString g_display;       // the X display the programs draw on; offscreen when empty
QString g_hostBenchBus;  // the address of this run's session bus

// How long a started program is left alone after its first frame before its memory is read: the
// hub has signed in anonymously and shows its sign-in code by then.
constexpr int kIdleMs = 4000;
// The scenes of the signed-in account beside its seeded ones.
const int kSignedInScenes = vorlane::bench::fullOrSmoke(1000, 20);
constexpr int kPatienceMs = 30000;

// A session bus and a keyring of this run alone, in a folder removed with it. The bus activates
// no service, so nothing but this keyring can answer for secrets there; no start reaches the
// user's bus or a keyring another run left.
class PrivateKeyring {
 public:
  ~PrivateKeyring() {
    for (QProcess* p : {&keyring_, &bus_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(5000)) p->kill();
      p->waitForFinished(5000);
    }
  }

  bool start(QString* error) {
    const QDir dir(home_.path());
    for (const char* sub : {"bus", "data", "config", "run"}) dir.mkdir(sub);
    QFile::setPermissions(dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile config(dir.filePath("bus.conf"));
    if (!config.open(QIODevice::WriteOnly)) return fail(error, "cannot write the bus configuration");
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(dir.filePath("bus"))
                     .toUtf8());
    config.close();

    bus_.setProgram(QStringLiteral("dbus-daemon"));
    bus_.setArguments({QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                       QStringLiteral("--config-file=") + config.fileName()});
    bus_.setProcessEnvironment(environment(QString()));
    bus_.start();
    if (!bus_.waitForStarted(kPatienceMs)) return fail(error, "dbus-daemon did not start (package dbus-daemon)");
    QDeadlineTimer deadline(kPatienceMs);
    while (!bus_.canReadLine() && bus_.state() == QProcess::Running && !deadline.hasExpired())
      bus_.waitForReadyRead(100);
    address_ = QString::fromLocal8Bit(bus_.readLine()).trimmed();
    if (!address_.startsWith(QLatin1String("unix:"))) return fail(error, "dbus-daemon gave no address");

    keyring_.setProgram(QStringLiteral("gnome-keyring-daemon"));
    keyring_.setArguments(
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    keyring_.setProcessEnvironment(environment(address_));
    keyring_.setStandardOutputFile(QProcess::nullDevice());
    keyring_.setStandardErrorFile(QProcess::nullDevice());
    keyring_.start();
    if (!keyring_.waitForStarted(kPatienceMs))
      return fail(error, "gnome-keyring-daemon did not start (package gnome-keyring)");
    // It reads the password to its end before it takes the name.
    keyring_.write("throwaway-bench-password");
    keyring_.waitForBytesWritten(kPatienceMs);
    keyring_.closeWriteChannel();

    // Asked as the keyring tests' wrapper asks.
    bool up = false;
    while (!up && keyring_.state() == QProcess::Running && !deadline.hasExpired()) {
      QProcess ask;
      ask.setProcessEnvironment(environment(address_));
      ask.start(
          QStringLiteral("dbus-send"),
          {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
           QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
           QStringLiteral("string:org.freedesktop.secrets")});
      ask.waitForFinished(kPatienceMs);
      up = ask.readAllStandardOutput().contains("boolean true");
      if (!up) QThread::msleep(100);
    }
    if (!up) return fail(error, "the keyring did not take the Secret Service name on the private bus");
    return true;
  }

  QString address() const { return address_; }

 private:
  static bool fail(QString* error, const char* what) {
    *error = QString::fromLatin1(what);
    return false;
  }
  QProcessEnvironment environment(const QString& bus) const {
    const QDir dir(home_.path());
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", home_.path());
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
    if (!bus.isEmpty()) env.insert("DBUS_SESSION_BUS_ADDRESS", bus);
    return env;
  }

  QTemporaryDir home_;
  QProcess bus_, keyring_;
  QString address_;
};

// Handles what the loop has, waiting up to `ms` for more to come: a poll that spins takes a core
// from the programs measured.
void serveLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.processEvents(QEventLoop::WaitForMoreEvents);
}

// The milliseconds on the monotonic clock that a line stamped "%{time boot}" carries, or none.
std::optional<qint64> stampOf(const QByteArray& line) {
  const QList<QByteArray> parts = line.trimmed().split(' ');
  if (parts.isEmpty()) return std::nullopt;
  bool ok = false;
  const double seconds = parts.front().toDouble(&ok);
  if (!ok) return std::nullopt;
  return static_cast<qint64>(seconds * 1000 + 0.5);
}

// A program started with a home and runtime folder of its own, offscreen, against the fake cloud.
struct BenchStart {
  QTemporaryDir home;
  // A desktop session's runtime folder is a tmpfs (/run/user/UID); made closed to others.
  QTemporaryDir runtime{
      QDir(QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QDir::tempPath())
          .filePath(QStringLiteral("vorlane-bench-run-XXXXXX"))};
  QProcess process;
  QByteArray err;              // what it wrote before its frame came, for the report of a failed start
  QByteArray unread;           // the last line, while incomplete
  std::vector<qint64> frames;  // when each frame was drawn, on the monotonic clock (ms)
  bool drew = false;           // the renderer drew since the last frame line
  qint64 startedMs = 0;

  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      env.insert(name, QDir(home.path()).filePath(QString::fromLatin1(name).toLower()));
    }
    // This run's bus alone: no display to start another on, no keyring of the user's.
    env.insert("DBUS_SESSION_BUS_ADDRESS", g_hostBenchBus);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "GNOME_KEYRING_CONTROL"}) env.remove(name);
    if (g_display.isEmpty()) {
      env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
      env.insert("QT_QPA_PLATFORM", "xcb");
      env.insert("DISPLAY", g_display);
    }
    env.insert("QT_LOGGING_RULES", "qt.scenegraph.time.renderloop=true;qt.scenegraph.time.renderer=true");
    env.insert("QT_MESSAGE_PATTERN", "%{time boot} %{message}");
    const QString base = g_hostBenchCloud->baseUrl().toString();
    env.insert("VORLANE_GRAPHQL_URL", base + "/graphql");
    for (const char* name :
         {"VORLANE_REST_URL", "VORLANE_SSE_URL", "VORLANE_AUTH_URL", "VORLANE_UPDATE_URL", "VORLANE_ADDON_INDEX_URL"}) {
      env.insert(name, base);
    }
    env.insert("VORLANE_AUTH_API_KEY", "fake-api-key");
    env.insert("VORLANE_CDN_DOMAIN_MARKER", g_hostBenchCloud->baseUrl().authority() + "/");
    env.insert("VORLANE_CRASH_DSN",
               "http://0123456789abcdef0123456789abcdef@" + g_hostBenchCloud->baseUrl().authority() + "/1");
    return env;
  }

  explicit BenchStart(const QString& program) {
    process.setProcessEnvironment(environment());
    process.setProgram(program);
    startedMs = QDeadlineTimer::current().deadline();
    process.start();
  }
  ~BenchStart() { stop(); }

  // Ends the program as the desktop does; its exit code, or -1 when it had to be killed.
  int stop() {
    if (process.state() == QProcess::NotRunning)
      return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (process.waitForFinished(15000)) return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    process.kill();
    process.waitForFinished(5000);
    return -1;
  }

  // Reads what the program wrote: the frames it drew.
  void read(bool keep) {
    const QByteArray chunk = process.readAllStandardError();
    if (keep) err += chunk;
    unread += chunk;
    qsizetype end;
    while ((end = unread.indexOf('\n')) >= 0) {
      const QByteArray line = unread.left(end);
      unread.remove(0, end + 1);
      if (line.contains("time in renderer")) drew = true;
      // "Frame rendered" from the basic and software loops, "frame rendered" from the threaded one,
      // which also writes it for the pass before its window is ready, when nothing is drawn.
      if (!line.contains("rame rendered")) continue;
      if (!std::exchange(drew, false)) continue;
      if (const auto stamp = stampOf(line)) frames.push_back(*stamp);
    }
  }

  // Seconds from start to the first frame drawn after the instant `since` names (ms on the
  // monotonic clock, none while it has not come), or a negative value when none came in time.
  double frameAfter(const std::function<std::optional<qint64>()>& since) {
    QDeadlineTimer deadline(kPatienceMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
      serveLoop(5);
      read(true);
      if (const auto after = since()) {
        const auto frame = std::find_if(frames.begin(), frames.end(), [&](qint64 f) { return f > *after; });
        if (frame != frames.end()) return static_cast<double>(*frame - startedMs) / 1000;
      }
    }
    return -1;
  }
  double firstFrame() {
    return frameAfter([this] { return std::optional<qint64>(startedMs - 1); });
  }

  // Serves the loop until `done` holds; false when the program ended or time ran out first.
  bool until(const std::function<bool()>& done) {
    QDeadlineTimer deadline(kPatienceMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
      serveLoop(5);
      read(true);
      if (done()) return true;
    }
    return false;
  }

  void idle(int ms) {
    QDeadlineTimer deadline(ms);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
      serveLoop(20);
      read(false);
    }
  }

  // Frames a second drawn over the last `ms` on the monotonic clock: none for a window at rest.
  double framesPerSecondOver(int ms) const {
    const qint64 from = QDeadlineTimer::current().deadline() - ms;
    const auto drawn = std::count_if(frames.begin(), frames.end(), [from](qint64 f) { return f > from; });
    return static_cast<double>(drawn) * 1000 / ms;
  }

  // The resident memory in MB, or a negative value once the program ended.
  double residentMb() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    }
    return -1;
  }
};

// Where a program's resident memory lies, in MB: pages of mapped files (libraries, fonts), split
// into the application module's and the rest; the anonymous pages inside those mappings (library
// data written by relocation or at run time); and the other anonymous pages (malloc's heap and
// thread arenas, large blocks, the script engine's heap, stacks). Library pages count whole though
// other programs share them: that is what the resident figure counts too.
struct MemoryKinds {
  double moduleFiles = 0, otherFiles = 0, libraryData = 0, anonymous = 0, threads = 0;
};

std::optional<MemoryKinds> memoryKindsOf(qint64 pid) {
  QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!smaps.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly)) return std::nullopt;
  MemoryKinds kinds;
  QByteArray path;  // the file of the mapping being read, empty for an anonymous one
  double rss = 0;
  const auto mb = [](const QByteArray& line) {
    return line.mid(line.indexOf(':') + 1).simplified().split(' ').front().toDouble() / 1024;
  };
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    if (std::isxdigit(static_cast<unsigned char>(line[0])) && !std::isupper(static_cast<unsigned char>(line[0]))) {
      // A mapping's first line: range, permissions, offset, device, inode, then its name.
      const QList<QByteArray> fields = line.simplified().split(' ');
      path =
          fields.size() > 5 && fields[5].startsWith('/') && !fields[5].startsWith("/memfd:") ? fields[5] : QByteArray();
    } else if (line.startsWith("Rss:")) {
      rss = mb(line);
    } else if (line.startsWith("Anonymous:")) {
      const double anonymous = mb(line);
      if (path.isEmpty()) {
        kinds.anonymous += rss;
      } else {
        (path.endsWith("/libvorlane_hub_app.so") ? kinds.moduleFiles : kinds.otherFiles) += rss - anonymous;
        kinds.libraryData += anonymous;
      }
    }
  }
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("Threads:")) kinds.threads = line.mid(8).trimmed().toDouble();
  }
  return kinds;
}

QString g_smapsDir;                  // where each idle program's smaps is kept, none when empty
const char* g_phase = "signed-out";  // which starts run now, in the names of the kept smaps

void keepSmaps(qint64 pid, const QString& program, size_t start) {
  if (g_smapsDir.isEmpty()) return;
  QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
  QFile copy(
      QDir(g_smapsDir)
          .filePath(
              QStringLiteral("%1_%2_%3.smaps").arg(QFileInfo(program).fileName(), QLatin1String(g_phase)).arg(start)));
  if (smaps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly)) copy.write(smaps.readAll());
}

// The first frame's goal against the bare window, offscreen and on a display.
const char* firstFrameGoal() { return g_display.isEmpty() ? "1.15" : "1.05"; }

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
  std::vector<double> frame, rss, idleFps;
  std::vector<MemoryKinds> kinds;
};

// Each kind's median over the starts, printed after `who`.
void printMemoryKinds(const char* who, const std::vector<MemoryKinds>& all) {
  const auto of = [&](double MemoryKinds::*kind) {
    std::vector<double> values;
    for (const MemoryKinds& k : all) values.push_back(k.*kind);
    return median(values);
  };
  std::printf(
      "  %s: files %.1f MB (the application module %.1f), written library data %.1f MB, heap and other anonymous %.1f "
      "MB, "
      "%.0f threads\n",
      who, of(&MemoryKinds::moduleFiles) + of(&MemoryKinds::otherFiles), of(&MemoryKinds::moduleFiles),
      of(&MemoryKinds::libraryData), of(&MemoryKinds::anonymous), of(&MemoryKinds::threads));
}

// The hub's sign-in as the keyring of this run holds it: the stored record, or none.
std::optional<Json> storedSignIn() {
  vorlane::KeychainSecretStore store;
  const std::optional<QString> stored = QCoro::waitFor(store.read(vorlane::RestIdentityService::kSecretKey));
  if (!stored || !store.keyringAnswered()) return std::nullopt;
  const Json record = Json::parse(stored->toStdString(), nullptr, false);
  return record.is_object() ? std::optional<Json>(record) : std::nullopt;
}

bool forgetSignIn() {
  vorlane::KeychainSecretStore store;
  QCoro::waitFor(store.remove(vorlane::RestIdentityService::kSecretKey));
  return store.keyringAnswered();
}

std::set<std::string> issuedRefreshTokens() {
  std::set<std::string> out;
  for (const Json& t : g_hostBenchCloud->issuedTokens()) {
    if (t.value("kind", std::string()) == "refresh") out.insert(t.value("token", std::string()));
  }
  return out;
}

// When each GraphQL request came in (ms on the monotonic clock), in the order the cloud keeps them.
class GraphqlArrivals {
 public:
  GraphqlArrivals() {
    QObject::connect(g_hostBenchCloud, &vorlane::fake_cloud::FakeCloud::requestReceived, &context_,
                     [this](const QString&, const QString& path) {
                       if (path == QLatin1String("/graphql")) arrivals_.push_back(QDeadlineTimer::current().deadline());
                     });
  }
  qsizetype count() const { return static_cast<qsizetype>(arrivals_.size()); }

  // When the first request of one operation from a given one on came; looked for again only once
  // another request came, so that waiting for it takes nothing from the programs measured.
  class First {
   public:
    First(const GraphqlArrivals& arrivals, std::string operation)
        : arrivals_(arrivals), operation_(std::move(operation)), from_(arrivals.count()), seen_(from_) {}
    std::optional<qint64> operator()() {
      if (found_ || arrivals_.count() == seen_) return found_;
      seen_ = arrivals_.count();
      const QList<vorlane::fake_cloud::RecordedRequest> requests =
          g_hostBenchCloud->requests(QStringLiteral("/graphql"));
      for (qsizetype i = from_; i < requests.size() && i < seen_; ++i) {
        if (requests[i].operationName == operation_) return found_ = arrivals_.arrivals_[static_cast<size_t>(i)];
      }
      return std::nullopt;
    }

   private:
    const GraphqlArrivals& arrivals_;
    std::string operation_;
    qsizetype from_, seen_;
    std::optional<qint64> found_;
  };

 private:
  QObject context_;
  std::vector<qint64> arrivals_;
};

bool measureStart(const QString& program, Figures& out, int idleMs) {
  BenchStart start(program);
  const double seconds = start.firstFrame();
  if (seconds < 0) {
    std::fprintf(stderr, "%s: no frame within 30 s\n%s\n", qPrintable(program), start.err.constData());
    return false;
  }
  out.frame.push_back(seconds);
  start.idle(idleMs);
  out.rss.push_back(start.residentMb());
  if (const auto kinds = memoryKindsOf(start.process.processId())) out.kinds.push_back(*kinds);
  keepSmaps(start.process.processId(), program, out.rss.size());
  out.idleFps.push_back(start.framesPerSecondOver(idleMs / 2));
  return true;
}

// A first start that signs in through the QR code, confirmed as the phone does, and quits once
// the main window asks for the scenes; the keyring then holds a sign-in this cloud issued.
bool signIn(const QString& hub, const GraphqlArrivals& arrivals) {
  QString codeUid;
  QObject context;
  QObject::connect(g_hostBenchCloud, &vorlane::fake_cloud::FakeCloud::loginTokenCreated, &context,
                   [&](const QString& uid) { codeUid = uid; });
  GraphqlArrivals::First scenes(arrivals, "GetComposableFeedPeek");
  BenchStart start(hub);
  // The confirmation goes out on the stream that waits for it.
  if (!start.until([&] { return !codeUid.isEmpty() && g_hostBenchCloud->subscriberCount("login-token-update") > 0; })) {
    std::fprintf(stderr, "sign-in start: no login code waited for\n%s\n", start.err.constData());
    return false;
  }
  if (!g_hostBenchCloud->approveLoginToken(codeUid)) {
    std::fprintf(stderr, "sign-in start: the fake cloud knows no login code %s\n", qPrintable(codeUid));
    return false;
  }
  if (!start.until([&] { return scenes().has_value(); })) {
    std::fprintf(stderr, "sign-in start: the approved code opened no scenes list\n%s\n", start.err.constData());
    return false;
  }
  if (const int code = start.stop(); code != 0) {
    std::fprintf(stderr, "sign-in start: vorlane-hub ended with %d\n", code);
    return false;
  }
  const std::optional<Json> stored = storedSignIn();
  if (!stored || stored->value("anonymous", true)) {
    std::fprintf(stderr, "sign-in start: the keyring holds no signed-in user\n");
    return false;
  }
  if (!issuedRefreshTokens().count(stored->value("refresh_token", std::string()))) {
    std::fprintf(stderr, "sign-in start: the keyring holds a refresh token this cloud never issued\n");
    return false;
  }
  return true;
}

// The refresh tokens sent to the token endpoint from the `from`th request on.
std::vector<std::string> refreshTokensSent(qsizetype from) {
  std::vector<std::string> out;
  const QList<vorlane::fake_cloud::RecordedRequest> sent =
      g_hostBenchCloud->requests(QStringLiteral("/securetoken.googleapis.com/v1/token"));
  for (qsizetype i = from; i < sent.size(); ++i) {
    out.push_back(QUrlQuery(QString::fromUtf8(sent[i].body))
                      .queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded)
                      .toStdString());
  }
  return out;
}

// A start that restores the sign-in from the keyring: seconds to the first frame drawn after the
// scenes list's first page was answered, and the memory once idle on it.
bool measureSignedInStart(const QString& hub, const GraphqlArrivals& arrivals, Figures& out, int idleMs,
                          int& rowsAsked) {
  GraphqlArrivals::First scenes(arrivals, "GetComposableFeedPeek");
  const qsizetype refreshesBefore =
      g_hostBenchCloud->requests(QStringLiteral("/securetoken.googleapis.com/v1/token")).size();
  const qsizetype codesBefore = g_hostBenchCloud->graphqlRequests("CreateLoginToken").size();
  BenchStart start(hub);
  const double seconds = start.frameAfter(std::ref(scenes));
  const std::set<std::string> issued = issuedRefreshTokens();
  for (const std::string& token : refreshTokensSent(refreshesBefore)) {
    if (!issued.count(token)) {
      std::fprintf(stderr, "signed-in start: vorlane-hub sent a refresh token this cloud never issued\n");
      return false;
    }
  }
  if (seconds < 0 || g_hostBenchCloud->graphqlRequests("CreateLoginToken").size() != codesBefore) {
    std::fprintf(stderr,
                 "signed-in start: the sign-in was not restored (%lld login codes asked for, %zu refreshes)\n%s\n",
                 static_cast<long long>(g_hostBenchCloud->graphqlRequests("CreateLoginToken").size() - codesBefore),
                 refreshTokensSent(refreshesBefore).size(), start.err.constData());
    return false;
  }
  out.frame.push_back(seconds);
  start.idle(idleMs);
  out.rss.push_back(start.residentMb());
  if (const auto kinds = memoryKindsOf(start.process.processId())) out.kinds.push_back(*kinds);
  keepSmaps(start.process.processId(), hub, out.rss.size());
  out.idleFps.push_back(start.framesPerSecondOver(idleMs / 2));
  // How far the list paged in meanwhile.
  const QList<vorlane::fake_cloud::RecordedRequest> feed = g_hostBenchCloud->graphqlRequests("GetComposableFeedPeek");
  for (const auto& r : feed) {
    const Json body = Json::parse(r.body.toStdString(), nullptr, false);
    const Json variables = body.is_object() ? body.value("variables", Json::object()) : Json::object();
    const auto number = [&](const char* key) {
      return variables.is_object() && variables.contains(key) && variables[key].is_number_integer()
                 ? variables[key].get<int>()
                 : 0;
    };
    rowsAsked = std::max(rowsAsked, number("skip") + number("limit"));
  }
  return true;
}

// Wall seconds of each second start that hands a link to a running hub.
std::vector<double> measureHandovers(const QString& hub, int count) {
  std::vector<double> out;
  BenchStart primary(hub);
  if (primary.firstFrame() < 0) return out;
  for (int i = 0; i < count; ++i) {
    QProcess second;
    second.setProcessEnvironment(primary.environment());
    second.setProgram(hub);
    second.setArguments({QStringLiteral("--open-url"), QStringLiteral("vorlane://checkout?success=true&offer_uid=o1")});
    QElapsedTimer clock;
    clock.start();
    second.start();
    QDeadlineTimer deadline(kPatienceMs);
    while (second.state() != QProcess::NotRunning && !deadline.hasExpired()) {
      serveLoop(1);
      primary.read(false);
    }
    if (second.state() != QProcess::NotRunning || second.exitCode() != 0) {
      std::fprintf(stderr, "handover start failed: %s\n", second.readAllStandardError().constData());
      second.kill();
      second.waitForFinished(5000);
      return {};
    }
    out.push_back(clock.nsecsElapsed() / 1e9);
  }
  return out;
}

void BM_RegisterNativePlugins(benchmark::State& state) {
  QQuickView view;
  const vorlane::host::NativePluginContext context{std::make_shared<vorlane::QtDeepLinkSource>(), &view};
  for (auto _ : state) {
    vorlane::NativePluginRegistry registry;
    vorlane::host::registerNativePlugins(registry, context);
    benchmark::DoNotOptimize(registry);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int starts = vorlane::bench::fullOrSmoke(7, 1);
  QString hubBinary = QStringLiteral(VORLANE_HUB_BINARY);
  QString versusBinary;
  bool signedInOnly = false;
  bool firstFrameOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--starts=", 9) == 0) starts = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--hub=", 6) == 0) hubBinary = QString::fromLocal8Bit(argv[i] + 6);
    if (std::strcmp(argv[i], "--signed-in") == 0) signedInOnly = true;
    if (std::strncmp(argv[i], "--smaps=", 8) == 0) g_smapsDir = QString::fromLocal8Bit(argv[i] + 8);
    if (std::strncmp(argv[i], "--versus=", 9) == 0) versusBinary = QString::fromLocal8Bit(argv[i] + 9);
    if (std::strcmp(argv[i], "--first-frame") == 0) firstFrameOnly = true;
    if (std::strncmp(argv[i], "--display=", 10) == 0) g_display = QString::fromLocal8Bit(argv[i] + 10);
  }
  const int idleMs = firstFrameOnly ? 0 : vorlane::bench::fullOrSmoke(kIdleMs, 200);
  PrivateKeyring keyring;
  QString error;
  if (!keyring.start(&error)) {
    std::fprintf(stderr, "no keyring of this run: %s\n", qPrintable(error));
    return 1;
  }
  g_hostBenchBus = keyring.address();
  // This process reads and clears the hub's sign-in in the same keyring.
  qputenv("DBUS_SESSION_BUS_ADDRESS", g_hostBenchBus.toLocal8Bit());
  vorlane::fake_cloud::FakeCloud cloud;
  if (!cloud.start()) return 1;
  g_hostBenchCloud = &cloud;
  const GraphqlArrivals arrivals;

  // Alternating, so that the machine's load weighs on both alike. Each signed-out start is a
  // first one: the anonymous sign-in of the one before is gone from the keyring.
  Figures bare, hub, versus;
  std::vector<double> handovers;
  const auto measureHubStart = [&](const QString& program, Figures& out) {
    if (!forgetSignIn()) {
      std::fprintf(stderr, "the keyring of this run did not answer\n");
      return false;
    }
    return measureStart(program, out, idleMs);
  };
  for (int i = 0; i < starts && !signedInOnly; ++i) {
    if (!measureStart(QStringLiteral(VORLANE_BARE_QUICK_BINARY), bare, idleMs)) return 1;
    // The two builds take turns at going first.
    if (!versusBinary.isEmpty() && i % 2 == 0 && !measureHubStart(versusBinary, versus)) return 1;
    if (!measureHubStart(hubBinary, hub)) return 1;
    if (!versusBinary.isEmpty() && i % 2 == 1 && !measureHubStart(versusBinary, versus)) return 1;
  }
  const auto list = [](const std::vector<double>& v, double scale) {
    QString out;
    for (double x : v) out += QString::number(x * scale, 'f', 0) + ' ';
    return out.trimmed();
  };
  const double bareFrame = median(bare.frame), hubFrame = median(hub.frame);
  if (firstFrameOnly) {
    std::printf("starts: %d of each, alternating; medians\n", starts);
    std::printf("first frame: vorlane-hub %.0f ms [%s], bare Qt Quick window %.0f ms [%s], ratio %.2f (goal <= %s)\n",
                hubFrame * 1000, qPrintable(list(hub.frame, 1000)), bareFrame * 1000,
                qPrintable(list(bare.frame, 1000)), hubFrame / bareFrame, firstFrameGoal());
    if (!versus.frame.empty()) {
      const double versusFrame = median(versus.frame);
      std::printf("versus %s: %.0f ms [%s], ratio to bare %.2f; this build / that one %.2f\n", qPrintable(versusBinary),
                  versusFrame * 1000, qPrintable(list(versus.frame, 1000)), versusFrame / bareFrame,
                  hubFrame / versusFrame);
    }
    return 0;
  }
  if (!signedInOnly) {
    handovers = measureHandovers(hubBinary, starts);
    if (handovers.empty()) return 1;
  }

  cloud.control(QStringLiteral("scenes/seed"), {{"count", kSignedInScenes}});
  if (!forgetSignIn() || !signIn(hubBinary, arrivals)) return 1;
  Figures signedInBare, signedIn;
  int rowsAsked = 0;
  g_phase = "signed-in";
  for (int i = 0; i < starts; ++i) {
    if (!measureStart(QStringLiteral(VORLANE_BARE_QUICK_BINARY), signedInBare, idleMs)) return 1;
    if (!measureSignedInStart(hubBinary, arrivals, signedIn, idleMs, rowsAsked)) return 1;
  }

  if (signedInOnly) {
    std::printf("starts: %d of each, alternating; medians\n", starts);
    std::printf("signed-in start: vorlane-hub %.0f ms [%s], bare %.0f ms [%s]\n", median(signedIn.frame) * 1000,
                qPrintable(list(signedIn.frame, 1000)), median(signedInBare.frame) * 1000,
                qPrintable(list(signedInBare.frame, 1000)));
    std::printf(
        "idle memory after %d ms: vorlane-hub signed in %.1f MB [%s], bare %.1f MB [%s], ratio %.2f (goal <= 2)\n",
        idleMs, median(signedIn.rss), qPrintable(list(signedIn.rss, 1)), median(signedInBare.rss),
        qPrintable(list(signedInBare.rss, 1)), median(signedIn.rss) / median(signedInBare.rss));
    printMemoryKinds("bare Qt Quick window", signedInBare.kinds);
    printMemoryKinds("vorlane-hub signed in", signedIn.kinds);
    std::printf("frames a second over the idle time's second half (0 at rest): vorlane-hub signed in %.1f\n",
                median(signedIn.idleFps));
    return 0;
  }

  benchmark::RegisterBenchmark("RegisterNativePlugins", BM_RegisterNativePlugins)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const double bareRss = median(bare.rss), hubRss = median(hub.rss);
  std::printf("starts: %d of each, alternating; medians\n", starts);
  std::printf("first frame: vorlane-hub %.0f ms [%s], bare Qt Quick window %.0f ms [%s], ratio %.2f (goal <= %s)\n",
              hubFrame * 1000, qPrintable(list(hub.frame, 1000)), bareFrame * 1000, qPrintable(list(bare.frame, 1000)),
              hubFrame / bareFrame, firstFrameGoal());
  std::printf(
      "idle memory after %d ms: vorlane-hub signed out %.1f MB, bare %.1f MB, ratio %.2f (goal <= 1.3x bare + 20 MB = "
      "%.1f MB)\n",
      idleMs, hubRss, bareRss, hubRss / bareRss, 1.3 * bareRss + 20);
  std::printf("handover start (--open-url to a running instance): %.0f ms wall [%s] (goal < 300 ms)\n",
              median(handovers) * 1000, qPrintable(list(handovers, 1000)));
  const double signedInBareFrame = median(signedInBare.frame), signedInFrame = median(signedIn.frame);
  const double signedInBareRss = median(signedInBare.rss), signedInRss = median(signedIn.rss);
  std::printf(
      "signed-in start (keyring restore, main window with the scenes list): vorlane-hub %.0f ms [%s], bare %.0f ms "
      "[%s], "
      "ratio %.2f (goal <= 3)\n",
      signedInFrame * 1000, qPrintable(list(signedIn.frame, 1000)), signedInBareFrame * 1000,
      qPrintable(list(signedInBare.frame, 1000)), signedInFrame / signedInBareFrame);
  std::printf(
      "idle memory after %d ms: vorlane-hub signed in, %d scenes seeded (%d rows asked for), %.1f MB, bare %.1f MB, "
      "ratio %.2f (goal <= 2)\n",
      idleMs, kSignedInScenes, rowsAsked, signedInRss, signedInBareRss, signedInRss / signedInBareRss);
  std::printf("resident memory by kind once idle (medians of each kind):\n");
  printMemoryKinds("bare Qt Quick window", bare.kinds);
  printMemoryKinds("vorlane-hub signed out", hub.kinds);
  printMemoryKinds("vorlane-hub signed in", signedIn.kinds);
  std::printf(
      "frames a second over the idle time's second half (0 at rest): vorlane-hub signed out %.1f, signed in %.1f, "
      "bare %.1f\n",
      median(hub.idleFps), median(signedIn.idleFps), median(bare.idleFps));
  return 0;
}
