/*
 * Works out what a click does to a list's selection and how each row then draws. Both functions
 * only compute, so the caller must store the outcome, for which the controller has replace. Rows
 * are addressed by position but selected by id, so a reordered list keeps its selection.
 */
#include "app/state/common/block_selection.h"

#include <algorithm>
#include <optional>

namespace vorlane {

namespace block_selection {
namespace {

// False for a position off either end, so blockRowLook may ask for the neighbours of the first and
// last row.
bool isSelected(const BlockSelectionSet& selection, const std::vector<std::string>& rowIds, int index) {
  return index >= 0 && index < static_cast<int>(rowIds.size()) &&
         selection.count(rowIds[static_cast<std::size_t>(index)]) > 0;
}

}  // namespace
}  // namespace block_selection

BlockClickOutcome blockClick(const BlockSelectionSet& selection, const std::vector<std::string>& rowIds, int index,
                             BlockClickKeys keys) {
  if (index < 0 || index >= static_cast<int>(rowIds.size())) return {selection, "default click"};
  const std::string& id = rowIds[static_cast<std::size_t>(index)];
  const bool selected = selection.count(id) > 0;

  if (keys.leftShift) {
    std::optional<int> lo, hi;
    for (int i = 0; i < static_cast<int>(rowIds.size()); ++i) {
      if (!selection.count(rowIds[static_cast<std::size_t>(i)])) continue;
      if (!lo) lo = i;
      hi = i;
    }
    if (selected || !lo) return {selection, "shift left"};
    BlockSelectionSet next = selection;
    // With rows 2 and 5 selected, a click on 7 adds 6 and 7, on 0 adds 0 and 1, and on 3 adds
    // none, as the range 3 to 1 is empty.
    const int from = *hi < index ? *hi + 1 : index;
    const int to = *hi < index ? index : *lo - 1;
    for (int i = from; i <= to; ++i) next.insert(rowIds[static_cast<std::size_t>(i)]);
    return {std::move(next), "shift left"};
  }
  if (keys.leftCommand) {
    BlockSelectionSet next = selection;
    if (selected) next.erase(id);
    else next.insert(id);
    return {std::move(next), "meta left"};
  }
  // Clears the whole selection, not just this row.
  if (selected) return {{}, "default click"};
  return {{id}, "default click"};
}

BlockRowLook blockRowLook(const BlockSelectionSet& selection, const std::vector<std::string>& rowIds, int index) {
  BlockRowLook look;
  look.selected = block_selection::isSelected(selection, rowIds, index);
  // Of selected rows 2 and 3, row 2 loses its bottom corners and row 3 its top ones.
  look.roundTop = !(look.selected && block_selection::isSelected(selection, rowIds, index - 1));
  look.roundBottom = !(look.selected && block_selection::isSelected(selection, rowIds, index + 1));
  return look;
}

const state::NotifierFamily<BlockSelectionController, std::string> blockSelectionFamily("blockSelectionFamily");

}  // namespace vorlane
