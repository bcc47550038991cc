#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>

#include "tests/host/hub_environment.h"
#include "tests/support/fake_crash_reporter.h"
#include "tools/fake_cloud/fake_cloud.h"

using namespace vorlane;

namespace {

// A port no one listens on now.
quint16 freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

}  // namespace

// The program's add-on endpoint reads its first request with the HTTP reader it opens then, from
// beside the application module, and the add-on's health check gets its answer.
TEST(HostAddonEndpoint, TheProgramAnswersTheFirstAddonRequest) {
  QTemporaryDir home, runtime;
  fake_cloud::FakeCloud cloud;
  ASSERT_TRUE(home.isValid() && runtime.isValid() && cloud.start());
  const quint16 port = freePort();
  ASSERT_NE(port, 0);
  const QProcessEnvironment env = fakes::hubEnvironment(home.path(), runtime.path(), cloud.baseUrl());
  // The endpoint takes the port the settings name.
  const QDir settings(env.value("XDG_CONFIG_HOME"));
  ASSERT_TRUE(settings.mkpath("Vorlane"));
  QFile conf(settings.filePath("Vorlane/Vorlane Hub.conf"));
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.write("[General]\napp_port=" + QByteArray::number(port) + "\n");
  conf.close();

  QProcess hub;
  hub.setProcessEnvironment(env);
  hub.setProgram(QStringLiteral(VORLANE_HUB_BINARY));
  hub.start();
  ASSERT_TRUE(hub.waitForStarted(5000));
  QTcpSocket socket;
  QByteArray reply;
  const QByteArray request =
      "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\nConnection: close\r\n\r\n";
  const bool answered = fakes::processEventsUntil([&] {
    if (hub.state() != QProcess::Running) return true;
    if (socket.state() == QAbstractSocket::UnconnectedState) {
      socket.connectToHost(QHostAddress::LocalHost, port);
      if (socket.waitForConnected(100)) socket.write(request);
      return false;
    }
    reply += socket.readAll();
    return reply.contains("VORLANE_IS_ALIVE");
  });
  const QByteArray said = hub.state() == QProcess::Running ? QByteArray() : hub.readAllStandardError();
  ::kill(static_cast<pid_t>(hub.processId()), SIGTERM);
  hub.waitForFinished(15000);
  ASSERT_TRUE(answered) << reply.toStdString();
  EXPECT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.toStdString() << said.toStdString();
}
