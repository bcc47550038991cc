#pragma once

// Stand-ins for the holders of takes and renders, which the
// event stream hands updates to until those holders land. Each has the operations of the holder
// it stands for and counts what it was handed; one journal of the run keeps the latest hand-overs
// (a bounded number: a long run must not grow it without end).

#include <cstdint>
#include <deque>
#include <string>

#include "app/data_models/sse/record_updates.h"
#include "app/state/container.h"

namespace vorlane {

struct RecordedUpdate {
  std::string receiver;   // the handle's name
  std::int64_t key = 0;   // the holder's id
  std::string operation;  // "fullUpdate" or "deltaUpdate"
  bool operator==(const RecordedUpdate&) const = default;
};

// Its state is the number of hand-overs so far; the latest are kept in order.
class RecordedUpdateJournal final : public state::StateHolder<std::uint64_t> {
 public:
  static constexpr std::size_t kKept = 1000;
  void note(RecordedUpdate update);
  const std::deque<RecordedUpdate>& latest() const { return latest_; }

 protected:
  std::uint64_t build() override { return 0; }

 private:
  std::deque<RecordedUpdate> latest_;
};

inline const state::NotifierProvider<RecordedUpdateJournal> recordedUpdateJournalProvider("recordedUpdateJournalProvider",
                                                                                          state::Lifetime::KeepAlive);

// Counts what it was handed in its state and notes each in the journal.
class RecordingHolder : public state::StateHolder<std::uint64_t> {
 protected:
  RecordingHolder(std::string name, std::int64_t key) : name_(std::move(name)), key_(key) {}
  std::uint64_t build() override { return 0; }
  void keep(const char* operation);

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
  void fullUpdate(const Full&) { keep("fullUpdate"); }
  void deltaUpdate(const Delta&) { keep("deltaUpdate"); }

 private:
  std::int64_t id_;
};

using TakeUpdateReceiver = RecordUpdateReceiver<TakeJson, TakeDeltaUpdate>;
using RenderUpdateReceiver = RecordUpdateReceiver<RenderJson, RenderDeltaUpdate>;

extern const state::NotifierFamily<TakeUpdateReceiver, std::int64_t> takeUpdateReceiverProvider;
extern const state::NotifierFamily<RenderUpdateReceiver, std::int64_t> renderUpdateReceiverProvider;

}  // namespace vorlane
