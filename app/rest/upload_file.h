#pragma once

// Posts a local file to an upload slot of the service's file storage as a multipart form.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>

#include "app/constants/service_config.h"

class QNetworkAccessManager;

namespace vorlane {

class UploadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The service closed the connection while the file was still going out.
inline constexpr char kUploadClosedText[] =
    "Upload failed: the service closed the connection before the whole file was sent (it may not take a file "
    "this large)";

// The slot answered, but not with 204: the status and the body, for the caller's own texts.
class UploadStatusError : public UploadError {
 public:
  UploadStatusError(int statusCode, QByteArray body)
      : UploadError("Upload failed with status code: " + std::to_string(statusCode)),
        statusCode(statusCode),
        body(std::move(body)) {}
  int statusCode;
  QByteArray body;
};

// The upload was stopped through its UploadAbort.
class UploadAborted : public UploadError {
 public:
  UploadAborted() : UploadError("Upload aborted") {}
};

// Lets a caller stop an upload at any point: before the request, the upload never connects;
// during it, the request is dropped. Either way the upload raises UploadAborted.
class UploadAbort {
 public:
  void abort() {
    aborted_ = true;
    if (hook_) hook_();
  }
  bool aborted() const { return aborted_; }
  // What abort() stops; set by the upload while its request is open, emptied after.
  void setHook(std::function<void()> hook) { hook_ = std::move(hook); }

 private:
  bool aborted_ = false;
  std::function<void()> hook_;
};

struct UploadResponse {
  int statusCode = 0;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
};

struct UploadOptions {
  // A connection not open within this span fails the upload.
  std::chrono::milliseconds connectTimeout{10'000};
  // A transfer that moves no data for this span fails the upload.
  std::chrono::milliseconds transferTimeout{60'000};
  // The network access to use; a private one when null.
  QNetworkAccessManager* network = nullptr;
  // Decides which addresses the service may send us to; the default allows https only.
  ServiceConfig services{};
  // Stops the upload when aborted; none when null.
  std::shared_ptr<UploadAbort> abort{};
};

// Sends the form fields (`fieldsJson`: a JSON object; its values as text, numbers in decimal) in
// their order, then the file as the part "file", streamed from disk. Only an answer 204 succeeds;
// any other raises UploadStatusError "Upload failed with status code: <code>". Fields that are not a
// JSON object (JsonReadError) and addresses the service may not send us to (UploadError) fail
// before any connection is made; an unreadable file raises FileSystemError.
QCoro::Task<UploadResponse> uploadFile(QString url, std::string fieldsJson, QString filePath,
                                       std::function<void(double)> onProgress = {}, UploadOptions options = {});

// A form-data parameter value in double quotes, with '"', CR and LF percent-encoded.
QByteArray formDataQuoted(const QString& value);

}  // namespace vorlane
