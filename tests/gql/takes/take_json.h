#pragma once

// JSON pieces shared by the take record tests.

#include <string>
#include <vector>

#include "tests/support/gql_records.h"

namespace vorlane::gql::test {

using testing_support::keysOf;

// A take peek object as the service sends it, with every member.
inline Json fullPeek(Json status = Json{{"__typename", "DefaultTakeStatus"}, {"message", "ok"}}) {
  return Json{{"take_duration_seconds", 12},
              {"thumbnail_download_url", "https://cdn.example/t1.png"},
              {"take_type_key", "VideoARTakeType"},
              {"aspect_ratio_as_fraction", 0.5625},
              {"status", std::move(status)},
              {"nested_updated_at", "2024-03-01T10:00:02.000Z"},
              {"updated_at", "2024-03-01T10:00:01.000Z"},
              {"created_at", "2024-03-01T10:00:00.000Z"},
              {"sequence_number", 3},
              {"content_version", 2},
              {"uid", "take-1"},
              {"id", 41},
              {"__typename", "TakePeek"}};
}

inline Json withoutKey(Json j, const char* key) {
  j.erase(key);
  return j;
}

}  // namespace vorlane::gql::test
