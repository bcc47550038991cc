/*
 * Runs uploadFile against a small HTTP server on loopback. The route's handler stores the
 * request's headers and body in the fixture and answers with status_, so a test sets status_
 * first, runs the upload to its end and then reads what was stored. The multipart body is taken
 * apart again by parseMultipart, and failure() turns an expected exception into its text. Tests of
 * refused input check that requests_ stays 0, while the stall test brings its own TCP server that
 * never answers.
 */
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/rest/upload_file.h"
#include "app/utils/json.h"
#include "app/utils/path_helpers.h"
#include "tests/support/run_task.h"
#include "tests/support/service_config_fixture.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

struct Part {
  QByteArray disposition;
  QByteArray contentType;
  QByteArray body;
};

// The parts of a multipart/form-data body.
std::vector<Part> parseMultipart(const QByteArray& contentType, const QByteArray& body) {
  // The 9 is the length of "boundary=". The value may be quoted, and the quotes are not part of
  // the boundary.
  QByteArray boundary = contentType.mid(contentType.indexOf("boundary=") + 9);
  if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);
  std::vector<Part> parts;
  const QByteArray delimiter = "--" + boundary;
  qsizetype at = body.indexOf(delimiter);
  while (at >= 0) {
    const qsizetype start = at + delimiter.size();
    // Two dashes right after a delimiter mark the closing one, so no part follows.
    if (body.mid(start, 2) == "--") break;
    const qsizetype next = body.indexOf("\r\n" + delimiter, start);
    // Skips the CRLF that ends the delimiter line. The CRLF before the next delimiter belongs to
    // that delimiter, so it is left out of the part's body.
    const QByteArray raw = body.mid(start + 2, next - start - 2);
    // Splits at the first blank line only, so a blank line inside the content stays in the body.
    const qsizetype split = raw.indexOf("\r\n\r\n");
    Part part;
    for (const QByteArray& line : raw.left(split).split('\n')) {
      const QByteArray l = line.trimmed();
      // Lower case is used for matching alone; the value is cut from the original line. The
      // offsets 20 and 13 are the lengths of the two header names with their colons.
      if (l.toLower().startsWith("content-disposition:")) part.disposition = l.mid(20).trimmed();
      if (l.toLower().startsWith("content-type:")) part.contentType = l.mid(13).trimmed();
    }
    part.body = raw.mid(split + 4);
    parts.push_back(part);
    // Steps over the CRLF so that at points to the delimiter's dashes again, or ends the loop when
    // there is no further delimiter.
    at = next < 0 ? -1 : next + 2;
  }
  return parts;
}

class UploadFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.route("/upload", [this](const QHttpServerRequest& request) {
      ++requests_;
      contentType_ = request.value("content-type");
      contentLength_ = request.value("content-length");
      body_ = request.body();
      return QHttpServerResponse(static_cast<QHttpServerResponder::StatusCode>(status_));
    });
    // With no port given the system picks a free one; 0 means that listening failed.
    port_ = server_.listen(QHostAddress::LocalHost);
    ASSERT_NE(port_, 0);
  }

  // An upload as the services on loopback may make it.
  QCoro::Task<UploadResponse> upload(QString to, std::string fields, QString path,
                                     std::function<void(double)> onProgress = {}, UploadOptions options = {}) {
    // Overwrites the services in the caller's options, so a test that needs other services must
    // call uploadFile directly.
    options.services = loopback_;
    return uploadFile(std::move(to), std::move(fields), std::move(path), std::move(onProgress), options);
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/upload").arg(port_); }
  QString writeFile(const QString& name, const QByteArray& content) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    // The file is closed, and its data flushed, when f goes out of scope, so the caller can upload
    // it at once.
    return path;
  }
  template <typename E>
  std::string failure(QCoro::Task<UploadResponse> task) {
    try {
      fakes::runTask(std::move(task));
    } catch (const E& e) {
      // Exceptions other than E are not caught and fail the test. "no failure" stands for an
      // upload that succeeded.
      return e.what();
    }
    return "no failure";
  }

  // Uses another port than the test server, so the uploads here also show that a loopback address
  // need not match the services' port.
  const ServiceConfig loopback_ = fakes::servicesAt(QUrl("http://127.0.0.1:9"));
  QTemporaryDir dir_;
  QHttpServer server_;
  quint16 port_ = 0;
  int status_ = 204;
  int requests_ = 0;
  QByteArray contentType_, contentLength_, body_;
};

}  // namespace

