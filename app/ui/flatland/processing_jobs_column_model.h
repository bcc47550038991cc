#pragma once

// The cloud-jobs panel: the account's jobs feed, paged 64 at a time and always from the network,
// reloaded from page 0 whenever the processing jobs in flight change, and the removal of a job
// whose take or render has finished, from the list and from the cached page it came with.

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/api/repositories/jobs_repository.h"
#include "app/data_models/jobs/job.h"
#include "app/state/common/infinite_scroll_notifier.h"
#include "app/state/container.h"
#include "app/ui/common/feeds/feed_list_model.h"
#include "app/ui/common/feeds/paged_feed_model.h"
#include "app/ui/common/view_models/container_view_model.h"

namespace vorlane {

// One row of the jobs feed: the API job's uid and the job it describes.
struct JobsFeedEntry {
  std::string uid;
  Job job;
  bool operator==(const JobsFeedEntry&) const = default;
};

using JobsFeedData = RecordValue<gql::GGetJobsFeedData>;
using JobsFeedVars = RecordValue<gql::GGetJobsFeedVars>;
using JobsFeedNotifier = InfiniteScrollNotifier<JobsFeedEntry, gql::JobsFeedRequest, JobsFeedData, JobsFeedVars>;
using JobsFeedRow = JobsFeedNotifier::Row;

inline constexpr int kJobsPageSize = 64;

// The one request the panel asks the feed with.
const gql::JobsFeedRequest& jobsPanelFeedRequest();
// The jobs of one page, in the service's order.
std::vector<JobsFeedEntry> jobsFeedEntries(const JobsFeedData* page);
// "<take uid>-processing-take", "<render uid>-processing-render", or empty for an unknown job.
std::string jobCardKey(const Job& job);

extern const state::Provider<std::shared_ptr<api::JobsFeedRepository>> jobsFeedRepositoryProvider;
// The panel's feed of one request: every page from the network, page 0 included.
class JobsFeedController final : public JobsFeedNotifier {
 public:
  explicit JobsFeedController(const gql::JobsFeedRequest& request);
};

// One feed per request, living while the panel shows it: every opening starts from page 0.
extern const state::NotifierFamily<JobsFeedController, gql::JobsFeedRequest> jobsFeedProvider;
using JobsFeedMember = state::NotifierFamily<JobsFeedController, gql::JobsFeedRequest>::Member;

// Takes one job off the feed: off the loaded rows at once, and out of its page in the GraphQL
// cache (every job of that uid). Nothing is sent to the service.
QCoro::Task<> feedDelete(state::Container& container, JobsFeedRow row);

class ProcessingJobsColumnModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  // A PagedFeedModel; typed as its base, which QML tools of other modules can read.
  Q_PROPERTY(QObject* feed READ feedObject CONSTANT)

 public:
  // A row's `kind` role: which card it shows.
  enum class JobKind { Unknown, Take, Render };
  Q_ENUM(JobKind)

  explicit ProcessingJobsColumnModel(QObject* parent = nullptr);
  ~ProcessingJobsColumnModel() override;

  PagedFeedModel* feed() const { return feed_.get(); }
  QObject* feedObject() const { return feed_.get(); }

  // The row shown under a card key, if any.
  std::optional<JobsFeedRow> rowFor(const std::string& cardKey) const;
  // Removes the row of a card key now.
  void removeCard(const std::string& cardKey);
  state::Container* container() const { return container_; }

 private:
  void attach(state::Container& container) override;

  std::unique_ptr<FeedListModel<JobsFeedMember>> feed_;
  std::optional<state::Subscription> jobsSub_;
};

}  // namespace vorlane
