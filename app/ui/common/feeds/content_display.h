#pragma once

// The layout of a paged feed view as QML sees it: values made by the ContentDisplayTypes
// singleton (ContentDisplayTypes.grid(4, 1.0, 22, 22, 250), .list(), .staticList()), whose kind
// QML compares with ContentDisplayKinds (ContentDisplayKinds.StaticList).

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "app/data_models/common/content_display_type.h"
#include "app/ui/common/view_models/view_snapshot.h"

namespace vorlane {

// The layouts, on a type of their own: a value type carries no enum QML can name, and a
// singleton's name stands for its instance.
class ContentDisplayKinds : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the kinds of a feed view's layout")

 public:
  // In the order of ContentDisplayType's variants.
  enum class Kind { Grid, List, StaticList };
  Q_ENUM(Kind)

  using QObject::QObject;
};

class ContentDisplayValue {
  Q_GADGET
  QML_VALUE_TYPE(contentDisplayType)
  // A ContentDisplayKinds::Kind, as an int: Qt 6.4's compiled bindings fail on a value type's
  // property of an enum type.
  Q_PROPERTY(int kind READ kindValue)
  Q_PROPERTY(int crossAxisCount READ crossAxisCount)
  Q_PROPERTY(double childAspectRatio READ childAspectRatio)
  Q_PROPERTY(double mainAxisSpacing READ mainAxisSpacing)
  Q_PROPERTY(double crossAxisSpacing READ crossAxisSpacing)
  Q_PROPERTY(double mainAxisExtent READ mainAxisExtent)

 public:
  ContentDisplayValue() = default;
  explicit ContentDisplayValue(ContentDisplayType type) : type_(std::move(type)) {}

  const ContentDisplayType& type() const { return type_; }
  ContentDisplayKinds::Kind kind() const {
    return variantKind<ContentDisplayKinds::Kind, ContentDisplayKinds::Kind::StaticList>(type_);
  }
  int kindValue() const { return static_cast<int>(kind()); }
  int crossAxisCount() const { return grid().crossAxisCount; }
  double childAspectRatio() const { return grid().childAspectRatio; }
  double mainAxisSpacing() const { return grid().mainAxisSpacing; }
  double crossAxisSpacing() const { return grid().crossAxisSpacing; }
  double mainAxisExtent() const { return grid().mainAxisExtent; }
  Q_INVOKABLE QString toString() const { return QString::fromStdString(type_.toString()); }

  bool operator==(const ContentDisplayValue&) const = default;

 private:
  ContentDisplayTypeGrid grid() const {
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
