/*
 * Turns a list's selection, kept in a container holder chosen by key, into answers for its rows.
 * Reads go through current() and clicks write through replace(); a change comes back through the
 * listener set by follow(), which signals it and raises the revision. Only the row ids, the key
 * and the revision are kept here, so there is no second copy of the selection to hold in step.
 * Before a container and a key are set, the selection reads as empty and clicks do nothing.
 */
#include "app/ui/common/feeds/block_selection_model.h"

#include "app/platform/hardware_keyboard.h"
#include "app/state/platform/hardware_keyboard_provider.h"
#include "app/utils/logging.h"

namespace vorlane {

namespace block_selection_model {
namespace {

Logger& rowLog() { return Logger::get("block_view_row"); }
// current() returns a reference, so the empty selection needs an object that outlives the call.
const BlockSelectionSet kNoBlockSelection;

}  // namespace
}  // namespace block_selection_model

BlockSelectionModel::BlockSelectionModel(QObject* parent) : ContainerViewModel(parent) {}

void BlockSelectionModel::attach(state::Container& container) {
  keyboard_ = container.read(hardwareKeyboardProvider);
  // A key set before the container was there could not be followed then, so the subscription is
  // made now.
  follow();
}

BlockSelectionModel::~BlockSelectionModel() = default;

void BlockSelectionModel::setKey(const QString& key) {
  if (key == key_) return;
  key_ = key;
  // The subscription moves to the new key before the signals go out. The selection is announced as
  // well, since selected() now reads another list.
  follow();
  emit keyChanged();
  emit selectionChanged();
  bump();
}

QStringList BlockSelectionModel::rowIds() const {
  QStringList out;
  for (const auto& id : rowIds_) out << QString::fromStdString(id);
  return out;
}

void BlockSelectionModel::setRowIds(const QStringList& ids) {
  std::vector<std::string> next;
  next.reserve(static_cast<std::size_t>(ids.size()));
  for (const QString& id : ids) next.push_back(id.toStdString());
  // Equal ids end here, so a binding that assigns the same list again does not make every row work
  // out its look anew.
  if (next == rowIds_) return;
  rowIds_ = std::move(next);
  emit rowIdsChanged();
  bump();
}

QStringList BlockSelectionModel::selected() const {
  QStringList out;
  for (const auto& id : current()) out << QString::fromStdString(id);
  return out;
}

bool BlockSelectionModel::isSelected(int index, int /*revision*/) const {
  return blockRowLook(current(), rowIds_, index).selected;
}
bool BlockSelectionModel::roundTop(int index, int /*revision*/) const {
  return blockRowLook(current(), rowIds_, index).roundTop;
}
bool BlockSelectionModel::roundBottom(int index, int /*revision*/) const {
  return blockRowLook(current(), rowIds_, index).roundBottom;
}

void BlockSelectionModel::click(int index, int modifiers) {
  if (!container_ || key_.isEmpty()) return;
  // The tracked keys count only while the click itself says they are down, so a release that
  // never reached us cannot leave one stuck.
  BlockClickKeys keys;
  if (keyboard_) {
    // Both sources must agree. A right Shift sets the modifier but not the tracked left key, so it
    // does not count. On macOS Qt reports the Command key as ControlModifier.
    keys.leftShift = keyboard_->leftShiftPressed() && (modifiers & Qt::ShiftModifier);
    keys.leftCommand = keyboard_->leftCommandPressed() && (modifiers & Qt::ControlModifier);
  }
  BlockClickOutcome outcome = blockClick(current(), rowIds_, index, keys);
  block_selection_model::rowLog().info(std::string(outcome.logLine));
  replace(std::move(outcome.selection));
}

void BlockSelectionModel::replace(BlockSelectionSet next) {
  // No signal is sent from here: the rows hear of the change through the listener. There is no
  // null check for the container, so callers must make it, as click() does.
  container_->notifier(blockSelectionFamily(key_.toStdString())).replace(std::move(next));
}

void BlockSelectionModel::selectionMoved() {
  emit selectionChanged();
  bump();
}

void BlockSelectionModel::follow() {
  // The old subscription goes first, so that with an empty key no former list is followed any
  // more.
  subscription_ = {};
  if (!container_ || key_.isEmpty()) return;
  subscription_ = container_->listen(blockSelectionFamily(key_.toStdString()),
                                     [this](const BlockSelectionSet&, const BlockSelectionSet&) { selectionMoved(); });
}

void BlockSelectionModel::bump() {
  ++revision_;
  emit revisionChanged();
}

const BlockSelectionSet& BlockSelectionModel::current() const {
  if (!container_ || key_.isEmpty()) return block_selection_model::kNoBlockSelection;
  return container_->read(blockSelectionFamily(key_.toStdString()));
}

}  // namespace vorlane

#include "moc_block_selection_model.cpp"
