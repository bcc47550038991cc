/*
 * Backs the cloud-jobs panel with one paged feed and handles taking a card off it. attach() builds
 * the list model on the feed of jobsPanelFeedRequest() and refreshes that feed when the set of
 * processing jobs changes. A removal goes from card key through rowFor() to feedDelete(), which
 * drops the loaded row and then rewrites the cached page it came from. All of these must use the
 * same request, since the request selects which feed is reached.
 */
#include "app/ui/flatland/processing_jobs_column_model.h"

#include "app/state/await_async.h"
#include "app/state/graphql/graphql_providers.h"
#include "app/state/processing_takes/processing_jobs_controller.h"
#include "app/state/repositories/repository_providers.h"
#include "app/ui/flatland/job_card_texts.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"
#include "gql/jobs/get_jobs_feed.h"

namespace vorlane {

namespace processing_jobs_column {
namespace {

Logger& log() { return Logger::get("processing_jobs_column"); }

enum Role { kKindRole = Qt::UserRole + 1, kCardKeyRole, kJobUidRole };

QVariant roleData(const JobsFeedRow& row, int, int role) {
  const Job& job = row.result.job;
  switch (role) {
    case kKindRole:
      using Kind = ProcessingJobsColumnModel::JobKind;
      return static_cast<int>(job.jobType.is<JobTypeTake>()     ? Kind::Take
                              : job.jobType.is<JobTypeRender>() ? Kind::Render
                                                                : Kind::Unknown);
    case kCardKeyRole:
      return QString::fromStdString(jobCardKey(job));
    case kJobUidRole:
      return QString::fromStdString(row.result.uid);
    default:
      return {};
  }
}

}  // namespace
}  // namespace processing_jobs_column

// Lists processing, failed and cancelled jobs but not completed ones. One static object serves as
// the feed's key for the list model, the refresh and the removal.
const gql::JobsFeedRequest& jobsPanelFeedRequest() {
  static const gql::JobsFeedRequest request(
      {.includeProcessing = true, .includeCompleted = false, .includeFailed = true, .includeCancelled = true});
  return request;
}

// A null pointer and an empty record both give an empty list.
std::vector<JobsFeedEntry> jobsFeedEntries(const JobsFeedData* page) {
  std::vector<JobsFeedEntry> out;
  if (!page || !*page) return out;
  for (const auto& job : (*page)->getJobsFeed()) out.push_back(JobsFeedEntry{job.uid(), Job::fromGql(job)});
  return out;
}

// The suffix keeps a take and a render with the same uid apart: uid "7" gives "7-processing-take"
// or "7-processing-render". Unknown jobs all share the empty key.
std::string jobCardKey(const Job& job) {
  if (const auto* take = job.jobType.as<JobTypeTake>()) return take->takeUid + "-processing-take";
  if (const auto* render = job.jobType.as<JobTypeRender>()) return render->renderUid + "-processing-render";
  return {};
}

const state::Provider<std::shared_ptr<api::JobsFeedRepository>> jobsFeedRepositoryProvider(
    "jobsFeedRepositoryProvider",
    [](state::Ref& ref) -> std::shared_ptr<api::JobsFeedRepository> { return ref.watch(jobsRepositoryProvider); });

namespace processing_jobs_column {
namespace {
JobsFeedNotifier::Options feedOptions() {
  JobsFeedNotifier::Options options;
  options.useCachedFirstPage = false;
  return options;
}
}  // namespace
}  // namespace processing_jobs_column

JobsFeedController::JobsFeedController(const gql::JobsFeedRequest& request)
    : JobsFeedNotifier(jobsFeedRepositoryProvider, request, jobsFeedEntries, "processing_jobs_column",
                       processing_jobs_column::feedOptions()) {}

const state::NotifierFamily<JobsFeedController, gql::JobsFeedRequest> jobsFeedProvider("jobsFeedProvider");

// The row is taken by value because it is still read after the coroutine suspends; the container
// is only referenced and must outlive it. deleteRow() comes before the first co_await, so the card
// goes without waiting for the cache.
QCoro::Task<> feedDelete(state::Container& container, JobsFeedRow row) {
  container.notifier(jobsFeedProvider(jobsPanelFeedRequest())).deleteRow(row);
  std::shared_ptr<api::NormalizedCache> cache = co_await state::awaitData(container, cacheProvider);
  // Without a request or a cached page there is nothing to patch: the loaded row is already gone
  // and only a log entry follows.
  const gql::RecordData* request = row.operationRequest.request.get();
  gql::RecordPtr page = request ? cache->readQuery(*request) : nullptr;
  if (!page) {
    // The row's record carries signed thumbnail addresses: only its uid is named.
    processing_jobs_column::log().severe("pageQuery is null for " + row.result.uid);
    co_return;
  }
  // The page is edited as JSON and parsed back. Jobs A, B, A with A removed leave B; entries that
  // are not objects are kept.
  Json json = page->toJson();
  Json kept = Json::array();
  for (const Json& job : json.value("getJobsFeed", Json::array())) {
    if (!job.is_object() || job.value("uid", std::string()) != row.result.uid) kept.push_back(job);
  }
  json["getJobsFeed"] = std::move(kept);
  std::shared_ptr<const gql::GGetJobsFeedData> patched = gql::GGetJobsFeedData::fromJson(json);
  // Written under the request it was read with, so it replaces that same page.
  cache->writeQuery(*request, *patched);
}

ProcessingJobsColumnModel::ProcessingJobsColumnModel(QObject* parent) : ContainerViewModel(parent) {}

ProcessingJobsColumnModel::~ProcessingJobsColumnModel() = default;

void ProcessingJobsColumnModel::attach(state::Container& container) {
  feed_ = std::make_unique<FeedListModel<JobsFeedMember>>(
      container, jobsFeedProvider(jobsPanelFeedRequest()), kJobsPageSize,
      QHash<int, QByteArray>{{processing_jobs_column::kKindRole, "kind"},
                             {processing_jobs_column::kCardKeyRole, "cardKey"},
                             {processing_jobs_column::kJobUidRole, "jobUid"}},
      processing_jobs_column::roleData);
  state::Container* c = &container;
  jobsSub_ = container.listen(
      processingTakeStateProvider, [c](const ProcessingJobState& previous, const ProcessingJobState& next) {
        // Comparing job sets keeps a change within the same jobs from refetching the feed.
        if (jobSetsDiffer(previous, next))
          launch(c->notifier(jobsFeedProvider(jobsPanelFeedRequest())).refresh(kJobsPageSize), "jobs feed refresh");
      });
}

// Returns a copy, so the result stays valid when the list changes. Before attach() there is no
// feed and so no row.
std::optional<JobsFeedRow> ProcessingJobsColumnModel::rowFor(const std::string& cardKey) const {
  if (!feed_) return std::nullopt;
  for (const JobsFeedRow& row : feed_->rows()) {
    if (jobCardKey(row.result.job) == cardKey) return row;
  }
  return std::nullopt;
}

// Does nothing before attach() or when no row has the key, for instance after an earlier removal.
void ProcessingJobsColumnModel::removeCard(const std::string& cardKey) {
  if (!container_) return;
  if (std::optional<JobsFeedRow> row = rowFor(cardKey))
    launch(feedDelete(*container_, std::move(*row)), "jobs feed delete");
}

}  // namespace vorlane

#include "moc_processing_jobs_column_model.cpp"
