#include "app/data_models/sse/record_updates.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

template <class Tag>
KeptServerRecord<Tag> KeptServerRecord<Tag>::fromJson(const Json& json) {
  record::detail::requireObject(json, Tag::kName);
  const std::string name(Tag::kName);
  const auto it = json.find("id");
  if (it == json.end()) throw JsonReadError("id", name, "missing required value");
  if (it->is_null()) throw JsonReadError("id", name, "required value is null");
  const auto id = json::truncatedInt(*it);
  if (!id) {
    throw JsonReadError("id", name, it->is_number() ? "integer beyond 64 bits: " + it->dump()
                                                    : "expected integer, got " + json::typeNameOf(*it));
  }
  KeptServerRecord out;
  out.json_ = json;
  out.id_ = *id;
  return out;
}

template <class Tag>
std::uint32_t KeptServerRecord<Tag>::hash() const {
  return record::detail::jsonHash(json_);
}

template <class Tag>
bool KeptServerRecord<Tag>::sameJson(const KeptServerRecord& other) const {
  return json::equalIgnoringOrder(json_, other.json_);
}

template class KeptServerRecord<TakeRecordTag>;
template class KeptServerRecord<RenderRecordTag>;

VORLANE_DEFINE_VALUE_RECORD(CreatorDeltaUpdate)
VORLANE_DEFINE_VALUE_RECORD(ComposableFullUpdate)
VORLANE_DEFINE_VALUE_RECORD(ComposableDeltaUpdate)
VORLANE_DEFINE_VALUE_RECORD(ComposableVersionFullUpdate)
VORLANE_DEFINE_VALUE_RECORD(ComposableVersionDeltaUpdate)
VORLANE_DEFINE_VALUE_RECORD(TakeFullUpdate)
VORLANE_DEFINE_VALUE_RECORD(TakeDeltaUpdate)
VORLANE_DEFINE_VALUE_RECORD(RenderFullUpdate)
VORLANE_DEFINE_VALUE_RECORD(RenderDeltaUpdate)
VORLANE_DEFINE_VALUE_RECORD(JobsFullUpdate)
VORLANE_DEFINE_VALUE_RECORD(WorkspaceFullUpdate)
VORLANE_DEFINE_VALUE_RECORD(WorkspaceDeltaUpdate)

}  // namespace vorlane
