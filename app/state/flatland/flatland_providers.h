#pragma once

// The main window's shared handles: the selected destination, what the end drawer shows, the
// scaffold that opens the drawer, and the counter that sends the Scenes tab back to its list.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/state/container.h"
#include "app/utils/field_union.h"

namespace vorlane {

struct EndTabModeJobs {
  static constexpr const char* kName = "jobs";
  bool operator==(const EndTabModeJobs&) const = default;
};
struct EndTabModeSoftwareConnections {
  static constexpr const char* kName = "softwareConnections";
  bool operator==(const EndTabModeSoftwareConnections&) const = default;
};

class EndTabMode : public FieldUnion<EndTabMode, EndTabModeJobs, EndTabModeSoftwareConnections> {
 public:
  static constexpr const char* kName = "EndTabMode";
  using FieldUnion::FieldUnion;
  static EndTabMode jobs() { return EndTabModeJobs{}; }
  static EndTabMode softwareConnections() { return EndTabModeSoftwareConnections{}; }

  // "jobs" or "softwareConnections".
};

class SelectedDestination final : public state::StateHolder<int> {
 public:
  void select(int index) { setState(index); }

 protected:
  int build() override { return 0; }
};

extern const state::NotifierProvider<SelectedDestination> selectedDestinationProvider;

class EndTabModeHolder final : public state::StateHolder<std::optional<EndTabMode>> {
 public:
  void set(std::optional<EndTabMode> mode) { setState(std::move(mode)); }

 protected:
  std::optional<EndTabMode> build() override { return std::nullopt; }
};

extern const state::NotifierProvider<EndTabModeHolder> endTabModeProvider;

// The main window's scaffold takes the key while it is shown; without one nothing opens.
class MainScaffoldKey {
 public:
  void attach(std::function<void()> openEndDrawer) { openEndDrawer_ = std::move(openEndDrawer); }
  void detach() { openEndDrawer_ = nullptr; }
  bool attached() const { return static_cast<bool>(openEndDrawer_); }
  bool openEndDrawer() const {
    if (!openEndDrawer_) return false;
    openEndDrawer_();
    return true;
  }

 private:
  std::function<void()> openEndDrawer_;
};

extern const state::Provider<std::shared_ptr<MainScaffoldKey>> mainScaffoldKeyProvider;

class ScenesTabPopCount final : public state::StateHolder<int> {
 public:
  void bump() { setState(state() + 1); }

 protected:
  int build() override { return 0; }
};

extern const state::NotifierProvider<ScenesTabPopCount> scenesTabPopCountProvider;

// Shows `mode` in the end drawer and opens it on the main window, when one is shown.
void openEndTab(state::Container& container, EndTabMode mode);

}  // namespace vorlane
