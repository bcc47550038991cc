#pragma once

// One card of the cloud-jobs panel: follows the holder of its take or render, asks it to load
// once after the first frame and eagerly whenever more than half of the card is on screen, and
// takes its job off the panel a second after the job is over.

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/data_models/common/data_source.h"
#include "app/data_models/common/load_behaviour.h"
#include "app/state/container.h"
#include "app/utils/clock.h"
#include "app/utils/instant.h"
#include "app/state/renders/models/render_state.h"
#include "app/state/takes/models/take_state.h"
#include "app/ui/common/container_view_model.h"
#include "app/ui/common/visible_fraction.h"
#include "app/ui/flatland/processing_jobs_column_model.h"

namespace vorlane {

// Card loads: the first-frame websocket load and the eager one at a visible fraction above 0.5.
LoadBehaviour jobCardWebsocketLoad(DataSource feedDataSource, Instant peekUpdatedAt);
LoadBehaviour jobCardEagerLoad(DataSource feedDataSource, Instant peekUpdatedAt);

// How long a card gathers its visibility reports before it acts on the latest: a fast scroll
// reports every frame, and one load per card and interval is enough.
extern const state::Provider<Duration> jobCardVisibilityIntervalProvider;

class JobCardModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::ProcessingJobsColumnModel* column READ column WRITE setColumn NOTIFY columnChanged)
  Q_PROPERTY(QString cardKey READ cardKey WRITE setCardKey NOTIFY columnChanged)
  Q_PROPERTY(bool synced READ synced NOTIFY changed)
  Q_PROPERTY(bool render READ render NOTIFY changed)
  // Head: title, suffix (take) or subtitle, version and chips (render).
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString suffix READ suffix NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QString versionChip READ versionChip NOTIFY changed)
  Q_PROPERTY(QString resolutionChip READ resolutionChip NOTIFY changed)
  Q_PROPERTY(bool multiPass READ multiPass NOTIFY changed)
  // Table of a render card.
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(QString typeText READ typeText NOTIFY changed)
  Q_PROPERTY(QString creditsText READ creditsText NOTIFY changed)
  // A bar's value is -1 while it runs without a known amount.
  Q_PROPERTY(ProgressKind progressKind READ progressKind NOTIFY changed)
  Q_PROPERTY(double progressValue READ progressValue NOTIFY changed)
  Q_PROPERTY(QString progressLeft READ progressLeft NOTIFY changed)
  Q_PROPERTY(QString progressRight READ progressRight NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  // The record the card's menu acts on. Ids are whole numbers beyond int's range: held as doubles.
  Q_PROPERTY(double recordId READ recordIdNumber NOTIFY changed)
  Q_PROPERTY(QString recordUid READ recordUid NOTIFY changed)
  Q_PROPERTY(double sequenceNumber READ sequenceNumberValue NOTIFY changed)

 public:
  enum class ProgressKind { None, Bar, Message };
  Q_ENUM(ProgressKind)

  explicit JobCardModel(QObject* parent = nullptr);
  ~JobCardModel() override;

  ProcessingJobsColumnModel* column() const { return column_; }
  void setColumn(ProcessingJobsColumnModel* column);
  QString cardKey() const { return cardKey_; }
  void setCardKey(const QString& key);

  bool synced() const { return synced_; }
  bool render() const { return render_; }
  QString title() const { return title_; }
  QString suffix() const { return suffix_; }
  QString subtitle() const { return subtitle_; }
  QString versionChip() const { return versionChip_; }
  QString resolutionChip() const { return resolutionChip_; }
  bool multiPass() const { return multiPass_; }
  QString statusText() const { return statusText_; }
  bool failed() const { return failed_; }
  QString typeText() const { return typeText_; }
  QString creditsText() const { return creditsText_; }
  ProgressKind progressKind() const { return progressKind_; }
  double progressValue() const { return progressValue_; }
  QString progressLeft() const { return progressLeft_; }
  QString progressRight() const { return progressRight_; }
  QString message() const { return message_; }
  double recordIdNumber() const { return static_cast<double>(recordId_); }
  QString recordUid() const { return recordUid_; }
  double sequenceNumberValue() const { return static_cast<double>(sequenceNumber_); }

  // The visibility detector's report of the fraction of the card on screen.
  Q_INVOKABLE void reportVisibleFraction(double fraction);
  // After the card's record was deleted through its menu: the job leaves the list now.
  Q_INVOKABLE void removeNow();

  void componentComplete() override;

 signals:
  void columnChanged();
  void changed();

 private:
  void attach(state::Container&) override {}
  void start();
  void showTake(const TakeState& state);
  void showRender(const RenderState& state);
  void scheduleFirstLoad();
  void loadWith(const LoadBehaviour& behaviour);
  void jobOver();
  void flushVisibility();

  QPointer<ProcessingJobsColumnModel> column_;
  QString cardKey_;
  bool complete_ = false;
  std::optional<JobsFeedRow> row_;
  std::int64_t recordId_ = 0;
  QString recordUid_;
  std::int64_t sequenceNumber_ = 0;
  Instant peekUpdatedAt_{};
  DataSource feedDataSource_ = DataSource::Link;
  std::optional<state::Subscription> sub_;
  double latestFraction_ = 0;
  bool visibilityPending_ = false;

  bool synced_ = false;
  bool render_ = false;
  QString title_, suffix_, subtitle_, versionChip_, resolutionChip_;
  bool multiPass_ = false;
  QString statusText_, typeText_, creditsText_;
  bool failed_ = false;
  ProgressKind progressKind_ = ProgressKind::None;
  double progressValue_ = -1;
  QString progressLeft_, progressRight_, message_;
};

}  // namespace vorlane
