#pragma once

// QtKeychain lives in an object of its own beside the application (libvorlane_keyring_jobs.so),
// opened by the first keyring call: the landing makes none before its first frame, and a start
// maps QtKeychain no more. The two sides meet through this header alone: a call goes in as plain
// values and its answer comes back, once, to a callback on the thread that started it.

#include <QString>

#include <functional>

namespace vorlane {

struct KeyringCall {
  enum class Kind { Read, Write, Remove };
  Kind kind = Kind::Read;
  QString service;
  QString key;
  QString secret;  // what a write stores
};

struct KeyringAnswer {
  // QtKeychain's error codes: the store tells the first two apart, and answers the third itself
  // when the object cannot be opened.
  static constexpr int kNoError = 0;
  static constexpr int kEntryNotFound = 1;
  static constexpr int kNoBackendAvailable = 5;
  int error = kNoError;
  QString errorString;
  QString secret;  // what a read found
};

// Starts the call on the keyring; never with QtKeychain's plain-file fallback.
using KeyringStart = void (*)(const KeyringCall& call, std::function<void(const KeyringAnswer&)> answered);
inline constexpr const char* kKeyringStart = "vorlane_keyring_start";

}  // namespace vorlane
