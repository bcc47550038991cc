/*
 * Notes each update in the shared journal and counts it in the receiver's own state.
 */
#include "app/state/placeholders/record_update_receivers.h"

namespace vorlane {

void RecordedUpdateJournal::note(RecordedUpdate update) {
  latest_.push_back(std::move(update));
  // The 1001st note drops the first, while the count goes on.
  if (latest_.size() > kKept) latest_.pop_front();
  setState(state() + 1);
}

void RecordingHolder::keep(const char* operation) {
  ref().notifier(recordedUpdateJournalProvider).note(RecordedUpdate{name_, key_, operation});
  setState(state() + 1);
}

}  // namespace vorlane
