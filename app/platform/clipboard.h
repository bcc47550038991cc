#pragma once

// The system clipboard, behind an interface so tests can see what was copied.

#include <QString>

namespace vorlane {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // `sensitive` marks the entry as a secret for clipboard managers that honour the hint.
  virtual void setText(const QString& text, bool sensitive = false) = 0;
  virtual QString text() const = 0;
  virtual void clear() = 0;
};

class QtClipboard final : public Clipboard {
 public:
  void setText(const QString& text, bool sensitive = false) override;
  QString text() const override;
  void clear() override;
};

}  // namespace vorlane
