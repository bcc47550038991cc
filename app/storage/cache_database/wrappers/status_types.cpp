// The status kinds that take and render records store beside their JSON.

#include <stdexcept>
#include <type_traits>

#include "app/data_models/renders/render_status.h"
#include "app/data_models/takes/take_status.h"
#include "app/storage/cache_database/wrappers/render_wrapper.h"
#include "app/storage/cache_database/wrappers/take_wrapper.h"
#include "app/utils/json.h"

namespace vorlane {

namespace {

template <typename Status>
std::string statusKindText(const Status& status) {
  return std::string(status.map([](const auto& a) { return std::remove_cvref_t<decltype(a)>::kText; }));
}

// The kind text of the variant, not the text read: an unrecognised status_type is "unknown".
template <typename Status>
std::string statusTypeFromData(const std::string& data, const char* record) {
  // Every put derives it: build the status alone, skip the rest of the record.
  const Json json = Json::parse(data, [](int depth, Json::parse_event_t event, Json& parsed) {
    return !(depth == 1 && event == Json::parse_event_t::key && parsed != "status");
  });
  if (!json.is_object() || !json.contains("status") || !json["status"].is_object()) {
    throw std::invalid_argument(std::string(record) + " data has no status object");
  }
  return statusKindText(Status::fromJson(json["status"]));
}

}  // namespace

void TakeWrapper::derive(TakeWrapper& record) {
  record.statusType = statusTypeFromData<TakeStatus>(record.data, "take");
}

std::string TakeWrapper::statusTypeOf(const TakeStatus& status) { return statusKindText(status); }

std::string RenderWrapper::statusTypeOf(const RenderStatus& status) { return statusKindText(status); }

void RenderWrapper::derive(RenderWrapper& record) {
  record.statusType = statusTypeFromData<RenderStatus>(record.data, "render");
}

}  // namespace vorlane
