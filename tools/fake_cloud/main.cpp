/*
 * Runs the fake cloud as a command-line program: it turns the options into a FakeCloudOptions,
 * starts the server and stays in the Qt event loop until told to quit. Options are checked before
 * the server object exists, so a bad value ends the run with nothing started. Exit code 2 stands
 * for a bad option value, 1 for a state file that cannot be removed or a server that does not
 * start. Standard output carries the address, while messages and the request log go to standard
 * error.
 */
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>

#include "tools/common/quit_on_signals.h"
#include "tools/fake_cloud/fake_cloud.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("vorlane-fake-cloud"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Local stand-in for the Vorlane cloud service, on 127.0.0.1."));
  parser.addHelpOption();
  const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free one."),
                                QStringLiteral("port"), QStringLiteral("0"));
  const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Folder of the seed files."),
                                QStringLiteral("dir"));
  const QCommandLineOption approve(
      QStringLiteral("approve-logins-after"),
      QStringLiteral("Approve a login token this many seconds after the application waits for it."),
      QStringLiteral("seconds"));
  const QCommandLineOption heartbeat(QStringLiteral("heartbeat-interval"),
                                     QStringLiteral("Milliseconds between event-stream heartbeats (0: none)."),
                                     QStringLiteral("ms"), QStringLiteral("15000"));
  const QCommandLineOption renderStages(
      QStringLiteral("render-stage-seconds"),
      QStringLiteral("Move a created render one stage on this many seconds (default: only through the control call)."),
      QStringLiteral("seconds"));
  const QCommandLineOption buildStages(
      QStringLiteral("build-stage-seconds"),
      QStringLiteral(
          "Move a version being built one stage on this many seconds (default: only through the control call)."),
      QStringLiteral("seconds"));
  const QCommandLineOption stateFile(
      QStringLiteral("state-file"),
      QStringLiteral("Keep what a run changes in this file and go on from it at the next start."),
      QStringLiteral("file"));
  const QCommandLineOption fresh(QStringLiteral("fresh"),
                                 QStringLiteral("Start from the seeds: the state file's content is dropped."));
  const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Do not log requests on standard error."));
  parser.addOptions({port, data, approve, heartbeat, renderStages, buildStages, stateFile, fresh, quiet});
  // Handles --help and unknown options by itself and ends the process there, so the code below
  // sees parsed options.
  parser.process(app);

  vorlane::fake_cloud::FakeCloudOptions options;
  bool ok = false;
  const uint portValue = parser.value(port).toUInt(&ok);
  // Checked before the cast to 16 bits, which would silently turn 70000 into port 4464. Negative
  // numbers and other text already fail in toUInt.
  if (!ok || portValue > 65535) {
    std::fprintf(stderr, "vorlane-fake-cloud: --port needs a number from 0 to 65535\n");
    return 2;
  }
  options.port = static_cast<quint16>(portValue);
  options.dataDir = parser.value(data);
  // The seeded renders' media are made by ffmpeg; without it the rest still serves.
  options.seedRenders = !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
  if (!options.seedRenders) std::fprintf(stderr, "vorlane-fake-cloud: ffmpeg not found, no renders seeded\n");
  options.heartbeatIntervalMs = parser.value(heartbeat).toInt(&ok);
  if (!ok || options.heartbeatIntervalMs < 0) {
    std::fprintf(stderr, "vorlane-fake-cloud: --heartbeat-interval needs a number of milliseconds\n");
    return 2;
  }
  // Optional times in seconds, kept as milliseconds; false when the text is no such time.
  const auto seconds = [&parser](const QCommandLineOption& option, int* ms) {
    // An option that was not given leaves *ms alone, so the default in FakeCloudOptions stands.
    if (!parser.isSet(option)) return true;
    bool valid = false;
    const double value = parser.value(option).toDouble(&valid);
    if (!valid || value < 0) {
      std::fprintf(stderr, "vorlane-fake-cloud: --%s needs a number of seconds\n", qPrintable(option.names().first()));
      return false;
    }
    *ms = static_cast<int>(value * 1000);
    return true;
  };
  // Fractions are kept down to the millisecond, so 1.5 becomes 1500. Evaluation stops at the first
  // bad option, and that one is reported.
  if (!seconds(approve, &options.approveLoginsAfterMs) || !seconds(renderStages, &options.renderStageIntervalMs) ||
      !seconds(buildStages, &options.buildStageIntervalMs)) {
    return 2;
  }

  options.stateFile = parser.value(stateFile);
  // Removed before the FakeCloud is created, so it cannot pick up the old content. A file that
  // does not exist is fine, but one that cannot be removed ends the run instead of going on from
  // old state.
  if (parser.isSet(fresh) && !options.stateFile.isEmpty() && QFile::exists(options.stateFile) &&
      !QFile::remove(options.stateFile)) {
    std::fprintf(stderr, "vorlane-fake-cloud: cannot remove %s\n", qPrintable(options.stateFile));
    return 1;
  }

  vorlane::quitOnSignals(app);
  vorlane::fake_cloud::FakeCloud cloud(options);
  // Connected before start(), so the log includes the very first request.
  if (!parser.isSet(quiet)) {
    // Paths only: queries can carry tokens and signatures.
    QObject::connect(&cloud, &vorlane::fake_cloud::FakeCloud::requestReceived,
                     [](const QString& method, const QString& path) {
                       std::fprintf(stderr, "fake-cloud: %s %s\n", qPrintable(method), qPrintable(path));
                     });
  }
  QString error;
  if (!cloud.start(&error)) {
    std::fprintf(stderr, "vorlane-fake-cloud: %s\n", qPrintable(error));
    return 1;
  }
  // The first line of output is the address; scripts read it to find the chosen port.
  std::printf("%s\n", qPrintable(cloud.baseUrl().toString()));
  // Output to a pipe is normally buffered in blocks; without the flush a script waiting for the
  // address would see nothing while the server runs.
  std::fflush(stdout);
  return QCoreApplication::exec();
}
