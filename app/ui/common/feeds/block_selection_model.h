#pragma once

// The selection of one block list as its rows see it: which ids are selected, how each row
// draws, and what a click does. The selection itself lives in the list's selection holder, which
// this keeps alive.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "app/state/common/block_selection.h"
#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"

namespace vorlane {

class HardwareKeyboard;

class BlockSelectionModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  // The list whose selection this is.
  Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
  // Every row's id, in display order.
  Q_PROPERTY(QStringList rowIds READ rowIds WRITE setRowIds NOTIFY rowIdsChanged)
  Q_PROPERTY(QStringList selected READ selected NOTIFY selectionChanged)
  // Moves whenever the selection or the rows change: row looks bind to it.
  Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

 public:
  explicit BlockSelectionModel(QObject* parent = nullptr);
  ~BlockSelectionModel() override;

  QString key() const { return key_; }
  void setKey(const QString& key);
  QStringList rowIds() const;
  void setRowIds(const QStringList& ids);
  QStringList selected() const;
  int revision() const { return revision_; }

  // Bindings pass `revision` along, so that they follow every change.
  Q_INVOKABLE bool isSelected(int index, int revision = 0) const;
  Q_INVOKABLE bool roundTop(int index, int revision = 0) const;
  Q_INVOKABLE bool roundBottom(int index, int revision = 0) const;
  // A left click on row `index` with the keyboard as it is now; `modifiers` are the click's.
  Q_INVOKABLE void click(int index, int modifiers);

 signals:
  void keyChanged();
  void rowIdsChanged();
  void selectionChanged();
  void revisionChanged();

 protected:
  // Where the selection is kept: blockSelectionFamily(key) unless a list keeps its own.
  virtual const BlockSelectionSet& current() const;
  virtual void replace(BlockSelectionSet next);
  virtual void follow();
  // Rows look again: the selection changed.
  void selectionMoved();

  state::Subscription subscription_;

 private:
  void attach(state::Container& container) override;
  void bump();

  std::shared_ptr<HardwareKeyboard> keyboard_;
  QString key_;
  std::vector<std::string> rowIds_;
  int revision_ = 0;
};

}  // namespace vorlane
