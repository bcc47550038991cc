#pragma once

// The account's cloud jobs and the render files the export hands out: GetProcessingJobs,
// GetJobsFeed, BatchExportTake and BatchDeleteTake on the GraphQL endpoint, and the jobs
// snapshots of the event stream. Seeded from data/jobs.json; only the seeded account has jobs.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/fake_cloud/cloud_state.h"
#include "tools/fake_cloud/graphql_document.h"

namespace vorlane::fake_cloud {

class StorageService;

using JobsFieldList = std::vector<std::pair<std::string, std::string>>;

void addJobsSchema(GqlSchema& schema);
const std::map<std::string, JobsFieldList>& jobsInputTypes();
const std::map<std::string, JobsFieldList>& jobsArguments();
const std::map<std::string, std::vector<std::string>>& jobsEnumTypes();

// Reads jobs.json and stores every export file, so its checksum is that of real bytes.
bool loadJobsSeed(CloudState& state, const QString& dir, QString* error);

// The answers, shaped as the schema's records ("__typename" included).
Json answerProcessingJobs(const CloudCore& core, const Json& args, const std::string& callerUid);
Json answerJobsFeed(const CloudCore& core, const Json& args, const std::string& callerUid);
Json answerBatchExport(const CloudCore& core, const StorageService& storage, const Json& args,
                       const std::string& callerUid);
Json answerBatchDelete(CloudCore& core, const Json& args, const std::string& callerUid);

// The payload of a "jobs-full-update" of the jobs in flight, as the event stream carries them.
Json jobsSnapshotPayload(const CloudState& state, const std::string& timestamp, const std::optional<Json>& wallet);

}  // namespace vorlane::fake_cloud
