#pragma once

// The correlation id: one random UUID (version 4), sent by every REST call and named in the event
// stream's subscriptions. Events tagged with it reach whoever subscribes with it, so each sign-in
// takes a new one: the next account never receives the results of the last one's calls.

#include <QString>
#include <QUuid>

#include <memory>

#include "app/platform/identity_service.h"
#include "app/state/container.h"

namespace vorlane {

class CorrelationIdController final : public state::StateHolder<QString> {
 public:
  // A new id unless `signIn` is the sign-in the current id was made for.
  void renewFor(const IdentityUserPtr& signIn) {
    if (!signIn) return;
    const bool same = !signIn_.owner_before(signIn) && !signIn.owner_before(signIn_) && !signIn_.expired();
    if (same) return;
    signIn_ = signIn;
    setState(newId());
  }

 protected:
  QString build() override { return newId(); }

 private:
  static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
  std::weak_ptr<IdentityUser> signIn_;
};

extern const state::NotifierProvider<CorrelationIdController> sseCorrelationIdProvider;

}  // namespace vorlane
