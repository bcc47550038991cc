/*
 * Compares syntax tree values, builds wrapped type references from the inside out, and finds
 * definitions in a document by scanning them in order, so the first match wins.
 */
#include "lib/graphql/ast.h"

#include <functional>

#include "lib/graphql/printer.h"

namespace vorlane::graphql {

// Compares literals as written: Float 1.0 and 1.00 differ, and so do objects with the same fields
// in another order.
bool Value::operator==(const Value& o) const {
  // Block and quoted strings with equal content are the same value.
  return kind == o.kind && text == o.text && list == o.list && fields == o.fields;
}

TypeRef TypeRef::named(std::string n) {
  TypeRef t;
  t.name = std::move(n);
  return t;
}

TypeRef TypeRef::listOf(TypeRef inner) {
  TypeRef t;
  t.kind = Kind::List;
  t.inner = std::make_shared<TypeRef>(std::move(inner));
  return t;
}

TypeRef TypeRef::nonNull(TypeRef inner) {
  TypeRef t;
  t.kind = Kind::NonNull;
  t.inner = std::make_shared<TypeRef>(std::move(inner));
  return t;
}

bool TypeRef::operator==(const TypeRef& o) const {
  if (kind != o.kind || name != o.name) return false;
  // Compares the wrapped types by content; comparing the shared pointers would only tell whether
  // both share one node.
  if (!inner || !o.inner) return !inner && !o.inner;
  return *inner == *o.inner;
}

// The result points into `definitions` and is valid only until that vector changes. An empty name
// finds the first anonymous operation.
const OperationDefinition* Document::operation(const std::string& name) const {
  for (const auto& d : definitions)
    if (auto* op = std::get_if<OperationDefinition>(&d.node); op && op->name == name) return op;
  return nullptr;
}

const FragmentDefinition* Document::fragment(const std::string& name) const {
  for (const auto& d : definitions)
    if (auto* f = std::get_if<FragmentDefinition>(&d.node); f && f->name == name) return f;
  return nullptr;
}

// Skips extensions, which carry the name of the type they extend.
const TypeDefinition* Document::type(const std::string& name) const {
  for (const auto& d : definitions)
    if (auto* t = std::get_if<TypeDefinition>(&d.node); t && !t->extension && t->name == name) return t;
  return nullptr;
}

// The canonical print keeps every structural detail, so its hash agrees with ==.
std::size_t structuralHash(const Document& doc) { return std::hash<std::string>{}(print(doc)); }

}  // namespace vorlane::graphql
