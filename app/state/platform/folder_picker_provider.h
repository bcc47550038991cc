#pragma once

// The handle of the folder picker: shown over the main window, unless a test gives another.

#include <memory>

#include "app/platform/folder_picker.h"
#include "app/state/container.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<FolderPicker>> folderPickerProvider;

}  // namespace vorlane
