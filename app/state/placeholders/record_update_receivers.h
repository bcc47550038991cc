#pragma once

// Stand-ins for the holders of scenes, versions, takes, renders and processing jobs, which the
// event stream hands updates to until those holders land. Each keeps, in order, what it was
// handed; every hand-over is also noted in one journal of the run.

#include <cstdint>
#include <string>
#include <vector>

#include "app/state/container.h"
#include "app/utils/json.h"

namespace vorlane {

struct RecordedUpdate {
  std::string receiver;   // the family's name
  std::int64_t key = 0;   // the holder's id; 0 for the processing jobs
  std::string operation;  // "fullUpdate", "deltaUpdate" or "updateFromSSE"
  Json payload;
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

// One record's receiver, keyed by its id; looking one up creates it.
class RecordUpdateReceiver final : public state::StateHolder<RecordedUpdates> {
 public:
  RecordUpdateReceiver(std::string family, std::int64_t id) : family_(std::move(family)), id_(id) {}
  explicit RecordUpdateReceiver(std::int64_t id) : id_(id) {}
  std::int64_t id() const { return id_; }

  // Both return at once.
  void fullUpdate(Json record);
  void deltaUpdate(Json payload);

 protected:
  RecordedUpdates build() override { return {}; }

 private:
  void keep(const char* operation, Json payload);
  std::string family_;
  std::int64_t id_;
};

// The four families, named after what they stand in for.
extern const state::NotifierFamily<RecordUpdateReceiver, std::int64_t> composableUpdateReceiverProvider;
extern const state::NotifierFamily<RecordUpdateReceiver, std::int64_t> composableVersionUpdateReceiverProvider;
extern const state::NotifierFamily<RecordUpdateReceiver, std::int64_t> takeUpdateReceiverProvider;
extern const state::NotifierFamily<RecordUpdateReceiver, std::int64_t> renderUpdateReceiverProvider;

// The processing jobs' one holder of the run.
class ProcessingJobsUpdateReceiver final : public state::StateHolder<RecordedUpdates> {
 public:
  void updateFromSSE(Json payload);

 protected:
  RecordedUpdates build() override { return {}; }
};

inline const state::NotifierProvider<ProcessingJobsUpdateReceiver> processingJobsUpdateReceiverProvider(
    "processingJobsUpdateReceiverProvider", state::Lifetime::KeepAlive);

}  // namespace vorlane
