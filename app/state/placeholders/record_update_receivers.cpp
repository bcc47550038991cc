#include "app/state/placeholders/record_update_receivers.h"

namespace vorlane {

namespace {

state::NotifierFamily<RecordUpdateReceiver, std::int64_t>::Member::Make recordReceiverMaker(std::string family) {
  return [family](const std::int64_t& id) { return std::make_unique<RecordUpdateReceiver>(family, id); };
}

}  // namespace

void RecordedUpdateJournal::note(RecordedUpdate update) {
  RecordedUpdates next = state();
  next.push_back(std::move(update));
  setState(std::move(next));
}

void RecordUpdateReceiver::keep(const char* operation, Json payload) {
  RecordedUpdate update{family_, id_, operation, std::move(payload)};
  ref().notifier(recordedUpdateJournalProvider).note(update);
  RecordedUpdates next = state();
  next.push_back(std::move(update));
  setState(std::move(next));
}

void RecordUpdateReceiver::fullUpdate(Json record) { keep("fullUpdate", std::move(record)); }
void RecordUpdateReceiver::deltaUpdate(Json payload) { keep("deltaUpdate", std::move(payload)); }

void ProcessingJobsUpdateReceiver::updateFromSSE(Json payload) {
  RecordedUpdate update{"processingJobsUpdateReceiverProvider", 0, "updateFromSSE", std::move(payload)};
  ref().notifier(recordedUpdateJournalProvider).note(update);
  RecordedUpdates next = state();
  next.push_back(std::move(update));
  setState(std::move(next));
}

const state::NotifierFamily<RecordUpdateReceiver, std::int64_t> composableUpdateReceiverProvider(
    "composableUpdateReceiverProvider", state::Lifetime::AutoDispose, recordReceiverMaker("composableUpdateReceiverProvider"));
const state::NotifierFamily<RecordUpdateReceiver, std::int64_t> composableVersionUpdateReceiverProvider(
    "composableVersionUpdateReceiverProvider", state::Lifetime::AutoDispose,
    recordReceiverMaker("composableVersionUpdateReceiverProvider"));
const state::NotifierFamily<RecordUpdateReceiver, std::int64_t> takeUpdateReceiverProvider(
    "takeUpdateReceiverProvider", state::Lifetime::AutoDispose, recordReceiverMaker("takeUpdateReceiverProvider"));
const state::NotifierFamily<RecordUpdateReceiver, std::int64_t> renderUpdateReceiverProvider(
    "renderUpdateReceiverProvider", state::Lifetime::AutoDispose, recordReceiverMaker("renderUpdateReceiverProvider"));

}  // namespace vorlane
