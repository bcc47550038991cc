#pragma once

// The handle of the file picker: shown over the main window, unless a test gives another.

#include <memory>

#include "app/platform/file_picker.h"
#include "app/state/container.h"

namespace vorlane {

extern const state::Provider<std::shared_ptr<FilePicker>> filePickerProvider;

}  // namespace vorlane
