/*
 * Drives two header indicators from container state: the jobs in flight, with a spinner, and the
 * add-on connections. Each model subscribes in attach() and reduces the provider's state to a
 * small view value for QML. For jobs, the listener, the first read and the end of a spinner period
 * all lead to publish(), which compares before it emits. A click on either indicator refreshes the
 * jobs, then opens that indicator's panel.
 */
#include "app/ui/scenes_tab/header_indicators_model.h"

#include <functional>

#include "app/state/flatland/flatland_providers.h"
#include "app/state/http_connection/plugin_controller.h"
#include "app/state/platform/clock_providers.h"
#include "app/state/processing_takes/processing_jobs_controller.h"
#include "app/state/processing_takes/processing_jobs_state.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace {

Logger& jobsIndicatorLog() { return Logger::get("jobs_indicator"); }
Logger& connectionsIndicatorLog() { return Logger::get("software_connections_indicator"); }

// `shown` points into the JobsSpinnerPeriods that launched this period, so the guard must be
// tested after the wait and before the write: once that object is gone, the pointer dangles.
QCoro::Task<> indicatorSpinnerPeriod(state::WorkGuard guard, std::shared_ptr<Delay> delay, bool* shown,
                                     std::function<void()> changed) {
  co_await delay->wait(JobsSpinnerPeriods::kPeriod);
  // A period that ends after the indicator is gone does nothing.
  if (guard.expired()) co_return;
  *shown = false;
  if (changed) changed();
}

void indicatorRefreshJobs(state::Container& container) {
  launch(container.notifier(processingTakeStateProvider).refresh(), "header indicator: jobs refresh");
}

}  // namespace

// Synced totals of 2 then 3 count as a rise; 3 then 3, or 3 then 2, do not. The first sync does
// not either, as its previous state is unsynced, so jobs already running at start-up show no
// spinner.
bool jobsTotalRose(const ProcessingJobState& previous, const ProcessingJobState& next) {
  return previous.isSynced() && next.isSynced() && next.totalProcessingTakes() > previous.totalProcessingTakes();
}

// With rises at 0 s and 3 s, the period of the first hides the spinner at 5 s; the second ends at
// 8 s, finds the flag already false, and its publish() changes nothing.
void JobsSpinnerPeriods::take(const ProcessingJobState& previous, const ProcessingJobState& next,
                              std::shared_ptr<Delay> delay) {
  if (!jobsTotalRose(previous, next)) return;
  shown_ = true;
  if (changed_) changed_();
  launch(indicatorSpinnerPeriod(state::WorkGuard(alive_), std::move(delay), &shown_, changed_),
         "jobs indicator: spinner");
}

JobsIndicatorModel::JobsIndicatorModel(QObject* parent) : ContainerViewModel(parent), periods_([this] { publish(); }) {}
JobsIndicatorModel::~JobsIndicatorModel() = default;

void JobsIndicatorModel::attach(state::Container& container) {
  subscription_ = container.listen(processingTakeStateProvider,
                                   [this](const ProcessingJobState& previous, const ProcessingJobState& next) {
                                     // The count is stored before take(), because a rise calls
                                     // publish() from inside it, and that would otherwise send out
                                     // a spinner with the old count.
                                     count_ = static_cast<int>(next.totalProcessingTakes());
                                     periods_.take(previous, next, container_->read(delayProvider));
                                     publish();
                                   });
  count_ = static_cast<int>(container.read(processingTakeStateProvider).totalProcessingTakes());
  publish();
  jobsIndicatorLog().finer("Building JobsIndicator");
}

void JobsIndicatorModel::publish() {
  // A count that falls to 0 hides the spinner at once, even in the middle of a period.
  const JobsIndicatorView next{count_, periods_.shown() && count_ > 0};
  if (next == state_) return;
  state_ = next;
  emit stateChanged();
}

void JobsIndicatorModel::click() {
  if (!container_) return;
  indicatorRefreshJobs(*container_);
  openEndTab(*container_, EndTabMode::jobs());
}

SoftwareConnectionsIndicatorView SoftwareConnectionsIndicatorView::of(const PluginState& state) {
  const PluginStateInitialised* up = state.initialisedOrNull();
  return {up ? static_cast<int>(up->connections.size()) : 0};
}

void SoftwareConnectionsIndicatorModel::attach(state::Container& container) {
  subscription_ = followSnapshot(container, pluginControllerProvider, state_, &SoftwareConnectionsIndicatorView::of,
                                 [this] { emit stateChanged(); });
  connectionsIndicatorLog().finer("Building SoftwareConnectionsIndicator");
}

void SoftwareConnectionsIndicatorModel::click() {
  if (!container_) return;
  indicatorRefreshJobs(*container_);
  openEndTab(*container_, EndTabMode::softwareConnections());
}

}  // namespace vorlane

#include "moc_header_indicators_model.cpp"
