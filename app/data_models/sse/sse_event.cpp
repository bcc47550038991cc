#include "app/data_models/sse/sse_event.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

Json RigSubscription::toJson() const { return record::detail::writeRecord(*this); }
RigSubscription RigSubscription::fromJson(const Json& json) { return record::detail::readRecord<RigSubscription>(json); }
std::uint32_t RigSubscription::hash() const { return record::detail::hashFields(*this, 0); }
bool operator==(const RigSubscription& a, const RigSubscription& b) { return record::detail::equalFields(a, b); }
std::string RigSubscription::toString() const {
  RigSubscription masked = *this;
  for (Json& filter : masked.oneOf) {
    for (auto& [key, value] : filter.items()) {
      if (isSecretKey(key)) value = "<redacted>";
    }
  }
  return record::detail::recordText(masked);
}

VORLANE_DEFINE_VALUE_RECORD(RigConnectionEventData)
VORLANE_DEFINE_VALUE_RECORD(LoginTokenUpdateData)

namespace sse_event {
VORLANE_DEFINE_VALUE_RECORD(RigConnectionCreate)
VORLANE_DEFINE_VALUE_RECORD(SubscriptionSet)
VORLANE_DEFINE_VALUE_RECORD(LoginTokenUpdate)
VORLANE_DEFINE_VALUE_RECORD(RenderTokenBalanceUpdate)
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
}  // namespace sse_event

namespace {

template <std::size_t I>
std::optional<SSEEvent> readSseKind(const Json& json, std::string_view type) {
  if constexpr (I == std::variant_size_v<SSEEvent::Variant>) {
    return std::nullopt;
  } else {
    using Alt = std::variant_alternative_t<I, SSEEvent::Variant>;
    if (type != Alt::kText) return readSseKind<I + 1>(json, type);
    return SSEEvent(Alt::fromJson(json));
  }
}

}  // namespace

SSEEvent SSEEvent::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonReadError({}, "SSEEvent", "expected object, got " + json::typeNameOf(json));
  const auto it = json.find("type");
  const bool text = it != json.end() && it->is_string();
  std::optional<SSEEvent> out;
  if (text) out = readSseKind<0>(json, it->get_ref<const std::string&>());
  if (!out) {
    const std::string shown = it == json.end() || it->is_null() ? "null" : it->is_string() ? it->get<std::string>() : it->dump();
    throw JsonReadError("type", "SSEEvent", "Invalid union type \"" + shown + "\"!");
  }
  return *out;
}

Json SSEEvent::toJson() const {
  return match([](const auto& alt) {
    Json out = alt.toJson();
    out["type"] = std::string(std::remove_cvref_t<decltype(alt)>::kText);
    return out;
  });
}

std::string SSEEvent::toString() const {
  return match([](const auto& alt) { return alt.toString(); });
}

std::uint32_t SSEEvent::hash() const {
  return match([this](const auto& alt) { return alt.hash() * 31u + static_cast<std::uint32_t>(index()); });
}

std::string_view SSEEvent::type() const {
  return match([](const auto& alt) -> std::string_view { return std::remove_cvref_t<decltype(alt)>::kText; });
}

}  // namespace vorlane
