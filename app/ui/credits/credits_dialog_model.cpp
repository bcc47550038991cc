/*
 * Keeps one snapshot of the credit balance, by kind and in total, and of whether offers are
 * loaded. Either holder's change runs the same update(), which reads both afresh and signals only
 * if the result differs. refresh() merely asks the holders to fetch; what they publish comes back
 * through the subscriptions.
 */
#include "app/ui/credits/credits_dialog_model.h"

#include <algorithm>

#include "app/state/credits/credits_bundle_offers_controller.h"
#include "app/state/me/me_controller.h"
#include "app/ui/common/view_models/view_snapshot.h"
#include "app/utils/string_extension.h"

namespace vorlane {

namespace {
// `sortKey` only ranks the rows, lowest first, so gaps between the numbers do no harm. `label`
// points to a string literal and needs no owner.
struct CreditKindRow {
  int sortKey;
  const char* label;
};
// Which kind a balance is, as the dialog orders and names it; none for system credits.
std::optional<CreditKindRow> creditKindRow(const TokenType& type) {
  if (type.is<TokenTypeSystemCredit>()) return std::nullopt;
  if (type.is<TokenTypeRefundedCredit>()) return CreditKindRow{0, "REFUNDED"};
  if (type.is<TokenTypeFreeCredit>()) return CreditKindRow{1, "FREE"};
  if (type.is<TokenTypeComplimentaryCredit>()) return CreditKindRow{3, "COMPLIMENTARY"};
  if (type.is<TokenTypeExtraCredit>()) return CreditKindRow{4, "EXTRA"};
  if (type.is<TokenTypePurchasedCredit>()) return CreditKindRow{6, "PURCHASED"};
  // A type not named above still gets a row, ranked between EXTRA and PURCHASED.
  return CreditKindRow{5, "OTHER"};
}
}  // namespace

// Each wallet entry gives its own row, without merging: two free balances make two FREE rows.
// Entries of type purchased, free and an unnamed one get keys 6, 1 and 5, and come out as FREE,
// OTHER, PURCHASED.
std::vector<CreditBalanceRow> creditBalanceRows(const FlowOptimisticBalanceState& state) {
  const auto wallet = state.unclearedBalance();
  std::vector<std::pair<int, CreditBalanceRow>> keyed;
  if (wallet) {
    for (const TokenTypeBalance& entry : wallet->tokenBalances) {
      const auto kind = creditKindRow(entry.tokenType);
      if (kind) keyed.push_back({kind->sortKey, CreditBalanceRow{QString::fromLatin1(kind->label), entry.balance}});
    }
  }
  // A stable sort on the key alone keeps entries of one kind in the wallet's order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<CreditBalanceRow> rows;
  for (auto& [key, row] : keyed) rows.push_back(std::move(row));
  return rows;
}

CreditsDialogModel::CreditsDialogModel(QObject* parent) : ContainerViewModel(parent) {}
CreditsDialogModel::~CreditsDialogModel() = default;

void CreditsDialogModel::attach(state::Container& container) {
  subscriptions_.push_back(
      container.listen(flowOptimisticBalanceProvider,
                       [this](const FlowOptimisticBalanceState&, const FlowOptimisticBalanceState&) { update(); }));
  subscriptions_.push_back(
      container.listen(creditsBundleOffersStateProvider,
                       [this](const CreditBundleOffersState&, const CreditBundleOffersState&) { update(); }));
  // The subscriptions report only later changes, so the first snapshot is made here.
  update();
}

void CreditsDialogModel::update() {
  if (!container_) return;
  const FlowOptimisticBalanceState& balance = container_->read(flowOptimisticBalanceProvider);
  CreditsDialogView next;
  next.offersLoaded = container_->read(creditsBundleOffersStateProvider).is<CreditBundleOffersLoaded>();
  // Tells a missing wallet from one that yields no rows, since `rows` is empty in both cases.
  next.hasBalance = balance.unclearedBalance().has_value();
  for (const CreditBalanceRow& row : creditBalanceRows(balance)) {
    next.rows.append({row.label, CreditsExtension::toCreditsString(row.amount)});
  }
  // The total comes from the balance state, not from adding up the rows, which leave out system
  // credits.
  next.totalText = CreditsExtension::toCreditsString(balance.unclearedBalanceTotal());
  if (replaceSnapshot(state_, std::move(next))) emit stateChanged();
}

void CreditsDialogModel::refresh() {
  if (!container_) return;
  container_->notifier(meProvider).refreshCreator();
  container_->notifier(creditsBundleOffersStateProvider).refresh();
}

}  // namespace vorlane

#include "moc_credits_dialog_model.cpp"
