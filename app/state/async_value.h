#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace vorlane {

// A failure kept as a value: its text for screens and logs, and the original exception.
struct AsyncError {
  std::string message;
  std::exception_ptr exception;

  static AsyncError fromCurrentException();
  static AsyncError fromException(std::exception_ptr e);
  bool operator==(const AsyncError& other) const { return message == other.message; }
};

// The state of an asynchronous value: loading, data or error.
template <typename T>
class AsyncValue {
 public:
  AsyncValue() = default;  // loading
  static AsyncValue loading() { return AsyncValue(); }
  static AsyncValue data(T value) { return AsyncValue(std::in_place_index<1>, std::move(value)); }
  static AsyncValue error(AsyncError e) { return AsyncValue(std::in_place_index<2>, std::move(e)); }

  bool isLoading() const { return v_.index() == 0; }
  bool hasData() const { return v_.index() == 1; }
  bool hasError() const { return v_.index() == 2; }

  const T* valueOrNull() const { return std::get_if<1>(&v_); }
  const AsyncError* errorOrNull() const { return std::get_if<2>(&v_); }
  // The data; raises the stored exception (or a logic error while loading) otherwise.
  const T& value() const {
    if (const T* v = valueOrNull()) return *v;
    if (const AsyncError* e = errorOrNull()) {
      if (e->exception) std::rethrow_exception(e->exception);
      throw std::runtime_error(e->message);
    }
    throw std::logic_error("AsyncValue is still loading");
  }

  template <typename Loading, typename Data, typename Error>
  auto when(Loading&& loading, Data&& data, Error&& error) const {
    switch (v_.index()) {
      case 1:
        return data(std::get<1>(v_));
      case 2:
        return error(std::get<2>(v_));
      default:
        return loading();
    }
  }

  bool operator==(const AsyncValue& other) const = default;

 private:
  template <std::size_t I, typename V>
  AsyncValue(std::in_place_index_t<I> i, V&& v) : v_(i, std::forward<V>(v)) {}
  std::variant<std::monostate, T, AsyncError> v_;
};

}  // namespace vorlane
