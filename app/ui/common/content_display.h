/*
 * Wraps a ContentDisplayType in a value that QML can hold, compare and read, and offers a
 * singleton that makes such values. The properties have no setters, so another layout means
 * another value from the singleton. The measures go through the private grid(), which makes them
 * readable for every kind of layout.
 */
#pragma once

// The layout of a paged feed view as QML sees it: values made by the ContentDisplayTypes
// singleton (ContentDisplayTypes.grid(4, 1.0, 22, 22, 250), .list(), .staticList()).

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/data_models/common/content_display_type.h"

namespace vorlane {

class ContentDisplayValue {
  Q_GADGET
  QML_VALUE_TYPE(contentDisplayType)
  Q_PROPERTY(QString kind READ kind)
  Q_PROPERTY(int crossAxisCount READ crossAxisCount)
  Q_PROPERTY(double childAspectRatio READ childAspectRatio)
  Q_PROPERTY(double mainAxisSpacing READ mainAxisSpacing)
  Q_PROPERTY(double crossAxisSpacing READ crossAxisSpacing)
  Q_PROPERTY(double mainAxisExtent READ mainAxisExtent)

 public:
  // Needed for a QML value type; such a value is a plain list.
  ContentDisplayValue() = default;
  explicit ContentDisplayValue(ContentDisplayType type) : type_(std::move(type)) {}

  const ContentDisplayType& type() const { return type_; }
  QString kind() const { return QString::fromStdString(type_.kind()); }
  int crossAxisCount() const { return grid().crossAxisCount; }
  double childAspectRatio() const { return grid().childAspectRatio; }
  double mainAxisSpacing() const { return grid().mainAxisSpacing; }
  double crossAxisSpacing() const { return grid().crossAxisSpacing; }
  double mainAxisExtent() const { return grid().mainAxisExtent; }
  Q_INVOKABLE QString toString() const { return QString::fromStdString(type_.toString()); }

  bool operator==(const ContentDisplayValue&) const = default;

 private:
  ContentDisplayTypeGrid grid() const {
    // as() gives null for a list or static list, and a default grid then stands in, so a binding
    // can read crossAxisCount without testing kind first. Its numbers mean nothing for those
    // kinds.
    const auto* g = type_.as<ContentDisplayTypeGrid>();
    return g ? *g : ContentDisplayTypeGrid{};
  }

  ContentDisplayType type_ = ContentDisplayType::list();
};

class ContentDisplayTypes : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // The return type carries its namespace because moc records it as written. The main-axis spacing
  // comes before the cross-axis one: in grid(4, 1.0, 22, 16, 250) the rows of a vertical grid are
  // 22 apart and its columns 16.
  Q_INVOKABLE vorlane::ContentDisplayValue grid(int crossAxisCount, double childAspectRatio, double mainAxisSpacing,
                                                double crossAxisSpacing, double mainAxisExtent) const {
    return ContentDisplayValue(
        ContentDisplayType::grid(crossAxisCount, childAspectRatio, mainAxisSpacing, crossAxisSpacing, mainAxisExtent));
  }
  Q_INVOKABLE vorlane::ContentDisplayValue list() const { return ContentDisplayValue(ContentDisplayType::list()); }
  Q_INVOKABLE vorlane::ContentDisplayValue staticList() const {
    return ContentDisplayValue(ContentDisplayType::staticList());
  }
};

}  // namespace vorlane
