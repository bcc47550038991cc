#pragma once

// Stand-ins for the holders of scenes, versions, takes, renders and processing jobs, which the
// event stream hands updates to until those holders land. Each has the operations of the holder
// it stands for and keeps, in order, what it was handed; every hand-over is also noted in one
// journal of the run.

#include <cstdint>
#include <string>
#include <vector>

#include "app/data_models/sse/record_updates.h"
#include "app/state/container.h"
#include "app/utils/json.h"

namespace vorlane {

struct RecordedUpdate {
  std::string receiver;   // the handle's name
  std::int64_t key = 0;   // the holder's id; 0 for the processing jobs
  std::string operation;  // "fullUpdate", "deltaUpdate" or "updateFromSSE"
  Json payload;           // what it was handed, as JSON
  bool operator==(const RecordedUpdate&) const = default;
};
using RecordedUpdates = std::vector<RecordedUpdate>;

class RecordedUpdateJournal final : public state::StateHolder<RecordedUpdates> {
 public:
  void note(RecordedUpdate update);

 protected:
  RecordedUpdates build() override { return {}; }
};

inline const state::NotifierProvider<RecordedUpdateJournal> recordedUpdateJournalProvider("recordedUpdateJournalProvider",
                                                                                          state::Lifetime::KeepAlive);

// Keeps what it was handed, in its state and in the journal.
class RecordingHolder : public state::StateHolder<RecordedUpdates> {
 protected:
  RecordingHolder(std::string name, std::int64_t key) : name_(std::move(name)), key_(key) {}
  RecordedUpdates build() override { return {}; }
  void keep(const char* operation, Json payload);

 private:
  std::string name_;
  std::int64_t key_;
};

// One record's receiver, keyed by its id; looking one up creates it. Both operations return at once.
template <class Full, class Delta>
class RecordUpdateReceiver final : public RecordingHolder {
 public:
  explicit RecordUpdateReceiver(std::int64_t id, std::string name = {}) : RecordingHolder(std::move(name), id), id_(id) {}
  std::int64_t id() const { return id_; }
  void fullUpdate(Full record) { keep("fullUpdate", record.toJson()); }
  void deltaUpdate(Delta update) { keep("deltaUpdate", update.toJson()); }

 private:
  std::int64_t id_;
};

using ComposableUpdateReceiver = RecordUpdateReceiver<Composable, ComposableDeltaUpdate>;
using ComposableVersionUpdateReceiver = RecordUpdateReceiver<ComposableVersion, ComposableVersionDeltaUpdate>;
using TakeUpdateReceiver = RecordUpdateReceiver<TakeJson, TakeDeltaUpdate>;
using RenderUpdateReceiver = RecordUpdateReceiver<RenderJson, RenderDeltaUpdate>;

extern const state::NotifierFamily<ComposableUpdateReceiver, std::int64_t> composableUpdateReceiverProvider;
extern const state::NotifierFamily<ComposableVersionUpdateReceiver, std::int64_t> composableVersionUpdateReceiverProvider;
extern const state::NotifierFamily<TakeUpdateReceiver, std::int64_t> takeUpdateReceiverProvider;
extern const state::NotifierFamily<RenderUpdateReceiver, std::int64_t> renderUpdateReceiverProvider;

// The processing jobs' one holder of the run; returns at once.
class ProcessingJobsUpdateReceiver final : public RecordingHolder {
 public:
  ProcessingJobsUpdateReceiver() : RecordingHolder("processingJobsUpdateReceiverProvider", 0) {}
  void updateFromSSE(JobsFullUpdate update) { keep("updateFromSSE", update.toJson()); }
};

inline const state::NotifierProvider<ProcessingJobsUpdateReceiver> processingJobsUpdateReceiverProvider(
    "processingJobsUpdateReceiverProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
