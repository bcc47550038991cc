/*
 * Finds the keyring entry point on first use and hands later callers the same stored function
 * pointer.
 */
#include "app/platform/keyring_jobs.h"

#include "app/utils/library_on_first_use.h"

namespace vorlane {

KeyringStart keyringStart() {
  static const auto start = LibraryOnFirstUse::entryBesideThisCode<KeyringStart>(
      QStringLiteral("libvorlane_keyring_jobs.so"), "the keyring calls", kKeyringStart);
  return start;
}

}  // namespace vorlane
