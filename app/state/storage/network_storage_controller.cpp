/*
 * Estimates the size of the GraphQL cache by writing each record out as text and adding up the
 * lengths, and empties the cache on request. Both paths await the same repository handle. A clear
 * is bracketed by beginClear and either failClear or a new measurement.
 */
#include "app/state/storage/network_storage_controller.h"

#include <QString>

#include "app/state/await_async.h"
#include "app/state/storage/storage_repository_provider.h"
#include "app/utils/async.h"
#include "lib/text/real_text.h"

namespace vorlane {

// Recurses through lists and objects, so nested texts lose their quotes too: {"a": [1, "x"]}
// becomes {a: [1, x]}, which counts as 11 characters.
std::string queryCacheRecordText(const Json& record) {
  if (record.is_string()) return record.get<std::string>();
  if (record.is_object() || record.is_array()) {
    const bool object = record.is_object();
    std::string out = object ? "{" : "[";
    bool first = true;
    for (auto it = record.begin(); it != record.end(); ++it) {
      if (!first) out += ", ";
      first = false;
      if (object) out += it.key() + ": ";
      out += queryCacheRecordText(*it);
    }
    return out + (object ? "}" : "]");
  }
  if (record.is_number_float()) return realText(record.get<double>());
  return record.dump();
}

QCoro::Task<double> NetworkStorageController::computeSize() {
  state::Container& container = ref().container();
  const auto box = co_await state::awaitData(container, storageRepositoryProvider);
  double characters = 0;
  for (const auto& key : box->graphqlKeys()) {
    // Counted in UTF-16 units, as the text's length is everywhere else in the interface.
    characters += QString::fromStdString(queryCacheRecordText(box->graphqlRecord(key))).size();
  }
  co_return characters / kBytesPerMb;
}

QCoro::Task<> NetworkStorageController::clearStorage() {
  const state::WorkGuard guard = this->guard();
  state::Container& container = ref().container();
  beginClear();
  // Holds a failure of either await, opening or clearing, until the handler is left, since
  // co_await is not allowed inside it.
  std::exception_ptr failure;
  try {
    const auto box = co_await state::awaitData(container, storageRepositoryProvider);
    co_await box->clearAllBoxes();
  } catch (...) {
    failure = std::current_exception();
  }
  // After the awaits the controller may have expired; nothing of it may be touched before this
  // check.
  if (guard.expired()) co_return;
  if (failure) {
    co_await failClear(failure, "clear network storage");
    co_return;
  }
  // The deletions are already visible in the box; the new size need not wait for the file.
  launch(measure(), "network storage measure");
}

const state::NotifierProvider<NetworkStorageController> networkStorageControllerProvider(
    "networkStorageControllerProvider");

}  // namespace vorlane
