/*
 * Writes the two states that carry a value as text, each with its name and single field.
 */
#include "app/state/storage/storage_state.h"

#include "app/utils/text_form.h"

namespace vorlane {

std::string StorageStateLoaded::toString() const {
  return text::TextForm("StorageState.loaded").field("size", size).str();
}

std::string StorageStateError::toString() const {
  return text::TextForm("StorageState.error").field("error", error).str();
}

}  // namespace vorlane
