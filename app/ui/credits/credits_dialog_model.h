#pragma once

// The credits dialog's root page and the main window's credits indicator: the balance by kind and
// in total, and whether an offer can be bought.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

#include "app/state/container.h"
#include "app/state/credits/flow_optimistic_balance_controller.h"
#include "app/ui/common/view_models/container_view_model.h"

namespace vorlane {

struct CreditBalanceRow {
  QString label;
  std::int64_t amount = 0;
  bool operator==(const CreditBalanceRow&) const = default;
};

// One row per kind but the system's, refunded first and purchased last; none before a wallet.
std::vector<CreditBalanceRow> creditBalanceRows(const FlowOptimisticBalanceState& state);

// One balance row of the page, its amount as shown.
struct CreditsDialogRow {
  Q_GADGET
  QML_VALUE_TYPE(creditsDialogRow)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(QString amount MEMBER amount)

 public:
  QString label;
  QString amount;
  bool operator==(const CreditsDialogRow&) const = default;
};

// What the page and the indicator show.
struct CreditsDialogView {
  Q_GADGET
  QML_VALUE_TYPE(creditsDialogView)
  Q_PROPERTY(bool offersLoaded MEMBER offersLoaded)
  Q_PROPERTY(bool hasBalance MEMBER hasBalance)
  Q_PROPERTY(QList<vorlane::CreditsDialogRow> rows MEMBER rows)
  Q_PROPERTY(QString totalText MEMBER totalText)

 public:
  bool offersLoaded = false;
  bool hasBalance = false;
  QList<CreditsDialogRow> rows;
  QString totalText = QStringLiteral("0");
  bool operator==(const CreditsDialogView&) const = default;
};

class CreditsDialogModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vorlane::CreditsDialogView state READ state NOTIFY stateChanged)

 public:
  explicit CreditsDialogModel(QObject* parent = nullptr);
  ~CreditsDialogModel() override;

  const CreditsDialogView& state() const { return state_; }

  // Refetches the account and the offers; the page shows what the holders publish.
  Q_INVOKABLE void refresh();

 signals:
  void stateChanged();

 private:
  void attach(state::Container& container) override;
  void update();

  std::vector<state::Subscription> subscriptions_;
  CreditsDialogView state_;
};

}  // namespace vorlane
