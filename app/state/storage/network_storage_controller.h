#pragma once

// The GraphQL query cache's box, as a storage area.

#include <string>

#include "app/state/storage/base_storage_controller.h"
#include "app/utils/json.h"

namespace vorlane {

// A record as the size estimate counts it: {key: value, key: value}, texts unquoted, lists as
// [item, item].
std::string queryCacheRecordText(const Json& record);

class NetworkStorageController final : public BaseStorageController {
 public:
  QCoro::Task<> clearStorage() override;

 protected:
  // Characters of every record's text form, in MB: an estimate, not the box file's size.
  QCoro::Task<double> computeSize() override;
};

extern const state::NotifierProvider<NetworkStorageController> networkStorageControllerProvider;

}  // namespace vorlane
