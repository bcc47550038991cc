/*
 * Keeps a copy of a feed holder's rows and reports each change to views as the smallest single run
 * of inserted, removed or changed rows. State flows one way: the container's listener calls
 * take(), which compares the rows, has the base class announce the difference and then passes on
 * the status. Requests go the other way, from the base class through requestPage() and its
 * siblings to the holder, and their rows come back through the listener.
 */
#pragma once

// The list model of one paged feed holder: mirrors its rows and asks it for pages.

#include <QHash>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/state/container.h"
#include "app/ui/common/feeds/paged_feed_model.h"
#include "app/utils/async.h"

namespace vorlane {

// Member: the container handle of the feed holder (an InfiniteScrollNotifier).
template <typename Member>
class FeedListModel final : public PagedFeedModel {
 public:
  using Notifier = typename Member::Holder;
  using State = typename Member::State;
  using Row = typename Notifier::Row;
  using Rows = typename Notifier::Rows;
  using Records = typename Notifier::Records;
  using RoleData = std::function<QVariant(const Row& row, int index, int role)>;

  // Listens before the first read, so no change can fall between the two. The container is held by
  // reference and must outlive the model.
  FeedListModel(state::Container& container, Member member, int pageSize, QHash<int, QByteArray> roles, RoleData data,
                QObject* parent = nullptr)
      : PagedFeedModel(pageSize, parent),
        container_(container),
        member_(std::move(member)),
        roles_(std::move(roles)),
        data_(std::move(data)) {
    subscription_ = container_.listen(member_, [this](const State&, const State& next) { take(next); });
    take(container_.read(member_));
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    return data_(rows_[static_cast<std::size_t>(index.row())], index.row(), role);
  }
  QHash<int, QByteArray> roleNames() const override { return roles_; }

  const Records& rows() const { return rows_; }

 private:
  void take(const State& state) {
    // The rows' pages are shared with the state: a page that landed leaves the others' rows the
    // same objects, so they are told unchanged without being compared.
    const Records& next = state.records ? *state.records : kNoRows;
    // With rows A, B, C and next A, X, B, C, the common length is 3, the prefix 1 and the suffix
    // 2. That leaves no old row and one new row in the middle: an insertion at row 1.
    const std::size_t common = std::min(rows_.size(), next.size());
    std::size_t prefix = 0;
    while (prefix < common && Records::same(rows_[prefix], next[prefix])) ++prefix;
    std::size_t suffix = 0;
    // The suffix may not reach into the prefix. Going from A, A to A, A, A gives prefix 2, and
    // without this limit the suffix would count the same two rows again and make the old middle
    // negative.
    while (suffix < common - prefix &&
           Records::same(rows_[rows_.size() - 1 - suffix], next[next.size() - 1 - suffix])) {
      ++suffix;
    }
    // The prefix equals both sizes only when nothing changed; then no row signal is sent.
    if (prefix != rows_.size() || prefix != next.size()) {
      // The copy is handed over as a callback because the rows must change between the model's
      // begin and end signals. applyRows() runs it before returning, so capturing next by
      // reference holds.
      applyRows(static_cast<int>(rows_.size()), static_cast<int>(next.size()), static_cast<int>(prefix),
                static_cast<int>(suffix), [this, &next] { rows_ = next; });
    }
    // Comes after the rows, since the base class derives its status from the new count. Missing
    // records mean not loaded yet, unlike an empty list of records.
    applyStatus(Status{state.records.has_value(), state.nextPageKey, state.error, state.refreshing, state.reloading});
  }

  void requestPage(int key) override {
    launch(awaitPage(container_.notifier(member_).load(key, pageSize())), "feed page");
  }
  void retryFeed() override {
    launch(awaitRetry(this, state::WorkGuard(alive_), container_.notifier(member_).retry(pageSize())), "feed retry");
  }
  void refreshFeed() override { launch(container_.notifier(member_).refresh(pageSize()), "feed refresh"); }
  void reloadFeed() override { container_.notifier(member_).reload(pageSize()); }

  // Drops the page it waits for: the rows reach the model through the state.
  static QCoro::Task<> awaitPage(QCoro::Task<std::optional<Rows>> page) { co_await std::move(page); }
  // Static, with the guard passed by value, because the model may be destroyed during the wait.
  // The guard is checked before model is touched.
  static QCoro::Task<> awaitRetry(PagedFeedModel* model, state::WorkGuard alive, QCoro::Task<bool> retry) {
    const bool ok = co_await std::move(retry);
    if (!alive.expired()) emit model->retryFinished(ok);
  }

  static inline const Records kNoRows{};

  state::Container& container_;
  Member member_;
  QHash<int, QByteArray> roles_;
  RoleData data_;
  Records rows_;
  state::Subscription subscription_;
  std::shared_ptr<void> alive_ = std::make_shared<char>(0);  // what its retries' guards watch
};

}  // namespace vorlane
