#pragma once

// The main window: the destinations of the navigation column, the page shown, the end drawer's
// content, the profile menu, and the way back to the sign-in flow.

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "app/state/container.h"
#include "app/ui/common/container_view_model.h"

namespace vorlane {

class FlatlandModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  // {label, destination, name} per entry: the Destination draws its icon, the name names its item.
  Q_PROPERTY(QVariantList destinations READ destinations NOTIFY changed)
  Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
  Q_PROPERTY(bool superCreator READ superCreator NOTIFY changed)
  // The developer page is built for a super creator, and stays while it is shown after the flag
  // turned off.
  Q_PROPERTY(bool devPageShown READ devPageShown NOTIFY changed)
  Q_PROPERTY(EndTab endTabMode READ endTabMode NOTIFY changed)
  Q_PROPERTY(bool profileShown READ profileShown NOTIFY changed)
  Q_PROPERTY(QString profileName READ profileName NOTIFY changed)
  Q_PROPERTY(QString profileInitials READ profileInitials NOTIFY changed)
  Q_PROPERTY(QString profilePicture READ profilePicture NOTIFY changed)

 public:
  // What the end drawer shows.
  enum class EndTab { None, Jobs, SoftwareConnections };
  Q_ENUM(EndTab)
  // The pages of the navigation column.
  enum class Destination { Scenes, Assets, Settings, Dev };
  Q_ENUM(Destination)

  explicit FlatlandModel(QObject* parent = nullptr);
  ~FlatlandModel() override;

  QVariantList destinations() const { return destinations_; }
  int selectedIndex() const { return selectedIndex_; }
  bool superCreator() const { return superCreator_; }
  bool devPageShown() const { return devPageShown_; }
  EndTab endTabMode() const { return endTabMode_; }
  bool profileShown() const { return profileShown_; }
  QString profileName() const { return profileName_; }
  QString profileInitials() const { return profileInitials_; }
  QString profilePicture() const { return profilePicture_; }

  Q_INVOKABLE void tapDestination(int index);
  // Signs the user out of the sign-in service; the sign-in state follows.
  Q_INVOKABLE void logout();
  // Jobs or SoftwareConnections.
  Q_INVOKABLE void openEndTab(vorlane::FlatlandModel::EndTab tab);

 signals:
  void changed();
  void openEndDrawerRequested();

 private:
  void attach(state::Container& container) override;
  void update();

  std::vector<state::Subscription> subscriptions_;
  QVariantList destinations_;
  int selectedIndex_ = 0;
  bool superCreator_ = false;
  bool devPageShown_ = false;
  EndTab endTabMode_ = EndTab::None;
  bool profileShown_ = false;
  QString profileName_;
  QString profileInitials_;
  QString profilePicture_;
};

struct TabDestination {
  QString label;
  FlatlandModel::Destination destination = FlatlandModel::Destination::Scenes;
  bool operator==(const TabDestination&) const = default;
};

// In display order; "Dev" only for a super creator.
std::vector<TabDestination> getTabDestinations(bool isSuperCreator);

// The Scenes tab's navigator: every bump of the pop counter sends it back to its first page.
class ScenesTabModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT

 public:
  using ContainerViewModel::ContainerViewModel;

 signals:
  void popRequested();

 private:
  void attach(state::Container& container) override;
  state::Subscription subscription_;
};

}  // namespace vorlane
