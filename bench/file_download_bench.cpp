// A 1 GB download from a loopback source into a file: the body goes to disk as it arrives, so peak
// memory stays flat. VORLANE_DOWNLOAD_BENCH_MB sets the size (default 1024).

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include "app/platform/file_downloader.h"

namespace {

// Measures how far the process's peak memory climbs while a large HTTP body is downloaded into a
// temporary file. A small loopback server generates the body from one repeated chunk, and the
// benchmark points the downloader at its port. The server runs on the calling thread's event loop,
// so the benchmark must keep that loop turning until a callback reports success or failure. Peak
// memory is read before and after, and the difference is the figure to watch.
double downloadBenchPeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux ru_maxrss is a high-water mark in KiB, so this gives MiB, and a later reading is
  // never lower.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Answers every GET with `bytes` bytes, written as the socket drains, never held whole.
class GeneratingSource : public QObject {
 public:
  explicit GeneratingSource(qint64 bytes) : bytes_(bytes) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
  }
  quint16 port() const { return server_.serverPort(); }

 private:
  void serve(QTcpSocket* socket) {
    // -1 means no request yet, a positive count is the body still to queue, 0 means all queued and
    // -2 means closing. It is shared because each connected lambda holds its own copy of the
    // captures.
    auto left = std::make_shared<qint64>(-1);
    const QByteArray chunk(1 << 20, 'v');
    auto pump = [socket, left, chunk] {
      // The limit is checked before each write, so the buffer can pass 4 MiB by up to one 1 MiB
      // chunk; bytesWritten resumes the loop as it drains.
      while (*left > 0 && socket->bytesToWrite() < (4 << 20)) {
        const qint64 n = std::min<qint64>(*left, chunk.size());
        socket->write(chunk.constData(), n);
        *left -= n;
      }
      // disconnectFromHost() lets queued bytes go out before closing, and -2 keeps later
      // bytesWritten signals from calling it again.
      if (*left == 0) {
        socket->disconnectFromHost();
        *left = -2;
      }
    };
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, left, pump] {
      socket->readAll();
      if (*left != -1) return;
      socket->write(
          "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\nContent-Length: " +
          QByteArray::number(bytes_) + "\r\n\r\n");
      *left = bytes_;
      pump();
    });
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }

  QTcpServer server_;
  qint64 bytes_;
};

void BM_DownloadFlatMemory(benchmark::State& state) {
  const qint64 megabytes = qEnvironmentVariableIsSet("VORLANE_DOWNLOAD_BENCH_MB")
                               ? qEnvironmentVariableIntValue("VORLANE_DOWNLOAD_BENCH_MB")
                               : 1024;
  QTemporaryDir dir;
  const QString path = dir.filePath("download.bin");
  GeneratingSource source(megabytes << 20);
  vorlane::QtFileDownloader downloader;
  const double before = downloadBenchPeakRssMb();
  for (auto _ : state) {
    bool done = false;
    std::string error;
    vorlane::FileDownloadTask task;
    task.url = QUrl(QStringLiteral("http://127.0.0.1:%1/file").arg(source.port()));
    task.destination = path;
    task.onDone = [&] { done = true; };
    task.onFailed = [&](vorlane::FileDownloadFailure f) {
      error = f.message();
      done = true;
    };
    const std::shared_ptr<vorlane::FileDownloadHandle> handle = downloader.start(task);
    try {
      QCoro::waitFor(handle->begun());
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!error.empty()) state.SkipWithError(error.c_str());
  }
  const double after = downloadBenchPeakRssMb();
  state.counters["file_MB"] = static_cast<double>(megabytes);
  state.counters["peak_rss_growth_MB"] = after - before;
  state.SetBytesProcessed(QFileInfo(path).size() * state.iterations());
  std::printf("download of %lld MB: written %lld bytes, peak RSS %.1f MB before, %.1f MB after (growth %.1f MB)\n",
              static_cast<long long>(megabytes), static_cast<long long>(QFileInfo(path).size()), before, after,
              after - before);
}
// Without UseRealTime the byte rate would be based on CPU time, which leaves out waiting for the
// socket and the disk.
BENCHMARK(BM_DownloadFlatMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
