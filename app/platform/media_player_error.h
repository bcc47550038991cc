#pragma once

#include <stdexcept>

namespace vorlane {

// A media player that cannot load its library, start, open or draw.
class MediaPlayerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vorlane
