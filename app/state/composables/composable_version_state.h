/*
 * Holds the state of a version as one value out of a closed set of alternatives, each with just
 * the data that makes sense in it. The next value comes from a named factory, or from the present
 * `Synced` through copyWith; readers branch on the alternative or ask data(), syncedOrNull() or
 * isBusy(). A failed step does not replace the loaded version: it travels as a `CVFailure` inside
 * `Synced`, while a failed fetch with nothing loaded is a `CVSyncError` inside `NotSynced`.
 * Alternatives with members list them in fields() for the generic helpers, so a new member belongs
 * there as well.
 */
#pragma once

// What the holder of one composable version publishes: not loaded, loaded (with the result of its
// file checks and the last failed step), or one of the long steps the holder runs on it. The
// deleting, updating-details and deleted variants and three failure kinds are declared but never
// produced; exhaustive dispatch still needs a handler for each, so screens stay total.
// Values only: no stored or wire form. Text forms may carry signed addresses: log `logText()`.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "app/data_models/common/load_source.h"
#include "app/data_models/common/record_union.h"
#include "app/data_models/composables/composable_version.h"
#include "app/utils/field_union.h"
#include "app/utils/instant.h"

namespace vorlane {

// ---------------------------------------------------------------------------------------------
// The last failed step of a version.

namespace cv_failure {
// Each use makes a separate type with the same two members, so the kind of a failure is its type
// and there is no tag to keep in step with it.
#define VORLANE_CV_FAILURE_KIND(Type, textName)                                                                    \
  struct Type {                                                                                                    \
    std::string message;                                                                                           \
    Instant timestamp;                                                                                             \
    static constexpr const char* kName = textName;                                                                 \
    auto fields() const { return std::tuple{unionField("message", message), unionField("timestamp", timestamp)}; } \
    bool operator==(const Type&) const = default;                                                                  \
  };
// A new kind needs a line here, a place in the Dispatch list of CVFailure and a factory there;
// message() and timestamp() then cover it without a change.
VORLANE_CV_FAILURE_KIND(BuildingFailure, "buildingFailure")
VORLANE_CV_FAILURE_KIND(RetryFailure, "retryFailure")
VORLANE_CV_FAILURE_KIND(CancelFailure, "cancelFailure")
VORLANE_CV_FAILURE_KIND(UpdateFailure, "updateFailure")
VORLANE_CV_FAILURE_KIND(ExtractingFailure, "extractingFailure")
VORLANE_CV_FAILURE_KIND(OpenFailure, "openFailure")
VORLANE_CV_FAILURE_KIND(DeletionFailure, "deletionFailure")
VORLANE_CV_FAILURE_KIND(CompactingFailure, "compactingFailure")
#undef VORLANE_CV_FAILURE_KIND
}  // namespace cv_failure

// One failed step with its kind, text and time. The accessors visit whichever kind is held, so
// code that only shows the failure needs no branch per kind.
class CVFailure
    : public record::detail::Dispatch<cv_failure::BuildingFailure, cv_failure::RetryFailure, cv_failure::CancelFailure,
                                      cv_failure::UpdateFailure, cv_failure::ExtractingFailure, cv_failure::OpenFailure,
                                      cv_failure::DeletionFailure, cv_failure::CompactingFailure> {
 public:
  // Not explicit, so that the factories below can return a bare alternative; the constraint limits
  // it to the types the storage holds.
  template <class A>
  requires Storage::template kHolds<A> CVFailure(A&& alt) : Dispatch(std::forward<A>(alt)) {}

  // As in the other factories, the text is moved in and the time comes from the caller; nothing
  // here reads a clock.
  static CVFailure buildingFailure(std::string message, Instant timestamp) {
    return cv_failure::BuildingFailure{std::move(message), timestamp};
  }
  static CVFailure retryFailure(std::string message, Instant timestamp) {
    return cv_failure::RetryFailure{std::move(message), timestamp};
  }
  static CVFailure cancelFailure(std::string message, Instant timestamp) {
    return cv_failure::CancelFailure{std::move(message), timestamp};
  }
  static CVFailure updateFailure(std::string message, Instant timestamp) {
    return cv_failure::UpdateFailure{std::move(message), timestamp};
  }
  static CVFailure extractingFailure(std::string message, Instant timestamp) {
    return cv_failure::ExtractingFailure{std::move(message), timestamp};
  }
  static CVFailure openFailure(std::string message, Instant timestamp) {
    return cv_failure::OpenFailure{std::move(message), timestamp};
  }
  static CVFailure deletionFailure(std::string message, Instant timestamp) {
    return cv_failure::DeletionFailure{std::move(message), timestamp};
  }
  static CVFailure compactingFailure(std::string message, Instant timestamp) {
    return cv_failure::CompactingFailure{std::move(message), timestamp};
  }

  // Every kind carries both fields.
  const std::string& message() const;
  Instant timestamp() const;

  static constexpr const char* kName = "CVFailure";
  // The time counts: a step that fails twice with the same text at different times gives two
  // unequal failures, so the `Synced` values holding them differ too.
  friend bool operator==(const CVFailure& a, const CVFailure& b) { return a.value_ == b.value_; }
  static constexpr bool kHashedRecord = true;
  std::uint32_t hash() const { return fieldUnionHash(value_); }
  std::string toString() const { return fieldUnionText<CVFailure>(value_); }
};

// ---------------------------------------------------------------------------------------------
// The state of one version.

// A failed fetch: the user's text and the local time of the failure.
struct CVSyncError {
  std::string message;
  Instant time;
  bool operator==(const CVSyncError&) const = default;
  auto fields() const { return std::tuple{unionField("message", message), unionField("time", time)}; }
  std::uint32_t hash() const { return fieldsHash(0, *this); }
  // "(message, time)"
  std::string toString() const;
};

// A field of copyWith that may be left out, or given, possibly as none: `= std::nullopt` clears it.
template <class T>
class Given {
 public:
  // Left out: given() is false and copyWith keeps the old value.
  Given() = default;
  // Given as none: `given_` is true while `value_` is empty, the one combination that clears a
  // field.
  Given(std::nullopt_t) : given_(true) {}
  // Implicit, so that a call can assign a bare value, as in `.failure = someFailure`.
  Given(T value) : given_(true), value_(std::move(value)) {}
  bool given() const { return given_; }
  // Empty both for a field left out and for one to be cleared, so given() has to be asked first.
  const std::optional<T>& value() const { return value_; }

