/*
 * Copies a document and puts an unaliased __typename first in each operation, fragment and field
 * selection set that lacks one, leaving the input document unchanged.
 */
#include "lib/graphql/transform.h"

namespace vorlane::graphql {

namespace {

bool selectsTypename(const SelectionSet& set) {
  for (const auto& s : set)
    if (auto* f = std::get_if<Field>(&s.node); f && f->name == "__typename" && f->alias.empty()) return true;
  return false;
}

// Inline fragments get none of their own, since the enclosing set already has one. Inserting waits
// until the loop is done because it would invalidate the loop's iterators.
void addTo(SelectionSet& set, bool addHere) {
  for (auto& s : set) {
    if (auto* f = std::get_if<Field>(&s.node)) {
      if (!f->selections.empty()) addTo(f->selections, true);
    } else if (auto* inl = std::get_if<InlineFragment>(&s.node)) {
      addTo(inl->selections, false);
    }
  }
  if (addHere && !selectsTypename(set)) {
    Field tn;
    tn.name = "__typename";
    set.insert(set.begin(), Selection{std::move(tn)});
  }
}

}  // namespace

Document addTypename(const Document& doc) {
  Document out = doc;
  for (auto& d : out.definitions) {
    if (auto* op = std::get_if<OperationDefinition>(&d.node)) addTo(op->selections, true);
    else if (auto* f = std::get_if<FragmentDefinition>(&d.node)) addTo(f->selections, true);
  }
  return out;
}

}  // namespace vorlane::graphql
