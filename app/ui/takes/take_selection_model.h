#pragma once

// The selection of a scene page's take list as its rows see it: the page's selected takes, which
// its render list filters by, rather than a selection of the list's own.

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <QStringList>

#include "app/ui/common/feeds/block_selection_model.h"

namespace vorlane {

class TakeSelectionModel : public BlockSelectionModel {
  Q_OBJECT
  QML_ELEMENT
  // The base's, named again for the QML tooling, which does not follow the base type.
  Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
  Q_PROPERTY(QStringList rowIds READ rowIds WRITE setRowIds NOTIFY rowIdsChanged)

 public:
  using BlockSelectionModel::BlockSelectionModel;

  // A secondary click on a row outside the selection makes that row the selection; gives the
  // selection the row's menu acts on.
  Q_INVOKABLE QStringList selectForMenu(const QString& uid);

 protected:
  const BlockSelectionSet& current() const override;
  void replace(BlockSelectionSet next) override;
  void follow() override;
};

}  // namespace vorlane
