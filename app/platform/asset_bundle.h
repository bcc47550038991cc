#pragma once

// Files shipped inside the application, by their path below the application's root
// ("assets/json/remote_config_defaults.json").

#include <string>

#include <QCoro/QCoroTask>

namespace vorlane {

class AssetBundle {
 public:
  virtual ~AssetBundle() = default;
  // The file's text; raises std::runtime_error naming the path when it is not shipped.
  virtual QCoro::Task<std::string> loadString(std::string path) = 0;
};

// The files compiled into the application's resources.
class ResourceAssetBundle final : public AssetBundle {
 public:
  QCoro::Task<std::string> loadString(std::string path) override;
};

}  // namespace vorlane
