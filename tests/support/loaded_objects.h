#pragma once

#include <link.h>

#include <string>
#include <vector>

namespace vorlane::fakes {

// The files of the shared objects this process has loaded.
inline std::vector<std::string> loadedObjects() {
  std::vector<std::string> out;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name && *info->dlpi_name)
          static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        return 0;
      },
      &out);
  return out;
}

}  // namespace vorlane::fakes
