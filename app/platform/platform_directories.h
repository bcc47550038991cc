#pragma once

// The four platform folders the application keeps its files under.

#include <QString>

#include <memory>

namespace vorlane {

class PlatformDirectories {
 public:
  virtual ~PlatformDirectories() = default;
  virtual QString applicationSupport() const = 0;
  virtual QString caches() const = 0;
  virtual QString documents() const = 0;
  virtual QString temporary() const = 0;
};

// The platform's own folders, from QStandardPaths.
class QtPlatformDirectories final : public PlatformDirectories {
 public:
  QString applicationSupport() const override;
  QString caches() const override;
  QString documents() const override;
  QString temporary() const override;
};

// All four folders below one root (tests, demo runs): "Application Support", "Caches",
// "Documents" and "tmp".
class RootedPlatformDirectories final : public PlatformDirectories {
 public:
  explicit RootedPlatformDirectories(QString root) : root_(std::move(root)) {}
  QString applicationSupport() const override;
  QString caches() const override;
  QString documents() const override;
  QString temporary() const override;

 private:
  QString root_;
};

}  // namespace vorlane
