#pragma once

// Checks shared by the record tests: a record written and read back, and the failure of a read.

#include <gtest/gtest.h>

#include <string>

#include "app/utils/json.h"

namespace vorlane::testing_records {

// Written, read back and written again: equal, hashing alike, the same JSON text.
template <class T>
void expectRoundTrip(const T& value) {
  const Json written = value.toJson();
  const T back = T::fromJson(written);
  EXPECT_EQ(back, value) << written.dump();
  EXPECT_EQ(back.hash(), value.hash());
  EXPECT_EQ(back.toJson().dump(), written.dump());
}

// Reads `text` as a T and writes it back; a failed read gives "error <key>: <message>".
template <class T>
std::string rewrite(const std::string& text) {
  try {
    return T::fromJson(Json::parse(text)).toJson().dump();
  } catch (const JsonReadError& e) {
    return "error " + e.key() + ": " + e.message();
  }
}

// The failure of reading `json` as a T, as "<record> <key>: <message>", or "no failure".
template <class T>
std::string readFailure(const Json& json) {
  try {
    T::fromJson(json);
  } catch (const JsonReadError& e) {
    return e.typeName() + " " + e.key() + ": " + e.message();
  }
  return "no failure";
}

}  // namespace vorlane::testing_records
