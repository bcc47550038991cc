#pragma once

// The buy-credits page: the quantity slider, the credits and price it gives, the buy button's
// state, and the checkout it runs. Everything dies with the page.

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/state/container.h"
#include "app/state/credits/credits_purchase.h"
#include "app/ui/common/view_models/container_view_model.h"

namespace vorlane {

// What the buy page shows.
struct BuyCreditsView {
  Q_GADGET
  QML_VALUE_TYPE(buyCreditsView)
  Q_PROPERTY(bool ready MEMBER ready)
  Q_PROPERTY(int count MEMBER count)
  Q_PROPERTY(int slider MEMBER slider)
  Q_PROPERTY(bool showSlider MEMBER showSlider)
  Q_PROPERTY(QString creditsText MEMBER creditsText)
  Q_PROPERTY(QString priceText MEMBER priceText)
  Q_PROPERTY(bool isPurchasing MEMBER isPurchasing)
  Q_PROPERTY(bool isPurchaseComplete MEMBER isPurchaseComplete)

 public:
  bool ready = false;
  int count = 0;
  int slider = 0;
  bool showSlider = false;
  QString creditsText;
  QString priceText;
  bool isPurchasing = false;
  bool isPurchaseComplete = false;
  bool operator==(const BuyCreditsView&) const = default;
};

class BuyCreditsModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  // Where toasts show: the page.
  Q_PROPERTY(QQuickItem* context READ context WRITE setContext NOTIFY inputChanged)
  Q_PROPERTY(vorlane::BuyCreditsView state READ state NOTIFY stateChanged)

 public:
  explicit BuyCreditsModel(QObject* parent = nullptr);
  ~BuyCreditsModel() override;

  QQuickItem* context() const { return context_; }
  void setContext(QQuickItem* context);
  bool ready() const { return purchase_ != nullptr; }
  int count() const { return int(count_); }
  int slider() const { return int(slider_); }
  bool showSlider() const { return count_ > 1; }
  QString creditsText() const;
  QString priceText() const;
  bool isPurchasing() const { return purchase_ && purchase_->isPurchasing(); }
  bool isPurchaseComplete() const { return purchase_ && purchase_->isPurchaseComplete(); }
  std::int64_t quantity() const;
  CreditsPurchase* purchase() const { return purchase_.get(); }
  const BuyCreditsView& state() const { return state_; }

  // Stores the nearest step within the slider's range.
  Q_INVOKABLE void setSlider(double value);
  // The buy button: a second press while one runs, or after a completed purchase, does nothing.
  // Without an e-mail on the account, emailNeeded() asks the page for one first.
  Q_INVOKABLE bool press();
  // The prompt's answer: an address, or undefined/null when cancelled.
  Q_INVOKABLE void proceed(const QVariant& email);
  // The prompt's check of its field: "" when the trimmed text is a valid address.
  Q_INVOKABLE static QString emailError(const QString& text);

 signals:
  void inputChanged();
  void stateChanged();
  void emailNeeded();
  void closeRequested();

 private:
  void attach(state::Container& container) override;
  void readConfig();
  void publish();

  QPointer<QQuickItem> context_;
  std::unique_ptr<CreditsPurchase> purchase_;
  std::optional<SaturatedCreditsBundleOffer> offer_;
  std::vector<state::Subscription> subscriptions_;
  std::int64_t count_ = 40;
  std::int64_t multiplier_ = 2;
  std::int64_t slider_ = 0;
  BuyCreditsView state_;
};

}  // namespace vorlane
