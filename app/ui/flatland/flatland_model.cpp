/*
 * Turns the application's state providers into the one FlatlandView snapshot that the main window
 * draws, and passes taps back to those providers. attach() subscribes update() to the selected
 * page, the end-tab mode, the account and the simulator flag; update() rebuilds the whole view
 * from them and hands it to replaceSnapshot. The tap, logout and end-tab calls do not write state_
 * themselves: they act on the container, and a provider change leads back to update(). A position
 * in the destination list, a page index and a Destination value are the same number here, and both
 * directions depend on that.
 */
#include "app/ui/flatland/flatland_model.h"

#include <algorithm>

#include "app/state/auth/auth_controller.h"
#include "app/state/flatland/flatland_providers.h"
#include "app/state/me/me_controller.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "app/state/updater/auto_updater_controller.h"
#include "app/state/workspace/workspace_selector.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/utils/async.h"
#include "app/utils/logging.h"
#include "app/utils/string_extension.h"

namespace vorlane {

namespace flatland {
namespace {

Logger& log() { return Logger::get("flatland"); }

// The page view holds every page, listed or not; the developer page is the last.
constexpr int kPageCount = 4;
// Must equal the integer value of Destination::Dev, because update() compares the selected page
// with it.
constexpr int kDevPageIndex = 3;

QString destinationName(FlatlandModel::Destination d) {
  switch (d) {
    case FlatlandModel::Destination::Scenes:
      return QStringLiteral("scenes");
    case FlatlandModel::Destination::Assets:
      return QStringLiteral("assets");
    case FlatlandModel::Destination::Settings:
      return QStringLiteral("settings");
    case FlatlandModel::Destination::Dev:
      // Dev leaves the switch for the final return, which also gives a result for a value outside
      // the enum.
      break;
  }
  return QStringLiteral("dev");
}

}  // namespace
}  // namespace flatland

std::vector<TabDestination> getTabDestinations(bool isSuperCreator) {
  using D = FlatlandModel::Destination;
  std::vector<TabDestination> out{{QStringLiteral("Scenes"), D::Scenes},
                                  {QStringLiteral("My Uploads"), D::Assets},
                                  {QStringLiteral("Settings"), D::Settings}};
  // Dev goes last so that leaving it out shifts no other entry: Settings has index 2 in both the
  // three-entry and the four-entry list.
  if (isSuperCreator) out.push_back({QStringLiteral("Dev"), D::Dev});
  return out;
}

FlatlandModel::FlatlandModel(QObject* parent) : FlatlandKinds(parent) {}

FlatlandModel::~FlatlandModel() {
  // The callback given to the scaffold key captures this model, so it must not outlive it; the
  // check covers a model destroyed before it got a container.
  if (container_) container_->read(mainScaffoldKeyProvider)->detach();
}

void FlatlandModel::attach(state::Container& container) {
  auto again = [this](const auto&, const auto&) { update(); };
  subscriptions_.push_back(container.listen(selectedDestinationProvider, again));
  subscriptions_.push_back(container.listen(endTabModeProvider, again));
  subscriptions_.push_back(container.listen(meProvider, again));
  subscriptions_.push_back(container.listen(nonSuperCreatorSimulatorProvider, again));
  // Kept alive while the window is shown; their values are not read here.
  subscriptions_.push_back(container.keepHeld(autoUpdateControllerProvider));
  subscriptions_.push_back(container.keepHeld(remoteConfigStateProvider));
  container.read(mainScaffoldKeyProvider)->attach([this] { emit openEndDrawerRequested(); });
  // Comes after the subscriptions, since a correction of the selected page inside update() relies
  // on the listener to build the view.
  update();
}

void FlatlandModel::update() {
  flatland::log().fine("Building Flatland");
  const MeState& me = container_->read(meProvider);
  const me_state::Authenticated* signedIn = me.authenticatedOrNull();
  // Signed out counts as not super: the null test comes first and keeps backendData from being
  // read.
  const bool super =
      signedIn && signedIn->backendData.isSupercreator && !container_->read(nonSuperCreatorSimulatorProvider);
  const auto list = getTabDestinations(super);

  // A page no longer listed (the developer page after the flag turned off, or while a developer
  // simulates an ordinary account) stays shown with no entry highlighted, until another is tapped:
  // leaving it would take away the switch that turns the simulation off.
  int selected = container_->read(selectedDestinationProvider);
  // An index outside the page view is written back to the provider, not just corrected locally, so
  // other readers see the same page: -2 becomes 0 and 7 becomes 3. Nothing is published in this
  // pass.
  if (selected < 0 || selected >= flatland::kPageCount) {
    selected = std::clamp(selected, 0, flatland::kPageCount - 1);
    container_->notifier(selectedDestinationProvider).select(selected);
    return;  // the change calls back
  }

  FlatlandView next;
  for (const auto& d : list) {
    next.destinations.push_back({d.label, static_cast<int>(d.destination), flatland::destinationName(d.destination)});
  }
  next.selectedIndex = selected;
  next.superCreator = super;
  next.devPageShown = super || selected == flatland::kDevPageIndex;
  const auto& mode = container_->read(endTabModeProvider);
  // A mode that is set but is not Jobs is taken as SoftwareConnections, so a further mode would
  // need its own case here.
  next.endTabMode = !mode ? EndTab::None : mode->is<EndTabModeJobs>() ? EndTab::Jobs : EndTab::SoftwareConnections;

  next.profileShown = signedIn != nullptr;
  if (signedIn) {
    const CreatorFull& a = signedIn->backendData;
    const QString username = QString::fromStdString(a.username);
    next.profileName = a.name ? QString::fromStdString(*a.name) : StringExtension::capitalize(username);
    // The whole name is upper-cased, not shortened: "studio one" gives "STUDIO ONE".
    next.profileInitials = (a.name ? QString::fromStdString(*a.name) : username).toUpper();
    next.profilePicture =
        a.profilePictureDownloadUrl ? QString::fromStdString(*a.profilePictureDownloadUrl) : QString();
  }
  if (replaceSnapshot(state_, std::move(next))) emit stateChanged();
}

void FlatlandModel::tapDestination(int index) {
  if (!container_) return;
  // Tapping Scenes while it is already shown selects nothing; it bumps the counter that
  // ScenesTabModel turns into popRequested.
  if (index == 0 && container_->read(selectedDestinationProvider) == 0) {
    container_->notifier(scenesTabPopCountProvider).bump();
    return;
  }
  // Checked against the entries listed now, not kPageCount: with three entries, index 3 is refused
  // although that page exists.
  if (index < 0 || index >= state_.destinations.size()) return;
  container_->notifier(selectedDestinationProvider).select(index);
}

void FlatlandModel::logout() {
  if (!container_) return;
  launch(container_->notifier(authProvider).signOut(), "logout");
}

void FlatlandModel::openEndTab(EndTab tab) {
  if (!container_ || tab == EndTab::None) return;
  // The qualifier is needed: inside the class the plain name finds this member, which hides the
  // free function.
  vorlane::openEndTab(*container_, tab == EndTab::Jobs ? EndTabMode::jobs() : EndTabMode::softwareConnections());
}

void ScenesTabModel::attach(state::Container& container) {
  subscription_ = container.listen(scenesTabPopCountProvider, [this](const int&, const int&) { emit popRequested(); });
}

}  // namespace vorlane

#include "moc_flatland_model.cpp"
