/*
 * Settles checkout sessions and keeps the account's credit wallet. completeCheckoutSession() ends
 * a session held by CheckoutService, works out the credits bought and passes them to
 * changeWallet(), which edits the creator record in the core state and builds the update payload
 * from the result. changeWallet() also takes charges, as negative amounts.
 */
#include "tools/fake_cloud/checkout_completion.h"

#include <algorithm>

namespace vorlane::fake_cloud {

Json completeCheckoutSession(CloudCore& core, CheckoutService& checkout, const std::string& sessionId, bool paid) {
  const auto it = checkout.sessions().find(sessionId);
  // markEnded() succeeds once per session, so a repeated call returns null here and cannot credit
  // the wallet twice. An unpaid session returns an empty object instead, which tells it apart from
  // this case.
  if (it == checkout.sessions().end() || !checkout.markEnded(sessionId)) return Json();
  if (!paid) return Json::object();
  const Json& session = it->second;
  qint64 perBundle = 0;
  for (const Json& offer : core.state.creditsBundleOffers) {
    if (offer.value("uid", Json()) == session["offer_uid"])
      perBundle = offer["inclusions"].value("render_tokens", qint64(0));
  }
  // An offer with 500 render_tokens and quantity 3 gives 1500. If the offer is no longer listed,
  // perBundle stays 0 and the wallet gains nothing.
  const qint64 credits = perBundle * session["quantity"].get<qint64>();
  return changeWallet(core, credits, "rtt_" + sessionId,
                      Json{{"mint_reason", "MintReasonFlowAllocation"}, {"__typename", "MintTokenTransactionType"}});
}

Json changeWallet(CloudCore& core, qint64 credits, const std::string& transactionUid, const Json& transactionType) {
  Json& wallet = core.state.creator["render_token_balance"];
  wallet["balance"] = wallet.value("balance", qint64(0)) + credits;
  if (credits >= 0) {
    bool found = false;
    for (Json& entry : wallet["token_balances"]) {
      if (entry["token_type"] != "PurchasedCreditsTokenType") continue;
      entry["balance"] = entry.value("balance", qint64(0)) + credits;
      found = true;
    }
    if (!found)
      wallet["token_balances"].push_back(Json{{"balance", credits}, {"token_type", "PurchasedCreditsTokenType"}});
  } else {
    // Each kind is drained before the next is touched. A charge of 70 against 30 free, 20
    // complimentary and 100 purchased credits leaves 0, 0 and 80.
    qint64 owed = -credits;
    for (const char* kind : {"FreeCreditsTokenType", "ComplimentaryCreditsTokenType", "PurchasedCreditsTokenType"}) {
      for (Json& entry : wallet["token_balances"]) {
        if (owed == 0 || entry["token_type"] != kind) continue;
        const qint64 taken = std::min(owed, entry.value("balance", qint64(0)));
        entry["balance"] = entry.value("balance", qint64(0)) - taken;
        owed -= taken;
      }
    }
  }
  const Json& creator = core.state.creator;
  const Json base = {{"id", creator.value("id", Json())},       {"uid", creator.value("uid", Json())},
                     {"name", creator.value("name", Json())},   {"username", creator.value("username", Json())},
                     {"profile_picture_download_url", nullptr}, {"profile_picture_download_expire", nullptr}};
  const Json transaction = {{"uid", transactionUid},
                            {"amount", credits},
                            {"transaction_type", transactionType},
                            {"created_at", "2024-01-01T00:00:00.000Z"},
                            {"from_creator", base},
                            {"to_creator", base}};
  // wallet refers into the core state, so the payload copies the balances as they stand after the
  // change.
  return Json{{"correlation_id", creator.value("uid", Json())},
              {"balance", wallet},
              {"transaction", transaction},
              {"take_uid", nullptr}};
}

}  // namespace vorlane::fake_cloud
