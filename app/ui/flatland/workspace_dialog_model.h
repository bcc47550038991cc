/*
 * Declares two view models that each publish one value snapshot to QML through a state property.
 * Both rebuild the snapshot in update() after a provider or a followed name changes, and emit
 * stateChanged when it differs from the last. The dialog model also writes the selection, while
 * the selector model only reads it; they share no pointer and meet in the application's state.
 */
#pragma once

// The workspace dialog and the selector above the navigation column: the account's own and member
// workspaces, their live names, and the application-wide selection.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

#include "app/data_models/creators/creator_full.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/flatland/workspace_names.h"

namespace vorlane {

// Each workspace of the account lands in exactly one list. Positions here are the indexes that the
// dialog's select methods take.
struct WorkspaceSections {
  std::vector<WorkspaceBase> own;
  std::vector<WorkspaceBase> member;
};

// Split by owner, each in the account's order.
WorkspaceSections splitWorkspaces(const CreatorFull& account);

// One workspace of the dialog.
struct WorkspaceDialogRow {
  Q_GADGET
  QML_VALUE_TYPE(workspaceDialogRow)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(bool selected MEMBER selected)

 public:
  QString label;
  bool selected = false;
  // Lets whole views be compared, so an unchanged rebuild can go unannounced.
  bool operator==(const WorkspaceDialogRow&) const = default;
};

// What the dialog shows.
struct WorkspaceDialogView {
  Q_GADGET
  QML_VALUE_TYPE(workspaceDialogView)
  Q_PROPERTY(bool defaultSelected MEMBER defaultSelected)
  Q_PROPERTY(QList<vorlane::WorkspaceDialogRow> ownRows MEMBER ownRows)
  Q_PROPERTY(QList<vorlane::WorkspaceDialogRow> memberRows MEMBER memberRows)

 public:
  // True exactly when no workspace is selected, so it can also be false with no row marked, if the
  // selected workspace is not in either list.
  bool defaultSelected = true;
  QList<WorkspaceDialogRow> ownRows;
  QList<WorkspaceDialogRow> memberRows;
  bool operator==(const WorkspaceDialogView&) const = default;
};

// Holds the split account beside the rows shown, so that a row index can be turned back into a
// workspace.
class WorkspaceDialogModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::WorkspaceDialogView state READ state NOTIFY stateChanged)

 public:
  explicit WorkspaceDialogModel(QObject* parent = nullptr);

  const WorkspaceDialogView& state() const { return state_; }

  Q_INVOKABLE void selectDefault();
  Q_INVOKABLE void selectOwn(int index);
  Q_INVOKABLE void selectMember(int index);

 signals:
  void stateChanged();

 private:
  void attach(state::Container& container) override;
  void update();

  std::vector<state::Subscription> subscriptions_;
  // Holds a pointer to this model and calls its update() when a followed workspace changes.
  WorkspaceNames names_;
  // Replaced in each update() along with the rows; the two must stay in the same order.
  WorkspaceSections sections_;
  WorkspaceDialogView state_;
};

// What the selector shows.
struct WorkspaceSelectorView {
  Q_GADGET
  QML_VALUE_TYPE(workspaceSelectorView)
  Q_PROPERTY(QString label MEMBER label)

 public:
  QString label = QStringLiteral("Default Workspace");
  bool operator==(const WorkspaceSelectorView&) const = default;
};

// Shows the selected workspace's label and has no way to change the selection.
class WorkspaceSelectorModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::WorkspaceSelectorView state READ state NOTIFY stateChanged)

 public:
  explicit WorkspaceSelectorModel(QObject* parent = nullptr);
  const WorkspaceSelectorView& state() const { return state_; }

 signals:
  void stateChanged();

 private:
  void attach(state::Container& container) override;
  void update();

  std::vector<state::Subscription> subscriptions_;
  WorkspaceNames names_;
  WorkspaceSelectorView state_;
};

}  // namespace vorlane
