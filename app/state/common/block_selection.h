#pragma once

// Desktop-style selection of a block list's rows: a click selects one row, a Command click
// toggles one, a Shift click extends the selection to the clicked row. The selection is a set of
// row ids kept by a holder that the screen owning the list observes.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/container.h"

namespace vorlane {

using BlockSelectionSet = std::set<std::string>;

// Only the left-hand keys count; Command is the left Control key off macOS.
struct BlockClickKeys {
  bool leftShift = false;
  bool leftCommand = false;
};

struct BlockClickOutcome {
  BlockSelectionSet selection;
  std::string_view logLine;  // "shift left", "meta left" or "default click"
};

// The selection after a click on row `index` of `rowIds` (every row, in display order). Shift
// wins over Command. Selected ids that are not among the rows take no part in a range.
BlockClickOutcome blockClick(const BlockSelectionSet& selection, const std::vector<std::string>& rowIds, int index,
                             BlockClickKeys keys);

// How a row draws: selected rows next to selected rows join them, without corners between.
struct BlockRowLook {
  bool selected = false;
  bool roundTop = true;
  bool roundBottom = true;
  bool operator==(const BlockRowLook&) const = default;
};
BlockRowLook blockRowLook(const BlockSelectionSet& selection, const std::vector<std::string>& rowIds, int index);

// The selection of one list; every change replaces the whole set.
class BlockSelectionController final : public state::StateHolder<BlockSelectionSet> {
 public:
  explicit BlockSelectionController(const std::string& /*list*/) {}
  void replace(BlockSelectionSet next) { setState(std::move(next)); }

 protected:
  BlockSelectionSet build() override { return {}; }
};

// One selection per list, by the list's own key; gone once no view observes it.
extern const state::NotifierFamily<BlockSelectionController, std::string> blockSelectionFamily;

}  // namespace vorlane
