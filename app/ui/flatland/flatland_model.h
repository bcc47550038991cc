#pragma once

// The main window: the destinations of the navigation column, the page shown, the end drawer's
// content, the profile menu, and the way back to the sign-in flow.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QString>

#include <vector>

#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"

namespace vorlane {

// The main window's kinds, on a base of their own so that the snapshot before it can name them
// (`FlatlandKinds.Jobs` in QML: QML tooling of Qt 6.4 finds no enum of a base through the model).
class FlatlandKinds : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of the main window")

 public:
  // What the end drawer shows.
  enum class EndTab { None, Jobs, SoftwareConnections };
  Q_ENUM(EndTab)
  // The pages of the navigation column.
  enum class Destination { Scenes, Assets, Settings, Dev };
  Q_ENUM(Destination)

  using ContainerViewModel::ContainerViewModel;
};

// One entry of the navigation column.
struct FlatlandDestinationEntry {
  Q_GADGET
  QML_VALUE_TYPE(flatlandDestinationEntry)
  Q_PROPERTY(QString label MEMBER label)
  // A FlatlandKinds::Destination, as an int (see contentDisplayType.kind): it draws the icon.
  Q_PROPERTY(int destination MEMBER destination)
  // Names its item.
  Q_PROPERTY(QString name MEMBER name)

 public:
  QString label;
  int destination = 0;
  QString name;
  bool operator==(const FlatlandDestinationEntry&) const = default;
};

// What the main window shows.
struct FlatlandView {
  Q_GADGET
  QML_VALUE_TYPE(flatlandView)
  Q_PROPERTY(QList<vorlane::FlatlandDestinationEntry> destinations MEMBER destinations)
  Q_PROPERTY(int selectedIndex MEMBER selectedIndex)
  Q_PROPERTY(bool superCreator MEMBER superCreator)
  // The developer page is built for a super creator, and stays while it is shown after the flag
  // turned off.
  Q_PROPERTY(bool devPageShown MEMBER devPageShown)
  // A FlatlandKinds::EndTab, as an int (see contentDisplayType.kind).
  Q_PROPERTY(int endTabMode READ endTabModeValue)
  Q_PROPERTY(bool profileShown MEMBER profileShown)
  Q_PROPERTY(QString profileName MEMBER profileName)
  Q_PROPERTY(QString profileInitials MEMBER profileInitials)
  Q_PROPERTY(QString profilePicture MEMBER profilePicture)

 public:
  QList<FlatlandDestinationEntry> destinations;
  int selectedIndex = 0;
  bool superCreator = false;
  bool devPageShown = false;
  FlatlandKinds::EndTab endTabMode = FlatlandKinds::EndTab::None;
  bool profileShown = false;
  QString profileName;
  QString profileInitials;
  QString profilePicture;
  int endTabModeValue() const { return static_cast<int>(endTabMode); }
  bool operator==(const FlatlandView&) const = default;
};

class FlatlandModel : public FlatlandKinds {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::FlatlandView state READ state NOTIFY stateChanged)

 public:
  explicit FlatlandModel(QObject* parent = nullptr);
  ~FlatlandModel() override;

  const FlatlandView& state() const { return state_; }

  Q_INVOKABLE void tapDestination(int index);
  // Signs the user out of the sign-in service; the sign-in state follows.
  Q_INVOKABLE void logout();
  // Jobs or SoftwareConnections.
  Q_INVOKABLE void openEndTab(vorlane::FlatlandKinds::EndTab tab);

 signals:
  void stateChanged();
  void openEndDrawerRequested();

 private:
  void attach(state::Container& container) override;
  void update();

  std::vector<state::Subscription> subscriptions_;
  FlatlandView state_;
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
