// Reading composable records from outside text (a REST reply, a stream payload, a cached copy).
// Whatever the bytes, a read either fails with a JsonReadError that names the record (and the key,
// when the text was an object), or gives a record whose written text reads back to an equal
// record that hashes alike, writes the same text and prints.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/data_models/composables/composable.h"
#include "app/data_models/composables/composable_type/composable_type.h"
#include "app/data_models/composables/composable_version.h"
#include "app/utils/json.h"

namespace {

[[noreturn]] void composableFuzzFault(std::string_view record, const std::string& what) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(record.size()), record.data(), what.c_str());
  std::abort();
}

template <class T>
void composableFuzzRead(std::string_view text) {
  vorlane::Json json;
  try {
    json = vorlane::json::parse(text, T::kName);
  } catch (const vorlane::JsonReadError& e) {
    if (e.typeName() != T::kName) composableFuzzFault(T::kName, "a malformed text named " + e.typeName());
    return;
  }
  std::optional<T> read;
  try {
    read.emplace(T::fromJson(json));
  } catch (const vorlane::JsonReadError& e) {
    if (e.typeName() != T::kName) composableFuzzFault(T::kName, "failure named " + e.typeName() + ": " + e.what());
    if (json.is_object() && e.key().empty())
      composableFuzzFault(T::kName, std::string("failure names no key: ") + e.what());
    return;
  } catch (const std::exception& e) {
    composableFuzzFault(T::kName, std::string("failure of another kind: ") + e.what());
  }
  try {
    // What the local cache keeps is the written text, so it must read back as it was.
    const std::string written = read->toJson().dump();
    const T back = T::fromJson(vorlane::json::parse(written, T::kName));
    if (!(back == *read)) composableFuzzFault(T::kName, "read back unequal: " + written);
    if (back.hash() != read->hash()) composableFuzzFault(T::kName, "read back hashes apart: " + written);
    if (back.toJson().dump() != written) composableFuzzFault(T::kName, "written again differently: " + written);
    if (read->toString().empty()) composableFuzzFault(T::kName, "empty text form");
  } catch (const std::exception& e) {
    composableFuzzFault(T::kName, std::string("written record fails: ") + e.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  composableFuzzRead<vorlane::ComposableVersion>(text);
  composableFuzzRead<vorlane::Composable>(text);
  // The kind alone as well: mutations reach its unions without keeping a whole version valid.
  composableFuzzRead<vorlane::ComposableType>(text);
  return 0;
}
