/*
 * Closes FetchPolicy to a fixed set of values: the constructor taking an index is private, open
 * only to the class and its EnumBase.
 */
#pragma once

#include "gql/runtime/typed.h"

namespace vorlane::gql {

// Cache behaviour of one request.
class FetchPolicy : public EnumBase<FetchPolicy> {
 public:
  static const FetchPolicy CacheFirst, CacheAndNetwork, NetworkOnly, CacheOnly, NoCache;
  static const EnumDesc& descriptor() { return kFetchPolicy; }

 private:
  friend class EnumBase<FetchPolicy>;
  constexpr explicit FetchPolicy(int i) : EnumBase(i) {}
};
// Each index is a position in kFetchPolicyValues of serializers.cpp, so both lists must keep the
// same order.
inline constexpr FetchPolicy FetchPolicy::CacheFirst{0};
inline constexpr FetchPolicy FetchPolicy::CacheAndNetwork{1};
inline constexpr FetchPolicy FetchPolicy::NetworkOnly{2};
inline constexpr FetchPolicy FetchPolicy::CacheOnly{3};
inline constexpr FetchPolicy FetchPolicy::NoCache{4};

}  // namespace vorlane::gql
