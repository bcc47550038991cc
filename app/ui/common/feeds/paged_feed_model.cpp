/*
 * Decides when a paged feed needs its next page and announces row changes to views. A subclass
 * reports new state with applyRows() and then applyStatus(); views report built rows through
 * rowBuilt(). Both lead to ask(), which marks a page as pending and requests it on a later turn.
 * The pending key holds back further requests until a status shows that the page landed or failed.
 */
#include "app/ui/common/feeds/paged_feed_model.h"

#include <algorithm>

#include "app/ui/common/view_models/after_frame.h"

namespace vorlane {

PagedFeedModel::PagedFeedModel(int pageSize, QObject* parent) : QAbstractListModel(parent), pageSize_(pageSize) {}

int PagedFeedModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

bool PagedFeedModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && status_.hasRecords && status_.nextPageKey && !pending_ && !status_.error;
}

void PagedFeedModel::fetchMore(const QModelIndex& parent) {
  if (canFetchMore(parent)) ask(*status_.nextPageKey);
}

void PagedFeedModel::rowBuilt(int row) {
  if (changingRows_) {
    // Views build rows while handling the change signals, when count and status do not match yet.
    // The highest such row is kept, and applyStatus() looks at it afterwards.
    builtWhileChanging_ = std::max(row, builtWhileChanging_.value_or(row));
    return;
  }
  // One of the last three rows asks for more: with 20 rows that is row 17 onward, and with three
  // or fewer it is any row.
  if (row >= std::max(0, count_ - 3)) fetchMore(QModelIndex());
}

bool PagedFeedModel::loading() const { return pending_.has_value() || status_.refreshing || status_.reloading; }

bool PagedFeedModel::atEnd() const { return status_.hasRecords && !status_.nextPageKey && !status_.error; }

QString PagedFeedModel::error() const { return status_.error ? QString::fromStdString(*status_.error) : QString(); }

PagedFeedModel::FeedStatus PagedFeedModel::status() const {
  if (status_.error) return count_ > 0 ? FeedStatus::SubsequentPageError : FeedStatus::FirstPageError;
  if (!status_.hasRecords) return FeedStatus::FirstPageLoading;
  if (status_.nextPageKey) return FeedStatus::Ongoing;
  return count_ > 0 ? FeedStatus::Completed : FeedStatus::NoItemsFound;
}

// With 20 old and 18 new rows, prefix 5 and suffix 10, the middles are 5 and 3: rows 8 to 9 are
// removed and rows 5 to 7 reported as changed. The swap and the count both belong between the
// begin and end calls, as views read them when the end signal comes.
void PagedFeedModel::applyRows(int oldCount, int newCount, int prefix, int suffix, const std::function<void()>& swap) {
  const int oldMiddle = oldCount - prefix - suffix;
  const int newMiddle = newCount - prefix - suffix;
  const int replaced = std::min(oldMiddle, newMiddle);
  changingRows_ = true;
  if (newMiddle > oldMiddle) {
    beginInsertRows(QModelIndex(), prefix + oldMiddle, prefix + newMiddle - 1);
    swap();
    count_ = newCount;
    endInsertRows();
  } else if (oldMiddle > newMiddle) {
    beginRemoveRows(QModelIndex(), prefix + newMiddle, prefix + oldMiddle - 1);
    swap();
    count_ = newCount;
    endRemoveRows();
  } else {
    swap();
    count_ = newCount;
  }
  if (replaced > 0) emit dataChanged(index(prefix), index(prefix + replaced - 1));
  changingRows_ = false;
}

void PagedFeedModel::applyStatus(const Status& status) {
  status_ = status;
  // While page 2 is pending, a status whose next key is still 2 keeps it so. A next key of 3, or
  // none after the last page, clears it, as does an error.
  if (pending_ && (status.error || (status.hasRecords && status.nextPageKey != pending_))) pending_.reset();
  if (!status.hasRecords && !status.error) {
    // First page loading: at the start, and again after a reload.
    if (!firstPageAsked_) {
      firstPageAsked_ = true;
      ask(0);
    }
  } else {
    firstPageAsked_ = false;
  }
  emit statusChanged();
  if (builtWhileChanging_) {
    const int row = *builtWhileChanging_;
    // Cleared before the call, and handled last so that fetchMore() judges by the new status.
    builtWhileChanging_.reset();
    rowBuilt(row);
  }
}

void PagedFeedModel::ask(int key) {
  // Set at once, not in the later turn, so that other rows built in the same frame do not ask
  // again.
  pending_ = key;
  // After the frame that noticed the need: never from inside a build or a state change.
  onLaterTurn(this, [this, key] { requestPage(key); });
}

}  // namespace vorlane

#include "moc_paged_feed_model.cpp"
