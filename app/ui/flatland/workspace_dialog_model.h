#pragma once

// The workspace dialog and the selector above the navigation column: the account's own and member
// workspaces, their live names, and the application-wide selection.

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "app/data_models/creators/creator_full.h"
#include "app/ui/common/container_view_model.h"
#include "app/ui/flatland/workspace_names.h"

namespace vorlane {

struct WorkspaceSections {
  std::vector<WorkspaceBase> own;
  std::vector<WorkspaceBase> member;
};

// Split by owner, each in the account's order.
WorkspaceSections splitWorkspaces(const CreatorFull& account);

class WorkspaceDialogModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool defaultSelected READ defaultSelected NOTIFY changed)
  // Rows as {label, selected}.
  Q_PROPERTY(QVariantList ownRows READ ownRows NOTIFY changed)
  Q_PROPERTY(QVariantList memberRows READ memberRows NOTIFY changed)

 public:
  explicit WorkspaceDialogModel(QObject* parent = nullptr);

  bool defaultSelected() const { return defaultSelected_; }
  QVariantList ownRows() const { return ownRows_; }
  QVariantList memberRows() const { return memberRows_; }

  Q_INVOKABLE void selectDefault();
  Q_INVOKABLE void selectOwn(int index);
  Q_INVOKABLE void selectMember(int index);

 signals:
  void changed();

 private:
  void attach(state::Container& container) override;
  void update();

  std::vector<state::Subscription> subscriptions_;
  WorkspaceNames names_;
  WorkspaceSections sections_;
  bool defaultSelected_ = true;
  QVariantList ownRows_;
  QVariantList memberRows_;
};

class WorkspaceSelectorModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString label READ label NOTIFY changed)

 public:
  explicit WorkspaceSelectorModel(QObject* parent = nullptr);
  QString label() const { return label_; }

 signals:
  void changed();

 private:
  void attach(state::Container& container) override;
  void update();

  std::vector<state::Subscription> subscriptions_;
  WorkspaceNames names_;
  QString label_ = QStringLiteral("Default Workspace");
};

}  // namespace vorlane
