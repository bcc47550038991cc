// The fast JSON reading object: simdjson's documents as the toolkit's values
// (app/utils/json_fast_reading.h).

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "app/utils/json_fast_reading.h"

namespace vorlane {
namespace {

using Json = nlohmann::ordered_json;

// Builds the toolkit's value from the reader's document: what nlohmann's parser builds from
// the same text, a repeated key keeping its first place and its last value.
void buildFrom(simdjson::dom::element e, Json& out) {
  using Type = simdjson::dom::element_type;
  switch (e.type()) {
    case Type::OBJECT: {
      const simdjson::dom::object fields(e);
      out = Json::object();
      auto& members = out.get_ref<Json::object_t&>();
      // Room for every field at once; repeated keys only leave some of it unused.
      members.reserve(fields.size());
      for (const auto field : fields) {
        Json* slot = nullptr;
        // The members lie in a plain list in document order, so a repeated key is found by walking
        // it. {"a":1,"b":2,"a":3} ends as a = 3, b = 2.
        for (auto& member : members) {
          if (member.first == field.key) {
            slot = &member.second;
            break;
          }
        }
        if (!slot) {
          slot =
              &members.emplace_back(std::piecewise_construct, std::forward_as_tuple(field.key), std::forward_as_tuple())
                   .second;
        }
        // Each case assigns the whole value, so a repeated key replaces its earlier value and
        // never merges with it.
        buildFrom(field.value, *slot);
      }
      return;
    }
    case Type::ARRAY: {
      const simdjson::dom::array items(e);
      out = Json::array();
      auto& values = out.get_ref<Json::array_t&>();
      values.reserve(items.size());
      // The reference from emplace_back is filled before the next item is appended, so growth of
      // the list cannot invalidate it in use.
      for (const auto item : items) buildFrom(item, values.emplace_back());
      return;
    }
    case Type::STRING:
      // Copied, because the view points into the reader's own memory, which its next parse
      // overwrites.
      out = std::string(std::string_view(e));
      return;
    case Type::INT64: {
      // nlohmann keeps every integer without a sign unsigned.
      const std::int64_t v = std::int64_t(e);
      // simdjson reports 5 as INT64 and only values above the signed range as UINT64; this test
      // makes both unsigned, while -5 stays signed.
      if (v >= 0) {
        out = static_cast<std::uint64_t>(v);
      } else {
        out = v;
      }
      return;
    }
    case Type::UINT64:
      out = std::uint64_t(e);
      return;
    case Type::DOUBLE:
      out = double(e);
      return;
    case Type::BOOL:
      out = bool(e);
      return;
    case Type::NULL_VALUE:
      out = nullptr;
      return;
  }
}

}  // namespace
}  // namespace vorlane

extern "C" __attribute__((visibility("default"))) bool vorlane_json_fast_read(std::string_view text,
                                                                              std::size_t keptReaderMaxBytes,
                                                                              nlohmann::ordered_json& out) {
  // Keeps its buffers from call to call, one parser for each thread, as a parser cannot serve two
  // parses at once.
  thread_local simdjson::dom::parser kept;
  std::optional<simdjson::dom::parser> own;
  // A text above the limit gets a parser that is freed on return, so one large document does not
  // leave the kept one holding that much memory. A text of exactly the limit still uses the kept
  // one.
  simdjson::dom::parser& reader = text.size() <= keptReaderMaxBytes ? kept : own.emplace();
  const simdjson::simdjson_result<simdjson::dom::element> doc = reader.parse(text.data(), text.size());
  // On failure `out` has not been touched.
  if (doc.error() != simdjson::SUCCESS) return false;
  vorlane::buildFrom(doc.value_unsafe(), out);
  return true;
}

static_assert(std::is_same_v<decltype(&vorlane_json_fast_read), vorlane::JsonFastRead>);
