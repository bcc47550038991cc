#include "app/state/me/me_state.h"

#include "app/utils/text_form.h"

namespace vorlane {

namespace me_state_text {
namespace {

std::string userText(const IdentityUserPtr& user) {
  if (!user) return "null";
  return text::TextForm("User").field("uid", user->uid().toStdString()).field("isAnonymous", user->isAnonymous()).str();
}

}  // namespace
}  // namespace me_state_text

std::string CreatorError::toString() const {
  const auto& e = *as<creator_error::FetchFailure>();
  return text::TextForm("CreatorError.fetchFailure").field("message", e.message).field("timestamp", e.timestamp).str();
}

const CreatorFull* MeState::backendDataOrNull() const {
  if (const auto* a = as<me_state::Authenticated>()) return &a->backendData;
  if (const auto* l = as<me_state::LoggedOut>()) return &l->backendData;
  return nullptr;
}

std::string MeState::toString() const {
  return match(
      [](const me_state::Uninitialized& s) {
        return text::TextForm("MeState.uninitialized").field("error", s.error ? s.error->toString() : std::string("null")).str();
      },
      [](const me_state::Unauthenticated&) { return text::TextForm("MeState.unauthenticated").str(); },
      [](const me_state::Fetching&) { return text::TextForm("MeState.fetching").str(); },
      [](const me_state::Authenticated& s) {
        return text::TextForm("MeState.authenticated")
            .field("uid", s.uid)
            .field("firebaseUser", me_state_text::userText(s.firebaseUser))
            .field("backendData", s.backendData.toString())
            .field("forceStripeLivemode", s.forceStripeLivemode)
            .field("isCache", s.isCache)
            .str();
      },
      [](const me_state::AuthenticatedAnonymously& s) {
        return text::TextForm("MeState.authenticatedAnonymously")
            .field("firebaseUser", me_state_text::userText(s.firebaseUser))
            .str();
      },
      [](const me_state::LoggedOut& s) {
        return text::TextForm("MeState.loggedOut").field("backendData", s.backendData.toString()).field("uid", s.uid).str();
      });
}

}  // namespace vorlane
