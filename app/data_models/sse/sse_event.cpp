/*
 * Turns event-stream JSON into an SSEEvent and back. SSEEvent::fromJson checks that it has an
 * object with a text "type", then readSseKind walks the kinds by index and hands the whole
 * envelope to the first whose kText matches. toJson goes the other way and adds "type" itself,
 * since the key tables of the kinds don't list it. The remaining SSEEvent methods forward to the
 * held kind through match. RigSubscription is defined here too, with its functions written by hand
 * so that its text form can mask tokens.
 */
#include "app/data_models/sse/sse_event.h"

#include "app/data_models/common/value_record_impl.h"

namespace vorlane {

// Keep this above the functions below: its return type is deduced, and they need the table to be
// defined by then.
constexpr auto RigSubscription::fields() {
  return std::tuple{record::field("eventType", &RigSubscription::eventType),
                    record::field("oneOf", &RigSubscription::oneOf)};
}
// Writes the filters as they are, tokens included. Masking belongs to toString alone, because the
// JSON form has to carry the real values.
Json RigSubscription::toJson() const { return record::detail::writeRecord(*this); }
RigSubscription RigSubscription::fromJson(const Json& json) {
  return record::detail::readRecord<RigSubscription>(json);
}
std::uint32_t RigSubscription::hash() const { return record::detail::hashFields(*this, 0); }
bool operator==(const RigSubscription& a, const RigSubscription& b) { return record::detail::equalFields(a, b); }
std::string RigSubscription::toString() const {
  // Works on a copy, so the record keeps its tokens for toJson, hash and comparison.
  RigSubscription masked = *this;
  for (Json& filter : masked.oneOf) {
    // The binding refers to the values inside the copy, so assigning replaces them in place. A
    // filter {"login_token": "abc", "kind": "x"} is printed with "<redacted>" for the first member
    // and "x" for the second.
    for (auto& [key, value] : filter.items()) {
      if (isSecretKey(key)) value = "<redacted>";
    }
  }
  return record::detail::recordText(masked);
}

constexpr auto RigConnectionEventData::fields() {
  return std::tuple{record::field("connection_token", &RigConnectionEventData::connectionToken)};
}
VORLANE_DEFINE_VALUE_RECORD(RigConnectionEventData)

constexpr auto LoginTokenUpdateData::fields() {
  return std::tuple{record::field("correlation_id", &LoginTokenUpdateData::correlationId),
                    record::field("uid", &LoginTokenUpdateData::uid),
                    record::field("verified", &LoginTokenUpdateData::verified)};
}
VORLANE_DEFINE_VALUE_RECORD(LoginTokenUpdateData)

namespace sse_event {

constexpr auto RigConnectionCreate::fields() {
  // "type" is missing from this table on purpose: it has already been matched when the kind is
  // read, and SSEEvent::toJson adds it when writing.
  return std::tuple{record::field("data", &RigConnectionCreate::data), record::field("id", &RigConnectionCreate::id),
                    record::field("source", &RigConnectionCreate::source),
                    record::field("specversion", &RigConnectionCreate::specversion),
                    record::field("time", &RigConnectionCreate::time)};
}
VORLANE_DEFINE_VALUE_RECORD(RigConnectionCreate)

constexpr auto SubscriptionSet::fields() {
  // Here "data" is a list of subscriptions, where the other kinds hold a single payload.
  return std::tuple{record::field("data", &SubscriptionSet::data), record::field("id", &SubscriptionSet::id),
                    record::field("source", &SubscriptionSet::source),
                    record::field("specversion", &SubscriptionSet::specversion),
                    record::field("time", &SubscriptionSet::time)};
}
VORLANE_DEFINE_VALUE_RECORD(SubscriptionSet)

constexpr auto LoginTokenUpdate::fields() {
  return std::tuple{record::field("data", &LoginTokenUpdate::data), record::field("id", &LoginTokenUpdate::id),
                    record::field("source", &LoginTokenUpdate::source),
                    record::field("specversion", &LoginTokenUpdate::specversion)};
}
VORLANE_DEFINE_VALUE_RECORD(LoginTokenUpdate)

// The record updates: a payload and the gateway's three members.
#define VORLANE_SSE_RECORD_EVENT(Type)                                                                           \
  constexpr auto Type::fields() {                                                                                \
    return std::tuple{record::field("data", &Type::data), record::field("id", &Type::id),                        \
                      record::field("source", &Type::source), record::field("specversion", &Type::specversion)}; \
  }                                                                                                              \
  VORLANE_DEFINE_VALUE_RECORD(Type)
VORLANE_SSE_RECORD_EVENT(RenderTokenBalanceUpdate)
VORLANE_SSE_RECORD_EVENT(CreatorDeltaUpdate)
VORLANE_SSE_RECORD_EVENT(ComposableFullUpdate)
VORLANE_SSE_RECORD_EVENT(ComposableDeltaUpdate)
VORLANE_SSE_RECORD_EVENT(ComposableVersionFullUpdate)
VORLANE_SSE_RECORD_EVENT(ComposableVersionDeltaUpdate)
VORLANE_SSE_RECORD_EVENT(TakeFullUpdate)
VORLANE_SSE_RECORD_EVENT(TakeDeltaUpdate)
VORLANE_SSE_RECORD_EVENT(RenderFullUpdate)
VORLANE_SSE_RECORD_EVENT(RenderDeltaUpdate)
VORLANE_SSE_RECORD_EVENT(JobsFullUpdate)
VORLANE_SSE_RECORD_EVENT(WorkspaceFullUpdate)
VORLANE_SSE_RECORD_EVENT(WorkspaceDeltaUpdate)
#undef VORLANE_SSE_RECORD_EVENT
}  // namespace sse_event

namespace {

template <std::size_t I>
std::optional<SSEEvent> readSseKind(const Json& json, std::string_view type) {
  // This must be if constexpr: with a plain if, Alternative<I> would also be instantiated one past
  // the last kind.
  if constexpr (I == SSEEvent::kAlternatives) {
    return std::nullopt;
  } else {
    using Alt = SSEEvent::Alternative<I>;
    if (type != Alt::kText) return readSseKind<I + 1>(json, type);
    // Once the type matches, no other kind is tried, and an error thrown while reading the members
    // goes straight to the caller.
    return SSEEvent(Alt::fromJson(json));
  }
}

}  // namespace

SSEEvent SSEEvent::fromJson(const Json& json) {
  // Without this check a list or a number would be reported as having a bad "type" instead of
  // being the wrong shape altogether.
  if (!json.is_object()) throw JsonReadError({}, "SSEEvent", "expected object, got " + json::typeNameOf(json));
  const auto it = json.find("type");
  const bool text = it != json.end() && it->is_string();
  std::optional<SSEEvent> out;
  // get_ref throws on a value that isn't a string, so it runs only after the text check.
  if (text) out = readSseKind<0>(json, it->get_ref<const std::string&>());
  if (!out) {
    // A missing "type" and a null one both show as null, text shows without extra quotes, and
    // anything else as its JSON, so a "type" of 5 gives `Invalid union type "5"!`.
    const std::string shown = it == json.end() || it->is_null() ? "null"
                              : it->is_string()                 ? it->get<std::string>()
                                                                : it->dump();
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
  // Mixing in the index sets apart kinds whose members hash alike: a member hash of 10 gives 311
  // at index 1 and 314 at index 4. The arithmetic is unsigned, so overflow just wraps.
  return match([this](const auto& alt) { return alt.hash() * 31u + static_cast<std::uint32_t>(index()); });
}

// The view points at a static constant of the kind, so it stays valid after the event is gone.
std::string_view SSEEvent::type() const {
  return match([](const auto& alt) -> std::string_view { return std::remove_cvref_t<decltype(alt)>::kText; });
}

}  // namespace vorlane
