#pragma once

// The main window stand-in's actions.

#include <QtQml/qqmlregistration.h>

#include "app/ui/common/container_view_model.h"

namespace vorlane {

class FlatlandModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT

 public:
  using ContainerViewModel::ContainerViewModel;
  // Signs the user out of the sign-in service; the sign-in state follows.
  Q_INVOKABLE void logout();

 private:
  void attach(state::Container&) override {}
};

}  // namespace vorlane
