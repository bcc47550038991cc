#pragma once

// One tickable row of an export dialog (an ExportCheckRow): a take's capture option or a render's
// listed artifact.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace vorlane {

struct ExportCheckItem {
  Q_GADGET
  QML_VALUE_TYPE(exportCheckItem)
  // What the dialog's `toggle` takes: the take's option, or the artifact's place in those fetched.
  Q_PROPERTY(int key MEMBER key)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(bool ticked MEMBER ticked)

 public:
  int key = 0;
  QString label;
  bool ticked = false;
  bool operator==(const ExportCheckItem&) const = default;
};

}  // namespace vorlane
