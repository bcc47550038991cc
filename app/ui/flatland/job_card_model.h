#pragma once

// One card of the cloud-jobs panel: follows the holder of its take or render, asks it to load
// once after the first frame and eagerly whenever more than half of the card is on screen, and
// takes its job off the panel a second after the job is over.

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/data_models/common/data_source.h"
#include "app/data_models/common/load_behaviour.h"
#include "app/state/container.h"
#include "app/state/renders/models/render_state.h"
#include "app/state/takes/models/take_state.h"
#include "app/ui/common/feeds/visible_fraction.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"
#include "app/ui/flatland/processing_jobs_column_model.h"
#include "app/utils/clock.h"
#include "app/utils/instant.h"

namespace vorlane {

// Card loads: the first-frame websocket load and the eager one at a visible fraction above 0.5.
LoadBehaviour jobCardWebsocketLoad(DataSource feedDataSource, Instant peekUpdatedAt);
LoadBehaviour jobCardEagerLoad(DataSource feedDataSource, Instant peekUpdatedAt);

// How long a card gathers its visibility reports before it acts on the latest: a fast scroll
// reports every frame, and one load per card and interval is enough.
extern const state::Provider<Duration> jobCardVisibilityIntervalProvider;

// The card's kinds, on a base of their own so that the snapshot before the model can name them
// (`JobCardKinds.Bar` in QML: QML tooling of Qt 6.4 finds no enum of a base through the model).
class JobCardKinds : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of a job card's progress")

 public:
  enum class ProgressKind { None, Bar, Message };
  Q_ENUM(ProgressKind)

  using ContainerViewModel::ContainerViewModel;
};

// What a card shows: its record, from the panel's row, and the record's state, from its holder.
struct JobCardView {
  Q_GADGET
  QML_VALUE_TYPE(jobCardView)
  Q_PROPERTY(bool synced MEMBER synced)
  Q_PROPERTY(bool render MEMBER render)
  // Head: title, suffix (take) or subtitle, version and chips (render).
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString suffix MEMBER suffix)
  Q_PROPERTY(QString subtitle MEMBER subtitle)
  Q_PROPERTY(QString versionChip MEMBER versionChip)
  Q_PROPERTY(QString resolutionChip MEMBER resolutionChip)
  Q_PROPERTY(bool multiPass MEMBER multiPass)
  // Table of a render card.
  Q_PROPERTY(QString statusText MEMBER statusText)
  Q_PROPERTY(bool failed MEMBER failed)
  Q_PROPERTY(QString typeText MEMBER typeText)
  Q_PROPERTY(QString creditsText MEMBER creditsText)
  // A JobCardKinds::ProgressKind, as an int (see contentDisplayType.kind). A bar's value is -1
  // while it runs without a known amount.
  Q_PROPERTY(int progressKind READ progressKindValue)
  Q_PROPERTY(double progressValue MEMBER progressValue)
  Q_PROPERTY(QString progressLeft MEMBER progressLeft)
  Q_PROPERTY(QString progressRight MEMBER progressRight)
  Q_PROPERTY(QString message MEMBER message)
  // The record the card's menu acts on. Ids are whole numbers beyond int's range: held as doubles.
  Q_PROPERTY(double recordId READ recordIdNumber)
  Q_PROPERTY(QString recordUid MEMBER recordUid)
  Q_PROPERTY(double sequenceNumber READ sequenceNumberValue)

 public:
  bool synced = false;
  bool render = false;
  QString title, suffix, subtitle, versionChip, resolutionChip;
  bool multiPass = false;
  QString statusText, typeText, creditsText;
  bool failed = false;
  JobCardKinds::ProgressKind progressKind = JobCardKinds::ProgressKind::None;
  double progressValue = -1;
  QString progressLeft, progressRight, message;
  std::int64_t recordId = 0;
  QString recordUid;
  std::int64_t sequenceNumber = 0;
  int progressKindValue() const { return static_cast<int>(progressKind); }
  double recordIdNumber() const { return qml_id::toQml(recordId); }
  double sequenceNumberValue() const { return static_cast<double>(sequenceNumber); }
  bool operator==(const JobCardView&) const = default;

  // `record` with what its holder's state shows.
  static JobCardView ofTake(JobCardView record, const TakeState& state);
  static JobCardView ofRender(JobCardView record, const RenderState& state);
};

class JobCardModel : public JobCardKinds {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::ProcessingJobsColumnModel* column READ column WRITE setColumn NOTIFY columnChanged)
  Q_PROPERTY(QString cardKey READ cardKey WRITE setCardKey NOTIFY columnChanged)
  Q_PROPERTY(vorlane::JobCardView state READ state NOTIFY stateChanged)

 public:
  explicit JobCardModel(QObject* parent = nullptr);
  ~JobCardModel() override;

  ProcessingJobsColumnModel* column() const { return column_; }
  void setColumn(ProcessingJobsColumnModel* column);
  QString cardKey() const { return cardKey_; }
  void setCardKey(const QString& key);

  const JobCardView& state() const { return state_; }

  // The visibility detector's report of the fraction of the card on screen.
  Q_INVOKABLE void reportVisibleFraction(double fraction);
  // After the card's record was deleted through its menu: the job leaves the list now.
  Q_INVOKABLE void removeNow();

  void componentComplete() override;

 signals:
  void columnChanged();
  void stateChanged();

 private:
  void attach(state::Container&) override {}
  void start();
  void scheduleFirstLoad();
  void loadWith(const LoadBehaviour& behaviour);
  void jobOver();
  void flushVisibility();

  QPointer<ProcessingJobsColumnModel> column_;
  QString cardKey_;
  bool complete_ = false;
  std::optional<JobsFeedRow> row_;
  std::int64_t recordId_ = 0;
  Instant peekUpdatedAt_{};
  DataSource feedDataSource_ = DataSource::Link;
  std::optional<state::Subscription> sub_;
  double latestFraction_ = 0;
  bool visibilityPending_ = false;

  bool render_ = false;
  state::Subscription view_;
  JobCardView state_;
};

}  // namespace vorlane