 private:
  bool given_ = false;
  std::optional<T> value_;
};

namespace cv_state {

struct Synced;

// The fields copyWith replaces; a field left out keeps its value.
struct SyncedChanges {
  // Callers use designated initializers, which must follow the order of declaration: `.data`
  // before `.loadSource` before `.loadTime`. Reordering the members breaks those calls.
  std::optional<ComposableVersion> data{};
  std::optional<LoadSource> loadSource{};
  std::optional<Instant> loadTime{};
  std::optional<bool> downloaded{};
  std::optional<bool> extracted{};
  std::optional<bool> wasLocalBuilding{};
  // The other fields can never be none, so an empty optional there means "keep". A failure can be
  // none, and a plain optional could not tell "keep it" from "clear it".
  Given<CVFailure> failure{};
};

// The loaded version with what is known locally about it. The factory and freshSynced fill it by
// position, so a new or moved member has to be matched there; the three flags are all bool, and a
// swap among them would still compile.
struct Synced {
  static constexpr const char* kName = "synced";
  ComposableVersion data;
  LoadSource loadSource = LoadSource::network();
  Instant loadTime;
  bool downloaded = false;
  bool extracted = false;
  // Not derived from the files: a fresh load sets it to false, and copyWith keeps it unless told
  // otherwise.
  bool wasLocalBuilding = false;
  // None means that no failed step is recorded. It survives copyWith until replaced or cleared, so
  // newer data alone does not remove it.
  std::optional<CVFailure> failure;
  auto fields() const {
    return std::tuple{unionField("data", data),           unionField("loadSource", loadSource),
                      unionField("loadTime", loadTime),   unionField("downloaded", downloaded),
                      unionField("extracted", extracted), unionField("wasLocalBuilding", wasLocalBuilding),
                      unionField("failure", failure)};
  }

