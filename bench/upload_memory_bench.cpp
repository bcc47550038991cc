// A 1 GB upload to a loopback sink: the file streams from disk, so peak memory stays flat.
// VORLANE_UPLOAD_BENCH_MB sets the file size (default 1024). The file is sparse, so no 1 GB of
// disk is needed.

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QCoro/QCoroTask>

#include "app/rest/upload_file.h"
#include "tests/support/service_config_fixture.h"

namespace {

// Measures how far one upload raises the peak resident memory of this process. The benchmark
// creates the file, starts the sink on the loopback interface and reads the peak, then waits for
// the upload coroutine and reads the peak again. Sink and uploader share one process and one event
// loop, so a sink that kept the body would add to the figure being measured.
double peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Reads a request, throws its body away and answers 204.
class DiscardingSink : public QObject {
 public:
  DiscardingSink() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
  }
  quint16 port() const { return server_.serverPort(); }
  qint64 received() const { return received_; }

 private:
  void serve(QTcpSocket* socket) {
    auto head = std::make_shared<QByteArray>();
    // Negative while the head is still arriving, then the body bytes still due, and -2 once the
    // answer is sent. It is shared with the handler, so each connection keeps its own count
    // between signals.
    auto remaining = std::make_shared<qint64>(-1);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, remaining] {
      while (socket->bytesAvailable() > 0) {
        if (*remaining < 0) {
          head->append(socket->read(4096));
          const qsizetype end = head->indexOf("\r\n\r\n");
          if (end < 0) continue;
          const QByteArray lower = head->left(end).toLower();
          const qsizetype at = lower.indexOf("content-length:");
          // 15 is the length of "content-length:", so the slice runs from after the colon to the
          // end of that header line.
          const qint64 length = lower.mid(at + 15, lower.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
          *remaining = length - (head->size() - end - 4);
          // A read may carry the first body bytes behind the head. With 4096 bytes read, the blank
          // line found at 200 and a length of 10000, 3892 body bytes are already here and 6108
          // remain.
          received_ += head->size() - end - 4;
        } else {
          const qint64 n = socket->skip(std::min<qint64>(socket->bytesAvailable(), 1 << 20));
          *remaining -= n;
          received_ += n;
        }
        // Tested after both branches, so a body that came whole with the head is answered too.
        if (*remaining == 0) {
          socket->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
          socket->disconnectFromHost();
          *remaining = -2;
        }
      }
    });
  }

  QTcpServer server_;
  qint64 received_ = 0;
};

// The references must outlive the coroutine; the caller ensures this by blocking in waitFor.
// Exceptions become text here, so a failed upload is reported as a benchmark error.
QCoro::Task<> uploadAndRecord(QString url, QString path, bool& ok, std::string& error) {
  try {
    vorlane::UploadOptions options;
    options.services = vorlane::fakes::servicesAt(QUrl("http://127.0.0.1:9"));
    co_await vorlane::uploadFile(url, R"({"key":"bench","n":1})", path, {}, options);
    ok = true;
  } catch (const std::exception& e) {
    error = e.what();
  }
}

void BM_UploadFlatMemory(benchmark::State& state) {
  const qint64 megabytes = qEnvironmentVariableIsSet("VORLANE_UPLOAD_BENCH_MB")
                               ? qEnvironmentVariableIntValue("VORLANE_UPLOAD_BENCH_MB")
                               : 1024;
  QTemporaryDir dir;
  const QString path = dir.filePath("big.bin");
  {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.resize(megabytes << 20);
  }
  DiscardingSink sink;
  const QString url = QStringLiteral("http://127.0.0.1:%1/upload").arg(sink.port());
  // Taken after the file and the sink exist, so their setup is not counted as growth.
  const double before = peakRssMb();
  for (auto _ : state) {
    bool ok = false;
    std::string error;
    QCoro::waitFor(uploadAndRecord(url, path, ok, error));
    if (!ok) state.SkipWithError(error.c_str());
  }
  const double after = peakRssMb();
  state.counters["file_MB"] = static_cast<double>(megabytes);
  state.counters["peak_rss_before_MB"] = before;
  state.counters["peak_rss_after_MB"] = after;
  state.counters["peak_rss_growth_MB"] = after - before;
  state.SetBytesProcessed(sink.received());
  std::printf("upload of %lld MB: peak RSS %.1f MB before, %.1f MB after (growth %.1f MB)\n",
              static_cast<long long>(megabytes), before, after, after - before);
}
// One iteration, because the peak never falls: a second upload could not show its own growth. Wall
// time is used since an upload also waits on I/O.
BENCHMARK(BM_UploadFlatMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
