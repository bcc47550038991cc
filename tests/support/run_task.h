#pragma once

// Runs a task to its end on a nested event loop and hands back its result or rethrows its failure.
// QCoro::waitFor never returns from a task that fails.

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace vorlane::fakes {

template <typename T>
T runTask(QCoro::Task<T> task) {
  std::exception_ptr error;
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
  auto wrapper = [&]() -> QCoro::Task<> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
      } else {
        result = co_await std::move(task);
      }
    } catch (...) {
      error = std::current_exception();
    }
  };
  QCoro::waitFor(wrapper());
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace vorlane::fakes