TEST_F(UploadFileTest, SendsFieldsInOrderThenTheFile) {
  QByteArray content(300'000, '\0');
  // Steps of 7 run through all 256 byte values, including zero, CR and LF, but never put CR and LF
  // side by side, so the content can't be mistaken for a delimiter.
  for (qsizetype i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  const QString path = writeFile("delta.tar_delta", content);
  std::vector<double> progress;
  const auto response = fakes::runTask(
      upload(url(), R"({"key":"uploads/a b","policy":"cG9s","x-amz-date":"20240501T000000Z","n":42,"r":1.5,"t":true})",
             path, [&](double p) { progress.push_back(p); }));
  EXPECT_EQ(response.statusCode, 204);
  EXPECT_EQ(requests_, 1);
  EXPECT_TRUE(contentType_.startsWith("multipart/form-data; boundary=")) << contentType_.toStdString();
  EXPECT_EQ(contentLength_.toLongLong(), body_.size());

  const auto parts = parseMultipart(contentType_, body_);
  // Six fields and the file, which has to come last.
  ASSERT_EQ(parts.size(), 7u);
  const std::pair<const char*, const char*> fields[] = {
      {"key", "uploads/a b"}, {"policy", "cG9s"}, {"x-amz-date", "20240501T000000Z"}, {"n", "42"},
      {"r", "1.5"},           {"t", "true"}};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(parts[i].disposition, QByteArray("form-data; name=\"") + fields[i].first + "\"");
    EXPECT_EQ(parts[i].body, fields[i].second);
  }
  EXPECT_EQ(parts[6].disposition, "form-data; name=\"file\"; filename=\"delta.tar_delta\"");
  EXPECT_EQ(parts[6].contentType, "application/octet-stream");
  EXPECT_EQ(parts[6].body, content);

  ASSERT_FALSE(progress.empty());
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  // Progress may repeat a value but must not go back.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(UploadFileTest, OnlyNoContentSucceeds) {
  const QString path = writeFile("f.bin", "abc");
  // Even 200 and 201 are failures, and 302 is reported under its own code.
  for (const int status : {200, 201, 302, 403, 500}) {
    status_ = status;
    EXPECT_EQ(failure<UploadError>(upload(url(), "{}", path)),
              "Upload failed with status code: " + std::to_string(status));
  }
  status_ = 204;
  EXPECT_EQ(fakes::runTask(upload(url(), "{}", path)).statusCode, 204);
}

TEST_F(UploadFileTest, QuotesTheFileNameAsMultipartRequires) {
  const QString path = writeFile("we\"ird\r\nname.bin", "abc");
  fakes::runTask(upload(url(), "{}", path));
  const auto parts = parseMultipart(contentType_, body_);
  ASSERT_EQ(parts.size(), 1u);
  // The quote becomes %22, CR %0D and LF %0A. Left raw, they would end the file name or the header
  // line early.
  EXPECT_EQ(parts[0].disposition, "form-data; name=\"file\"; filename=\"we%22ird%0D%0Aname.bin\"");
  EXPECT_EQ(parts[0].body, "abc");
}

TEST_F(UploadFileTest, BadFieldsFailBeforeConnecting) {
  const QString path = writeFile("f.bin", "abc");
  // The first three are valid JSON but not objects; the last two are not JSON at all.
  for (const char* bad : {"[]", "\"fields\"", "12", "not json", ""}) {
    EXPECT_NE(failure<JsonReadError>(upload(url(), bad, path)), "no failure") << bad;
  }
  EXPECT_NE(failure<FileSystemError>(upload(url(), "{}", dir_.filePath("missing.bin"))), "no failure");
  EXPECT_EQ(requests_, 0);
}

TEST_F(UploadFileTest, RefusesAddressesOutsideTheService) {
  const QString path = writeFile("f.bin", "abc");
  for (const QString bad :
       {"http://example.com/upload?X-Amz-Signature=s", "ftp://127.0.0.1/x", "file:///etc/passwd", "not a url"}) {
    const std::string message = failure<UploadError>(upload(bad, "{}", path));
    // rfind from position 0 finds only a match at the very start, so this is a prefix check.
    EXPECT_EQ(message.rfind("Upload address not allowed: ", 0), 0u) << message;
    // The query of a refused address may hold a signature, which must not get into the error text.
    EXPECT_EQ(message.find("X-Amz-Signature"), std::string::npos);
  }
  // Plain http on loopback is only for services that are themselves on loopback.
  for (const ServiceConfig& services : {ServiceConfig{}, fakes::servicesAt(QUrl("https://rest.example.com"))}) {
    EXPECT_EQ(failure<UploadError>(uploadFile(url(), "{}", path, {}, {.services = services}))
                  .rfind("Upload address not allowed", 0),
              0u);
  }
  EXPECT_EQ(requests_, 0);
}

TEST_F(UploadFileTest, AStalledTransferTimesOut) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  std::vector<QTcpSocket*> held;
  // Connections are accepted and kept, but nothing is read or answered, so the transfer stalls
  // after connecting.
  QObject::connect(&silent, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = silent.nextPendingConnection()) held.push_back(s);
  });
  const QString path = writeFile("f.bin", "abc");
  const QString stalled = QStringLiteral("http://127.0.0.1:%1/upload").arg(silent.serverPort());
  const std::string message =
      failure<UploadError>(upload(stalled, "{}", path, {}, {.connectTimeout = 10s, .transferTimeout = 300ms}));
  EXPECT_EQ(message, "Upload stalled: no data moved for 300 ms");
  EXPECT_FALSE(held.empty());
}
