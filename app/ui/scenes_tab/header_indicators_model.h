#pragma once

// The cloud jobs and add-on connections indicators of the scene headers: what each shows, and a
// click that re-queries the jobs, then opens the end drawer on the indicator's panel.

#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"

namespace vorlane {

class PluginState;
class ProcessingJobState;

// True for a rise of the jobs in flight between two synced states: that starts a spinner period.
bool jobsTotalRose(const ProcessingJobState& previous, const ProcessingJobState& next);

class Delay;

// The spinner periods of the jobs indicator: each rise shows the spinner and starts its own
// period, whose end hides it again, so a second rise does not lengthen the first period.
class JobsSpinnerPeriods {
 public:
  static constexpr std::chrono::seconds kPeriod{5};

  explicit JobsSpinnerPeriods(std::function<void()> changed) : changed_(std::move(changed)) {}
  ~JobsSpinnerPeriods() = default;
  JobsSpinnerPeriods(const JobsSpinnerPeriods&) = delete;
  JobsSpinnerPeriods& operator=(const JobsSpinnerPeriods&) = delete;

  void take(const ProcessingJobState& previous, const ProcessingJobState& next, std::shared_ptr<Delay> delay);
  bool shown() const { return shown_; }

 private:
  std::shared_ptr<void> alive_ = std::make_shared<char>(0);  // what its periods' guards watch
  std::function<void()> changed_;
  bool shown_ = false;
};

// What the jobs indicator shows.
struct JobsIndicatorView {
  Q_GADGET
  QML_VALUE_TYPE(jobsIndicatorView)
  Q_PROPERTY(int count MEMBER count)
  Q_PROPERTY(bool spinning MEMBER spinning)

 public:
  int count = 0;
  // The spinner needs both a recent rise and jobs in flight.
  bool spinning = false;
  bool operator==(const JobsIndicatorView&) const = default;
};

class JobsIndicatorModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::JobsIndicatorView state READ state NOTIFY stateChanged)

 public:
  explicit JobsIndicatorModel(QObject* parent = nullptr);
  ~JobsIndicatorModel() override;

  const JobsIndicatorView& state() const { return state_; }

  Q_INVOKABLE void click();

 signals:
  void stateChanged();

 private:
  void attach(state::Container& container) override;
  void publish();

  JobsSpinnerPeriods periods_;
  state::Subscription subscription_;
  int count_ = 0;
  JobsIndicatorView state_;
};

// What the add-on connections indicator shows.
struct SoftwareConnectionsIndicatorView {
  Q_GADGET
  QML_VALUE_TYPE(softwareConnectionsIndicatorView)
  Q_PROPERTY(int count MEMBER count)

 public:
  // Connecting add-ons count too; 0 while the endpoint is not up.
  int count = 0;
  bool operator==(const SoftwareConnectionsIndicatorView&) const = default;

  static SoftwareConnectionsIndicatorView of(const PluginState& state);
};

class SoftwareConnectionsIndicatorModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::SoftwareConnectionsIndicatorView state READ state NOTIFY stateChanged)

 public:
  using ContainerViewModel::ContainerViewModel;

  const SoftwareConnectionsIndicatorView& state() const { return state_; }
  Q_INVOKABLE void click();

 signals:
  void stateChanged();

 private:
  void attach(state::Container& container) override;

  state::Subscription subscription_;
  SoftwareConnectionsIndicatorView state_;
};

}  // namespace vorlane
