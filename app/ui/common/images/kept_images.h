#pragma once

// The images drawn last, each under the key it was drawn for, the one asked for latest first: a
// screen shows a few looks over and over (a grid's empty squares, its cards' icons), and items of
// one look share one image instead of drawing it each. Kept per thread by its users: a scene
// graph may render on a thread of its own.

#include <QImage>

#include <cstddef>
#include <deque>
#include <utility>

namespace vorlane {

template <typename Key, std::size_t kKept>
class KeptImages {
 public:
  // The image kept for `key`, else the one `draw()` makes, kept in place of the one asked for
  // least lately.
  template <typename Draw>
  QImage imageFor(const Key& key, Draw&& draw) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->first == key) {
        if (it != kept_.begin()) {
          auto hit = std::move(*it);
          kept_.erase(it);
          kept_.push_front(std::move(hit));
        }
        return kept_.front().second;
      }
    }
    QImage image = std::forward<Draw>(draw)();
    if (kept_.size() >= kKept) kept_.pop_back();
    kept_.emplace_front(key, image);
    return image;
  }

 private:
  std::deque<std::pair<Key, QImage>> kept_;
};

}  // namespace vorlane
