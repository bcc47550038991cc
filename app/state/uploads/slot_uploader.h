#pragma once

// One file into an upload slot of the service: its checksum, a slot of the given file class, then
// the multipart transfer into the slot. One uploader runs one upload at a time: a newer upload,
// abort() or the uploader's end stops the older one and drops its reports.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>

#include "app/api/graphql/first_answer.h"
#include "app/api/graphql/graphql_response.h"
#include "app/rest/upload_file.h"
#include "app/state/container.h"
#include "gql/schema/file_class.h"

namespace vorlane {

class Logger;

inline constexpr char kSlotRequestUnknownError[] = "An unknown error occured when creating upload slot.";

struct UploadSlot {
  std::string uid;
  std::string url;
  std::string fieldsJson;  // the slot's form fields, a JSON object as text
};

// The slot request failed; the text is the user text of the answer.
class SlotRequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The upload ended without an answer of the slot: the file could not be read, the connection was
// refused, dropped or timed out.
class SlotTransferError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A slot answer other than 204 raises UploadStatusError (status and body); a stopped upload
// raises UploadAborted (app/rest/upload_file.h).

struct SlotUploadReports {
  // The slot was created; the transfer starts next.
  std::function<void(const UploadSlot&)> onSlot;
  // The fraction of the request body sent, fields and boundaries included.
  std::function<void(double)> onProgress;
};

struct SlotUploadRequest {
  QString path;
  gql::GFileClass fileClass;
  // The user text of a failed slot request the backend's error does not explain.
  std::string slotErrorText = kSlotRequestUnknownError;
  SlotUploadReports reports{};
};

class SlotUploader {
 public:
  // `logName`: the logger of the holder the uploader serves.
  SlotUploader(state::Container& container, std::string logName);
  ~SlotUploader();
  SlotUploader(const SlotUploader&) = delete;
  SlotUploader& operator=(const SlotUploader&) = delete;

  // Stops the upload under way, if any, then uploads `request.path`. Returns the slot the file is
  // in. Raises SlotRequestError, UploadStatusError, SlotTransferError, or UploadAborted once a
  // later upload or abort() took over (no report of it reaches the caller after that).
  QCoro::Task<UploadSlot> upload(SlotUploadRequest request);
  // Stops the upload under way; its reports are dropped.
  void abort();

  struct Lane {
    std::uint64_t turn = 0;
    std::shared_ptr<UploadAbort> stop;
  };

 private:
  state::Container& container_;
  std::string logName_;
  std::shared_ptr<Lane> lane_ = std::make_shared<Lane>();
};

// Logs at SEVERE a failed answer's GraphQL errors, then its transport error.
void logGraphqlFailure(Logger& log, const std::optional<api::GraphqlResponse>& response);

// An answer's body as UTF-8 text; malformed bytes raise std::runtime_error.
std::string readResponseAsString(const QByteArray& body);

}  // namespace vorlane
