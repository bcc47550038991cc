/*
 * Turns an exception pointer into an AsyncError by rethrowing it to read its text.
 */
#include "app/state/async_value.h"

namespace vorlane {

AsyncError AsyncError::fromException(std::exception_ptr e) {
  // This text stays for a null pointer or a thrown type outside std::exception.
  AsyncError out{"unknown error", e};
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    out.message = ex.what();
  } catch (...) {
  }
  return out;
}

AsyncError AsyncError::fromCurrentException() { return fromException(std::current_exception()); }

}  // namespace vorlane