  // On a value with `downloaded` true and a failure, `{.downloaded = false}` keeps the failure,
  // and `{.failure = std::nullopt}` clears it and keeps the flag.
  Synced copyWith(SyncedChanges changes = {}) const;
  bool operator==(const Synced&) const = default;
};

struct NotSynced {
  static constexpr const char* kName = "notSynced";
  // None means that nothing is loaded and no fetch error is recorded; with an error there is still
  // no version to show.
  std::optional<CVSyncError> error;
  auto fields() const { return std::tuple{unionField("error", error)}; }
  bool operator==(const NotSynced&) const = default;
};

// Reals compare equal by value, or by bits (so a NaN progress equals itself).
bool progressEquals(double a, double b);

// The version travels beside the progress, so a screen can go on showing it while the step runs.
struct Updating {
  static constexpr const char* kName = "updating";
  double progress = 0.0;
  ComposableVersion data;
  auto fields() const { return std::tuple{unionField("progress", progress), unionField("data", data)}; }
  // Spelled out because a defaulted comparison would make a NaN progress unequal to itself, and an
  // unchanged state would look changed. 0.0 and -0.0 match by value though their bits differ.
  bool operator==(const Updating& o) const { return progressEquals(progress, o.progress) && data == o.data; }
};

struct Extracting {
  static constexpr const char* kName = "extracting";
  ComposableVersion data;
  auto fields() const { return std::tuple{unionField("data", data)}; }
  bool operator==(const Extracting&) const = default;
};

struct BuildingDelta {
  static constexpr const char* kName = "buildingDelta";
  double progress = 0.0;
  std::string progressMessage;
  std::string progressDescription;
  ComposableVersion data;
  auto fields() const {
    return std::tuple{unionField("progress", progress), unionField("progressMessage", progressMessage),
                      unionField("progressDescription", progressDescription), unionField("data", data)};
  }
  // The texts count as well: progress 0.4 with a new message is a different state from 0.4 with
  // the old one.
  bool operator==(const BuildingDelta& o) const {
    return progressEquals(progress, o.progress) && progressMessage == o.progressMessage &&
           progressDescription == o.progressDescription && data == o.data;
  }
};

struct Building {
  static constexpr const char* kName = "building";
  ComposableVersion data;
  auto fields() const { return std::tuple{unionField("data", data)}; }
  bool operator==(const Building&) const = default;
};

// A live update replaces this state at once, unlike the other busy states, which hold the update
// back until their step ends.
struct Retrying {
  static constexpr const char* kName = "retrying";
  ComposableVersion data;
  auto fields() const { return std::tuple{unionField("data", data)}; }
  bool operator==(const Retrying&) const = default;
};

struct Cancelling {
  static constexpr const char* kName = "cancelling";
  ComposableVersion data;
  auto fields() const { return std::tuple{unionField("data", data)}; }
  bool operator==(const Cancelling&) const = default;
};

struct Deleting {
  static constexpr const char* kName = "deleting";
  ComposableVersion data;
  auto fields() const { return std::tuple{unionField("data", data)}; }
  bool operator==(const Deleting&) const = default;
};

struct UpdatingDetails {
  static constexpr const char* kName = "updatingDetails";
  ComposableVersion data;
  auto fields() const { return std::tuple{unionField("data", data)}; }
  bool operator==(const UpdatingDetails&) const = default;
};

// Has no members, so two values of it are equal whichever version they stood for.
struct Deleted {
  static constexpr const char* kName = "deleted";
  bool operator==(const Deleted&) const = default;
};

}  // namespace cv_state

// Only one alternative is held at a time, so mixes such as a progress beside a fetch error cannot
// be expressed. A new alternative belongs in this list, and in isBusy() as well if live updates
// have to wait for its step.
class ComposableVersionState
    : public record::detail::Dispatch<cv_state::Synced, cv_state::NotSynced, cv_state::Updating, cv_state::Extracting,
                                      cv_state::BuildingDelta, cv_state::Building, cv_state::Retrying,
                                      cv_state::Cancelling, cv_state::Deleting, cv_state::UpdatingDetails,
                                      cv_state::Deleted> {
 public:
  // A default value is the state before any load: not synced, with no error.
  ComposableVersionState() : Dispatch(cv_state::NotSynced{}) {}
  template <class A>
  requires Storage::template kHolds<A> ComposableVersionState(A&& alt) : Dispatch(std::forward<A>(alt)) {}

  // A call that omits `failure` drops an earlier one; copyWith on the present value is the way to
  // keep it.
  static ComposableVersionState synced(ComposableVersion data, LoadSource loadSource, Instant loadTime, bool downloaded,
                                       bool extracted, bool wasLocalBuilding,
                                       std::optional<CVFailure> failure = std::nullopt) {
    return cv_state::Synced{std::move(data), std::move(loadSource), loadTime,          downloaded,
                            extracted,       wasLocalBuilding,      std::move(failure)};
  }
  static ComposableVersionState notSynced(std::optional<CVSyncError> error = std::nullopt) {
    return cv_state::NotSynced{std::move(error)};
  }
  // The progress is stored as passed, neither clamped nor rounded.
  static ComposableVersionState updating(double progress, ComposableVersion data) {
    return cv_state::Updating{progress, std::move(data)};
  }
  static ComposableVersionState extracting(ComposableVersion data) { return cv_state::Extracting{std::move(data)}; }
  // Message first, then description: both are strings, so swapped arguments would compile.
  static ComposableVersionState buildingDelta(double progress, std::string progressMessage,
                                              std::string progressDescription, ComposableVersion data) {
    return cv_state::BuildingDelta{progress, std::move(progressMessage), std::move(progressDescription),
                                   std::move(data)};
  }
  static ComposableVersionState building(ComposableVersion data) { return cv_state::Building{std::move(data)}; }
  static ComposableVersionState retrying(ComposableVersion data) { return cv_state::Retrying{std::move(data)}; }
  static ComposableVersionState cancelling(ComposableVersion data) { return cv_state::Cancelling{std::move(data)}; }
  static ComposableVersionState deleting(ComposableVersion data) { return cv_state::Deleting{std::move(data)}; }
  static ComposableVersionState updatingDetails(ComposableVersion data) {
    return cv_state::UpdatingDetails{std::move(data)};
  }
  static ComposableVersionState deleted() { return cv_state::Deleted{}; }

  // The version the value carries; none when not synced or deleted.
  const ComposableVersion* data() const;
  // Points into this value, so copy what is needed before the holder publishes its next state or a
  // coroutine suspends.
  const cv_state::Synced* syncedOrNull() const { return as<cv_state::Synced>(); }
  // One of the long steps of the holder is running.
  bool isBusy() const;

  static constexpr const char* kName = "ComposableVersionState";
  friend bool operator==(const ComposableVersionState& a, const ComposableVersionState& b) {
    return a.value_ == b.value_;
  }
  static constexpr bool kHashedRecord = true;
  std::uint32_t hash() const { return fieldUnionHash(value_); }
  std::string toString() const { return fieldUnionText<ComposableVersionState>(value_); }
  // The text form made safe for logs and crash reports.
  std::string logText() const;
};

}  // namespace vorlane
