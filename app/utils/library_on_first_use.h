#pragma once

// A library opened when a feature first needs it rather than at start, so that a start maps
// neither it nor the libraries it brings. Once open it stays for the rest of the run: the
// functions taken from it may be held anywhere.

#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <type_traits>

namespace vorlane {

class LibraryOnFirstUse {
 public:
  // `shown` names the library in failures, e.g. "libmpv".
  LibraryOnFirstUse(const QString& name, int soversion, std::string shown)
      : library_(name, soversion), shown_(std::move(shown)) {
    library_.setLoadHints(QLibrary::PreventUnloadHint);
  }
  // An object of our own, by its file's path.
  LibraryOnFirstUse(const QString& fileName, std::string shown) : library_(fileName), shown_(std::move(shown)) {
    library_.setLoadHints(QLibrary::PreventUnloadHint);
  }

  // The path of `fileName` in the folder of the object that holds this code (the application or
  // the host's module): where the objects of our own that are opened on first use lie.
  static QString besideThisCode(const QString& fileName) {
    Dl_info here{};
    if (!dladdr(reinterpret_cast<void*>(&LibraryOnFirstUse::besideThisCode), &here) || !here.dli_fname) return fileName;
    return QFileInfo(QString::fromLocal8Bit(here.dli_fname)).absolutePath() + QLatin1Char('/') + fileName;
  }

  // The function `name` of an object of our own beside this code; null, with the reason said on
  // stderr, when it cannot be had. Its callers keep it in a static: the object opens once.
  template <typename Entry>
  static Entry entryBesideThisCode(const QString& fileName, std::string shown, const char* name) {
    LibraryOnFirstUse library(besideThisCode(fileName), std::move(shown));
    Entry entry = nullptr;
    if (library.load()) library.resolve(entry, name);
    if (!library.failure().empty()) std::fprintf(stderr, "%s\n", library.failure().c_str());
    return entry;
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
