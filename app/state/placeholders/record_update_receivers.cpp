#include "app/state/placeholders/record_update_receivers.h"

namespace vorlane {

namespace {

template <class H>
typename state::NotifierFamily<H, std::int64_t>::Member::Make recordReceiverMaker(const char* name) {
  return [name](const std::int64_t& id) { return std::make_unique<H>(id, name); };
}

}  // namespace

void RecordedUpdateJournal::note(RecordedUpdate update) {
  latest_.push_back(std::move(update));
  if (latest_.size() > kKept) latest_.pop_front();
  setState(state() + 1);
}

void RecordingHolder::keep(const char* operation) {
  ref().notifier(recordedUpdateJournalProvider).note(RecordedUpdate{name_, key_, operation});
  setState(state() + 1);
}

const state::NotifierFamily<RenderUpdateReceiver, std::int64_t> renderUpdateReceiverProvider(
    "renderUpdateReceiverProvider", state::Lifetime::AutoDispose,
    recordReceiverMaker<RenderUpdateReceiver>("renderUpdateReceiverProvider"));

}  // namespace vorlane
