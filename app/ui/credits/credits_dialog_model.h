#pragma once

// The credits dialog's root page and the main window's credits indicator: the balance by kind and
// in total, and whether an offer can be bought.

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "app/state/container.h"
#include "app/state/credits/flow_optimistic_balance_controller.h"
#include "app/ui/common/container_view_model.h"

namespace vorlane {

struct CreditBalanceRow {
  QString label;
  std::int64_t amount = 0;
  bool operator==(const CreditBalanceRow&) const = default;
};

// One row per kind but the system's, refunded first and purchased last; none before a wallet.
std::vector<CreditBalanceRow> creditBalanceRows(const FlowOptimisticBalanceState& state);

class CreditsDialogModel : public ContainerViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool offersLoaded READ offersLoaded NOTIFY changed)
  Q_PROPERTY(bool hasBalance READ hasBalance NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QString totalText READ totalText NOTIFY changed)

 public:
  explicit CreditsDialogModel(QObject* parent = nullptr);
  ~CreditsDialogModel() override;

  bool offersLoaded() const { return offersLoaded_; }
  bool hasBalance() const { return hasBalance_; }
  QVariantList rows() const { return rows_; }
  QString totalText() const { return totalText_; }

  // Refetches the account and the offers; the page shows what the holders publish.
  Q_INVOKABLE void refresh();

 signals:
  void changed();

 private:
  void attach(state::Container& container) override;
  void update();

  std::vector<state::Subscription> subscriptions_;
  bool offersLoaded_ = false;
  bool hasBalance_ = false;
  QVariantList rows_;
  QString totalText_ = QStringLiteral("0");
};

}  // namespace vorlane
