#pragma once

// Shared runtime of the generated API records: field values, the record base class with
// equality, hash, text form and JSON, and the errors of building and reading.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "gql/runtime/descriptor.h"
#include "lib/graphql/ast.h"
#include "lib/text/value_hash.h"

namespace vorlane::gql {

using Json = nlohmann::ordered_json;
using RecordPtr = std::shared_ptr<const RecordData>;

struct EnumVal {
  const EnumDesc* desc;
  int index;
  const char* name() const { return desc->values[index]; }
  bool operator==(const EnumVal& o) const { return desc == o.desc && index == o.index; }
};

// A parsed document, with the name of the operation to run when it is an operation.
struct OperationDoc {
  graphql::Document document;
  std::string operationName;  // empty when not set

  // The document as the client sends it: `__typename` added to every selection that lacks
  // it. Computed and printed once per operation, on first use.
  const std::string& sentText() const;

 private:
  mutable std::once_flag sentOnce_;
  mutable std::string sentText_;
};
using OperationPtr = std::shared_ptr<const OperationDoc>;

// The client's hook that merges a new result into the previous one of the same stream.
using UpdateResult = std::function<RecordPtr(const RecordPtr& previous, const RecordPtr& result)>;
using UpdateResultPtr = std::shared_ptr<const UpdateResult>;

struct Value;
using List = std::vector<Value>;
using ListPtr = std::shared_ptr<const List>;

// One field value; monostate is null (absent).
struct Value {
  std::variant<std::monostate, std::string, int64_t, double, bool, EnumVal, RecordPtr, ListPtr, Json, OperationPtr,
               UpdateResultPtr>
      v;

  Value() = default;
  Value(const char* s) : v(std::string(s)) {}
  template <class T>
  Value(T x) : v(std::move(x)) {}
  bool isNull() const { return v.index() == 0; }
};

// Raised by build for a required field that is still null.
class NullFieldError : public std::runtime_error {
 public:
  NullFieldError(const std::string& record, const std::string& field);
  const std::string& record() const { return record_; }
  const std::string& field() const { return field_; }

 private:
  std::string record_, field_;
};

// Raised by build when a nested builder or list fails.
class NestedFieldError : public std::runtime_error {
 public:
  NestedFieldError(const std::string& record, const std::string& field, const std::string& inner);
  const std::string& record() const { return record_; }
  const std::string& field() const { return field_; }

 private:
  std::string record_, field_;
};

// A JSON value of the wrong kind for the field being read.
class JsonTypeError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An enumeration text outside the table; the message is the text itself.
class ArgumentError : public std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// Wraps every failure raised while a record kind is read through the registry.
class DeserializationError : public std::runtime_error {
 public:
  DeserializationError(const std::string& kind, const std::string& inner);
  const std::string& kind() const { return kind_; }

 private:
  std::string kind_;
};

// A kind that has no serializer, or a list kind without a list maker.
class NoSerializerError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Base of every generated record: an immutable value shared by reference.
class RecordData : public std::enable_shared_from_this<RecordData> {
 public:
  virtual ~RecordData() = default;

  const RecordDesc& desc() const { return *desc_; }
  const std::vector<Value>& fields() const { return fields_; }

  bool operator==(const RecordData& o) const;
  // Jenkins one-at-a-time over the fields' hashes, 29 bits.
  uint32_t hash() const;
  std::string toString() const;
  Json toJson() const;

  // Only for the runtime: fills a freshly made record.
  void init(const RecordDesc* desc, std::vector<Value> fields) {
    desc_ = desc;
    fields_ = std::move(fields);
  }

 protected:
  template <class T>
  std::shared_ptr<const T> self() const {
    return std::static_pointer_cast<const T>(shared_from_this());
  }

 private:
  const RecordDesc* desc_ = nullptr;
  std::vector<Value> fields_;
};

// For hash-based collections of shared records: by value, not by address.
struct RecordPtrHash {
  std::size_t operator()(const RecordPtr& r) const { return r ? r->hash() : 0; }
};
struct RecordPtrEqual {
  bool operator()(const RecordPtr& a, const RecordPtr& b) const { return a == b || (a && b && *a == *b); }
};

bool valuesEqual(const Value& a, const Value& b);
uint32_t valueHash(const Value& v);
// The shared value hashes, by their names in the records' namespace.
using vorlane::hashCombine;
using vorlane::hashFinish;
using vorlane::textHash;

// Text of one value inside a text form, at the given indentation.
void appendValueText(std::string& out, const Value& v, int depth);

}  // namespace vorlane::gql
