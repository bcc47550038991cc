#pragma once

// The scene files list of a Blender scene's page: where the scene's .blend, sky HDRI and
// environment mesh sit in its scene folder, and opening them (or their folder) in the system.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QQuickItem>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/data_models/composables/composable_version.h"
#include "app/state/container.h"
#include "app/ui/common/view_models/container_view_model.h"
#include "app/ui/common/view_models/qml_id.h"

namespace vorlane {

struct SceneFileCard {
  Q_GADGET
  QML_VALUE_TYPE(sceneFileCard)
  Q_PROPERTY(QString key READ keyText)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString description MEMBER description)
  // Empty for none.
  Q_PROPERTY(QString errorText READ errorTextValue)
  Q_PROPERTY(QString file READ fileValue)
  Q_PROPERTY(bool hasFile READ hasFile)

 public:
  std::string key;
  QString title;
  QString description;
  std::optional<QString> errorText;
  // None while no scene folder is known, or when the file cannot be named.
  std::optional<QString> file;
  QString keyText() const { return QString::fromStdString(key); }
  QString errorTextValue() const { return errorText.value_or(QString()); }
  QString fileValue() const { return file.value_or(QString()); }
  bool hasFile() const { return file.has_value(); }
  bool operator==(const SceneFileCard&) const = default;
};

// The cards of a version: none unless it is a Blender scene. `folder` is the scene folder known
// (none before the first lookup answers), `folderFound` whether it was found on disk.
std::vector<SceneFileCard> sceneFileCards(const ComposableVersion* version, const std::optional<QString>& folder,
                                          bool folderFound);

// Whether `target` stays inside the scene folder once links are followed (a target not yet on disk
// is judged by the deepest part of its path that is).
bool sceneFileInsideFolder(const QString& target, const QString& folder);

// What the list shows.
struct SceneFileCardsView {
  Q_GADGET
  QML_VALUE_TYPE(sceneFileCardsView)
  // In order.
  Q_PROPERTY(QList<vorlane::SceneFileCard> cards MEMBER cards)

 public:
  QList<SceneFileCard> cards;
  bool operator==(const SceneFileCardsView&) const = default;
};

class SceneFilesViewModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString composableUid READ composableUid WRITE setComposableUid NOTIFY composableUidChanged)
  Q_PROPERTY(double versionId READ versionIdNumber WRITE setVersionIdNumber NOTIFY versionIdChanged)
  Q_PROPERTY(vorlane::SceneFileCardsView state READ state NOTIFY stateChanged)

 public:
  explicit SceneFilesViewModel(QObject* parent = nullptr);
  ~SceneFilesViewModel() override;

  QString composableUid() const { return composableUid_; }
  void setComposableUid(const QString& uid);
  // QML numbers are doubles; ids stay well inside their exact range.
  double versionIdNumber() const { return qml_id::toQml(versionId_); }
  void setVersionIdNumber(double id);
  const SceneFileCardsView& state() const { return state_; }
  const QList<SceneFileCard>& cardList() const { return state_.cards; }

  // The card's file, or the folder that holds it, in the system's handler; failures are toasted
  // over `context`.
  Q_INVOKABLE void open(int index, QQuickItem* context);
  Q_INVOKABLE void openFolder(int index, QQuickItem* context);

 signals:
  void composableUidChanged();
  void versionIdChanged();
  void stateChanged();

 private:
  void attach(state::Container& container) override;
  void componentComplete() override;
  void follow();
  void rebuild();
  bool openTarget(const QString& target, const QString& folder);

  QString composableUid_;
  std::int64_t versionId_ = 0;
  bool started_ = false;
  state::Subscription version_;
  state::Subscription folder_;
  std::optional<QString> lastFolder_;
  SceneFileCardsView state_;
};

}  // namespace vorlane
