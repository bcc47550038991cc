#pragma once

// The export of a take's capture files into a folder the user chose: each ticked file copied from
// the dependencies folder under its export name. One holder per export dialog, as the render
// export has, so a dialog opened while the last still fades out starts idle.

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/state/container.h"

namespace vorlane {

struct TakeFileCopy {
  QString label;
  std::optional<QString> source;  // none when the take has no such file
  QString targetName;
};

struct TakeFileCopyOutcome {
  int landed = 0;
  QStringList problems;  // "<label>: <why>" per file that did not land
  bool operator==(const TakeFileCopyOutcome&) const = default;
};

// Copies each file under a hidden temporary name in `folder`, then renames it into place, so a
// failed copy leaves no partial file under the final name and an older export of the name is
// replaced in one step. Blocking: run it on a worker.
TakeFileCopyOutcome copyTakeFiles(const std::vector<TakeFileCopy>& files, const QString& folder,
                                  const QString& temporaryList = {});

struct TakeExportState {
  bool copying = false;
  // What the last export landed; none before the first.
  std::optional<TakeFileCopyOutcome> outcome;
  bool operator==(const TakeExportState&) const = default;
};

class TakeExportController final : public state::StateHolder<TakeExportState> {
 public:
  explicit TakeExportController(const std::string& /*dialog*/) {}

  // Copies the files into the folder on a worker and returns what landed; an empty outcome while
  // another export of this dialog still copies.
  QCoro::Task<TakeFileCopyOutcome> exportFiles(QString folder, std::vector<TakeFileCopy> files);

 protected:
  TakeExportState build() override { return {}; }
};

// One holder per export dialog (a key unique to it), while that dialog observes it.
extern const state::NotifierFamily<TakeExportController, std::string> takeExportProvider;

}  // namespace vorlane
