#pragma once

// The list-model side of a paged feed: rows are appended, removed or replaced in place (never
// reset, so a list keeps its scroll position when the first page's cached rows give way to the
// network's), with the loading and at-end flags a list shows and the request of the next page
// when the list nears its end, once per page.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace vorlane {

class PagedFeedModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a feed's model is made by its screen")
  Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
  Q_PROPERTY(bool atEnd READ atEnd NOTIFY statusChanged)
  Q_PROPERTY(QString error READ error NOTIFY statusChanged)
  Q_PROPERTY(FeedStatus status READ status NOTIFY statusChanged)

 public:
  // Which panel a feed view shows.
  enum class FeedStatus {
    FirstPageLoading,     // no rows yet, no error
    Ongoing,              // rows, and a next page to ask
    Completed,            // rows, all of them
    NoItemsFound,         // the first page came back empty
    FirstPageError,       // no rows, an error
    SubsequentPageError,  // rows, and an error after them
  };
  Q_ENUM(FeedStatus)

  explicit PagedFeedModel(int pageSize, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // A delegate was built for `row`: near the end of the rows the next page is asked.
  Q_INVOKABLE void rowBuilt(int row);
  Q_INVOKABLE void retry() { retryFeed(); }
  Q_INVOKABLE void refresh() { refreshFeed(); }
  Q_INVOKABLE void reload() { reloadFeed(); }

  bool loading() const;
  bool atEnd() const;
  QString error() const;
  FeedStatus status() const;
  int pageSize() const { return pageSize_; }
  // The key of the page asked and not yet arrived.
  std::optional<int> pendingPage() const { return pending_; }

 signals:
  void statusChanged();
  void retryFinished(bool succeeded);

 protected:
  struct Status {
    bool hasRecords = false;
    std::optional<int> nextPageKey;
    std::optional<std::string> error;
    bool refreshing = false;
    bool reloading = false;
  };

  // Moves the rows from oldCount to newCount, where the first `prefix` and the last `suffix`
  // are unchanged; `swap` puts the new rows in place, called once between the signals.
  void applyRows(int oldCount, int newCount, int prefix, int suffix, const std::function<void()>& swap);
  // After applyRows: rows built while the rows changed are looked at again here.
  void applyStatus(const Status& status);

  virtual void requestPage(int key) = 0;
  virtual void retryFeed() = 0;
  virtual void refreshFeed() = 0;
  virtual void reloadFeed() = 0;

  int count_ = 0;

 private:
  void ask(int key);

  int pageSize_;
  Status status_;
  std::optional<int> pending_;
  bool firstPageAsked_ = false;
  // A view that builds rows as they are inserted (a Repeater) does so before the new status is
  // in; the last such row waits for it.
  bool changingRows_ = false;
  std::optional<int> builtWhileChanging_;
};

}  // namespace vorlane
