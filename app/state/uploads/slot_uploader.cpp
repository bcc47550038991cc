/*
 * Carries one file through checksum, slot request and transfer, with a shared Lane deciding which
 * run may go on. Starting an upload or calling abort() raises the lane's turn, and a run compares
 * its own number with it after its waits, so an overtaken run ends with UploadAborted instead of a
 * result or an error of its own. Failures of the current run are turned into the slot error types,
 * except a status error, which passes through unchanged.
 */
#include "app/state/uploads/slot_uploader.h"

#include <QStringDecoder>

#include <optional>
#include <utility>
#include <vector>

#include "app/api/graphql/graphql_response.h"
#include "app/data_models/common/backend_error_message.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/platform/service_config_provider.h"
#include "app/state/repositories/repository_providers.h"
#include "app/utils/json.h"
#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"
#include "app/utils/path_helpers.h"
#include "gql/upload_slots/create_upload_slot.h"

namespace vorlane {

namespace slot_uploader {
namespace {

bool turnIsCurrent(const std::shared_ptr<SlotUploader::Lane>& lane, std::uint64_t turn) { return lane->turn == turn; }

// Called after a wait or callback, before the result is used. In catch blocks it comes first, so
// an overtaken run reports UploadAborted rather than a failure nobody waits for.
void requireSlotTurn(const std::shared_ptr<SlotUploader::Lane>& lane, std::uint64_t turn) {
  if (!turnIsCurrent(lane, turn)) throw UploadAborted();
}

// Gives "graphqlErrors: []" when the answer has no error list.
std::string graphqlErrorsText(const api::GraphqlResponse& response) {
  std::string text = "graphqlErrors: [";
  if (response.graphqlErrors) {
    for (std::size_t i = 0; i < response.graphqlErrors->size(); ++i) {
      if (i) text += ", ";
      text += (*response.graphqlErrors)[i].message;
    }
  }
  return text + "]";
}

// The upload itself; the lane tells it whether it still has the uploader's turn.
QCoro::Task<UploadSlot> runSlotUpload(state::Container* container, std::string logName,
                                      std::shared_ptr<SlotUploader::Lane> lane, std::uint64_t turn,
                                      std::shared_ptr<UploadAbort> stop, SlotUploadRequest request) {
  Logger& log = Logger::get(logName);
  QString checksum;
  try {
    QString file = request.path;
    checksum = co_await getBase64Checksum(std::move(file));
  } catch (const FileSystemError& e) {
    requireSlotTurn(lane, turn);
    throw SlotTransferError(e.what());
  }
  requireSlotTurn(lane, turn);

  // Read at the moment of the request: the sign-in may have changed the client meanwhile.
  const std::shared_ptr<api::UploadSlotRepository> repository = container->read(uploadSlotRepositoryProvider);
  const ServiceConfig services = container->read(serviceConfigProvider);
  gql::GCreateUploadSlotVarsBuilder vars;
  vars.upload_slot_in().set_checksum(checksum.toStdString()).set_file_class(request.fileClass);
  // Named locals throughout: g++ 12 destroys temporaries of a co_await expression twice.
  api::ResponseStreamPtr answers = repository->createUploadSlot(vars);
  std::shared_ptr<Delay> delay = container->read(delayProvider);
  std::optional<api::GraphqlResponse> response;
  try {
    response = co_await api::firstAnswer(std::move(answers), std::move(delay));
  } catch (const api::AnswerTimeoutError& e) {
    requireSlotTurn(lane, turn);
    log.severe("no upload slot answer within 10 s");
    throw SlotRequestError(e.what());
  }
  requireSlotTurn(lane, turn);

  // Stays null without an answer, so the test below covers three failures: no answer, an answer
  // with errors, and one without data. Only an answer can supply the backend's message; otherwise
  // the request's own text is used.
  const auto data = response ? response->dataAs<gql::GCreateUploadSlotData>() : nullptr;
  if (!response || response->hasErrors() || !data) {
    logGraphqlFailure(log, response);
    const std::string text =
        response ? getErrorMessage(*response, request.slotErrorText) : std::string(request.slotErrorText);
    throw SlotRequestError(text);
  }
  const auto& created = data->createUploadSlot();
  UploadSlot slot{created.uid(), created.upload_params().url(), created.upload_params().fields_()};
  log.info("uploading slot " + slot.uid + " created");
  if (request.reports.onSlot) request.reports.onSlot(slot);
  // onSlot is the caller's code and may itself abort or start another upload, so the turn is
  // tested again before any transfer begins.
  requireSlotTurn(lane, turn);

  UploadOptions options;
  options.services = services;
  // The stop signal acts on the transfer only; an abort during the checksum or the slot request
  // takes effect at the next turn test.
  options.abort = stop;
  // Holds the lane by shared pointer, so a late progress call can still compare turns after the
  // uploader is gone, and is then dropped.
  std::function<void(double)> progress = [lane, turn, onProgress = request.reports.onProgress](double fraction) {
    if (onProgress && turnIsCurrent(lane, turn)) onProgress(fraction);
  };
  QString url = QString::fromStdString(slot.url);
  std::string fields = slot.fieldsJson;
  QString path = request.path;
  try {
    co_await uploadFile(std::move(url), std::move(fields), std::move(path), std::move(progress), std::move(options));
  } catch (const UploadAborted&) {
    throw;
  } catch (const UploadStatusError&) {
    requireSlotTurn(lane, turn);
    throw;
  } catch (const UploadError& e) {
    requireSlotTurn(lane, turn);
    throw SlotTransferError(e.what());
  } catch (const FileSystemError& e) {
    requireSlotTurn(lane, turn);
    throw SlotTransferError(e.what());
  } catch (const JsonReadError& e) {
    requireSlotTurn(lane, turn);
    throw SlotTransferError(std::string("Invalid upload slot fields: ") + e.what());
  }
  // An abort that comes as the transfer finishes still wins: the slot is not returned.
  requireSlotTurn(lane, turn);
  UploadSlot out = slot;
  co_return out;
}

}  // namespace
}  // namespace slot_uploader

SlotUploader::SlotUploader(state::Container& container, std::string logName)
    : container_(container), logName_(std::move(logName)) {}

// The run under way shares the lane, so it can see the raised turn after the uploader is
// destroyed.
SlotUploader::~SlotUploader() { abort(); }

// The turn goes up before the stop signal fires, so whatever the signal sets off already finds its
// run out of date. The pointer is cleared first too, so a nested call has nothing to stop twice.
void SlotUploader::abort() {
  ++lane_->turn;
  if (std::shared_ptr<UploadAbort> stop = std::exchange(lane_->stop, nullptr)) stop->abort();
}

// Not a coroutine: the older upload is stopped during the call itself. The first upload runs as
// turn 1; a second call raises the turn to 2, and the first run's next test, 2 against 1, throws
// UploadAborted.
QCoro::Task<UploadSlot> SlotUploader::upload(SlotUploadRequest request) {
  abort();
  auto stop = std::make_shared<UploadAbort>();
  lane_->stop = stop;
  return slot_uploader::runSlotUpload(&container_, logName_, lane_, lane_->turn, std::move(stop), std::move(request));
}

void logGraphqlFailure(Logger& log, const std::optional<api::GraphqlResponse>& response) {
  if (!response) {
    log.severe("no answer");
    return;
  }
  log.severe(redactForLog(slot_uploader::graphqlErrorsText(*response)));
  log.severe(redactForLog("linkException: " + response->linkException.value_or("null")));
}

std::string readResponseAsString(const QByteArray& body) {
  // Stateless makes a sequence cut off at the end of the body an error instead of input kept for a
  // next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  // The decoder works only when its result is converted to QString, so hasError() has to be asked
  // after this line.
  const QString text = decoder(body);
  if (decoder.hasError()) throw std::runtime_error("Response body is not valid UTF-8");
  return text.toStdString();
}

}  // namespace vorlane
