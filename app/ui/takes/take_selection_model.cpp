/*
 * Backs the take list's selection with the set in selectedTakeCardsProvider, so that reads, writes
 * and change notices all go through the container.
 */
#include "app/ui/takes/take_selection_model.h"

#include "app/state/scene_detail/scene_detail_providers.h"

namespace vorlane {

namespace {
// current() returns a reference, so the empty set it gives without a container must outlive the
// call.
const BlockSelectionSet kNoTakeSelection;
}

const BlockSelectionSet& TakeSelectionModel::current() const {
  if (!container_) return kNoTakeSelection;
  return container_->read(selectedTakeCardsProvider);
}

void TakeSelectionModel::replace(BlockSelectionSet next) {
  if (!container_) return;
  container_->notifier(selectedTakeCardsProvider).set(std::move(next));
}

void TakeSelectionModel::follow() {
  subscription_ = {};
  if (!container_) return;
  subscription_ = container_->listen(selectedTakeCardsProvider, [this](const auto&, const auto&) { selectionMoved(); });
}

QStringList TakeSelectionModel::selectForMenu(const QString& uid) {
  // A row already selected leaves a selection of several takes as it is, so the menu acts on them
  // all.
  if (container_ && !uid.isEmpty() && !current().count(uid.toStdString())) replace({uid.toStdString()});
  return selected();
}

}  // namespace vorlane

#include "moc_take_selection_model.cpp"
