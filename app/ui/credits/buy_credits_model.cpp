/*
 * Turns the loaded offer, the remote config and the slider into one snapshot for the buy page, and
 * passes the buy button on to a CreditsPurchase. Config changes, slider moves and the purchase's
 * own changes all end in publish(), which signals only when the snapshot differs. A purchase
 * starts in press(), which either runs the checkout or asks for an address that comes back through
 * proceed().
 */
#include "app/ui/credits/buy_credits_model.h"

#include <algorithm>
#include <cmath>

#include "app/state/credits/credits_readers.h"
#include "app/state/me/me_controller.h"
#include "app/state/remote_config/remote_config_controller.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/utils/async.h"
#include "app/utils/string_extension.h"

namespace vorlane {

// The defaults show until a container's remote config is read.
BuyCreditsModel::BuyCreditsModel(QObject* parent) : ContainerViewModel(parent) { publish(); }
BuyCreditsModel::~BuyCreditsModel() = default;

void BuyCreditsModel::setContext(QQuickItem* context) {
  if (context_ == context) return;
  context_ = context;
  emit inputChanged();
}

void BuyCreditsModel::attach(state::Container& container) {
  // The offer is read once, here: if none is loaded yet, `purchase_` stays null, the page is not
  // ready and press() returns false.
  const auto* loaded = container.read(creditsBundleOffersStateProvider).as<CreditBundleOffersLoaded>();
  if (loaded) {
    offer_ = loaded->defaultOffer;
    CreditsPurchase::Hooks hooks;
    hooks.changed = [this] { publish(); };
    hooks.toast = [this](const QString& message, Duration autoClose) {
      // The page item can be destroyed before the model; the QPointer is then null and the message
      // is dropped.
      if (context_) spawnGeneralToast(context_, message, autoClose);
    };
    hooks.error = [this](const QString& message, const QString& title) {
      if (context_) showErrorMessageDialog(context_, message, title);
    };
    hooks.close = [this] { emit closeRequested(); };
    purchase_ = std::make_unique<CreditsPurchase>(container, *offer_, std::move(hooks));
  }
  subscriptions_.push_back(container.listen(
      remoteConfigStateProvider, [this](const RemoteConfigState&, const RemoteConfigState&) { readConfig(); }));
  // The subscription reports only later changes, so the current config is read here, after
  // `purchase_` is set, and the snapshot published already says ready.
  readConfig();
  container.notifier(meProvider).refreshCreator();
}

void BuyCreditsModel::readConfig() {
  const RemoteConfigState& config = container_->read(remoteConfigStateProvider);
  count_ = config.creditsBundleOffersCount();
  multiplier_ = config.creditsBundleOffersQuantityMultiplier();
  // A shorter range pulls the slider back: at step 25, a count dropping from 40 to 10 leaves it at
  // 9.
  slider_ = std::clamp<std::int64_t>(slider_, 0, count_ - 1);
  publish();
}

void BuyCreditsModel::publish() {
  // The values are positional and must follow the field order of BuyCreditsView; swapping two of
  // the same type would still compile.
  BuyCreditsView next{ready(),       count(),     slider(),       showSlider(),
                      creditsText(), priceText(), isPurchasing(), isPurchaseComplete()};
  if (replaceSnapshot(state_, std::move(next))) emit stateChanged();
}

std::int64_t BuyCreditsModel::quantity() const { return creditsQuantity(slider_, multiplier_); }

QString BuyCreditsModel::creditsText() const {
  return offer_ ? CreditsExtension::toCreditsString(quantity() * offer_->tokenValue) : QString();
}

QString BuyCreditsModel::priceText() const {
  return offer_ ? QStringLiteral("Costs ") + formatPrice(quantity() * offer_->productDetails.unitAmount) : QString();
}

void BuyCreditsModel::setSlider(double value) {
  if (!std::isfinite(value)) return;
  // With 40 steps, 3.6 becomes 4 and 57 becomes 39. Non-finite values are turned away first, as
  // llround has no defined result for them.
  const auto next = std::clamp<std::int64_t>(std::llround(value), 0, count_ - 1);
  if (next == slider_) return;
  slider_ = next;
  publish();
}

bool BuyCreditsModel::press() {
  // The claim comes before the e-mail question, so a refused press neither prompts nor starts a
  // checkout.
  if (!purchase_ || !purchase_->claim()) return false;
  if (purchase_->needsEmail()) {
    emit emailNeeded();
  } else {
    launch(purchase_->checkout(std::nullopt, quantity()), "checkout");
  }
  return true;
}

void BuyCreditsModel::proceed(const QVariant& email) {
  if (!purchase_) return;
  std::optional<std::string> newEmail;
  // Undefined arrives as an invalid variant and null as one that holds no string; both leave the
  // address empty, and checkout is still called to settle the claimed purchase.
  if (email.isValid() && !email.isNull() && email.typeId() == QMetaType::QString)
    newEmail = email.toString().toStdString();
  launch(purchase_->checkout(std::move(newEmail), quantity()), "checkout");
}

QString BuyCreditsModel::emailError(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("Please enter an email address.");
  if (!isValidEmail(trimmed)) return QStringLiteral("Please enter a valid email address.");
  return {};
}

}  // namespace vorlane

#include "moc_buy_credits_model.cpp"
