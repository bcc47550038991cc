/*
 * Walks a JSON tree recursively: an object adds up its entry hashes, so order drops out, while an
 * array chains its element hashes, so position counts.
 */
#include "app/data_models/common/value_record_impl.h"

namespace vorlane::record::detail {

// Agrees with json::equalIgnoringOrder: key order does not count, numbers hash by value.
std::uint32_t jsonHash(const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: {
      std::uint32_t sum = 0;
      // Key and value are combined before the wrapping addition, so swapping the values of two
      // keys changes the terms being added.
      for (auto it = v.begin(); it != v.end(); ++it) sum += hashCombine(textHash(it.key()), jsonHash(it.value()));
      return hashFinish(hashCombine(7, sum));
    }
    case Json::value_t::array: {
      std::uint32_t h = 11;
      for (const auto& e : v) h = hashCombine(h, jsonHash(e));
      return hashFinish(h);
    }
    case Json::value_t::string:
      return textHash(v.get_ref<const std::string&>());
    case Json::value_t::boolean:
      return boolHash(v.get<bool>());
    case Json::value_t::number_integer:
      return intHash(v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return realHash(v.get<double>());
    default:
      // Null lands here.
      return 0;
  }
}

}  // namespace vorlane::record::detail
