#pragma once

// A C library opened when a feature first needs it rather than at start, so that a start maps
// neither it nor the libraries it brings. Once open it stays for the rest of the run: the
// functions taken from it may be held anywhere.

#include <QLibrary>

#include <string>
#include <type_traits>

namespace vorlane {

class LibraryOnFirstUse {
 public:
  // `shown` names the library in failures, e.g. "libmpv".
  LibraryOnFirstUse(const QString& name, int soversion, std::string shown) : library_(name, soversion), shown_(std::move(shown)) {
    library_.setLoadHints(QLibrary::PreventUnloadHint);
  }

  // False, with the reason in failure(), when the library cannot be opened.
  bool load() {
    if (library_.load()) return true;
    failure_ = shown_ + " could not be loaded: " + library_.errorString().toStdString();
    return false;
  }

  // Sets `slot` to the library's function `name`; the first one missing is named in failure().
  template <typename Slot>
  void resolve(Slot& slot, const char* name) {
    static_assert(std::is_pointer_v<Slot>, "a function pointer is resolved");
    slot = reinterpret_cast<Slot>(library_.resolve(name));
    if (!slot && failure_.empty()) failure_ = shown_ + " has no " + name;
  }

  // Empty while every step so far succeeded.
  const std::string& failure() const { return failure_; }

 private:
  QLibrary library_;
  std::string shown_;
  std::string failure_;
};

}  // namespace vorlane
