#pragma once

// The runtime every generated area includes, compiled once for the library.

#include <nlohmann/json.hpp>

#include "gql/runtime/fetch_policy.h"
#include "gql/runtime/record_base_impl.h"
#include "gql/runtime/request.h"
