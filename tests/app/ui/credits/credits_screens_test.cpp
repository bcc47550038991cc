/*
 * Runs the credits indicator, the credits dialog and the buy-credits page in a real view against a
 * fake cloud. The fixture owns the view and the cloud with its container; a test usually loads the
 * offers, signs an account in, shows one page and then reads texts and rows from the window by
 * object name. Pages fetch on their own when shown, so wallets that must last are set after
 * show(), and results are waited for. Time in the purchase flow moves through the environment's
 * advance(), and taps are made by invoking an item's clicked signal.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>

#include "app/main.h"
#include "app/state/app_links/app_links_controller.h"
#include "app/state/engine_container.h"
#include "app/ui/common/dialogs/toast_stack_model.h"
#include "app/ui/common/view_models/qml_module_types.h"
#include "app/ui/credits/buy_credits_model.h"
#include "app/ui/credits/credits_dialog_model.h"
#include "tests/support/credits_cloud.h"
#include "tests/support/screen_view.h"
#include "tests/support/window_items.h"

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

RenderTokenWalletBalance edgeWallet() {
  RenderTokenWalletBalance w;
  // The sum of all the parts below, system credits included: 5 + 100 + 7 + 20 + 3 = 135.
  w.balance = 135;
  for (auto [amount, type] : std::vector<std::pair<std::int64_t, TokenType>>{{5, TokenType::refundedCredit()},
                                                                             {100, TokenType::purchasedCredit()},
                                                                             {7, TokenType::systemCredit()},
                                                                             {20, TokenType::freeCredit()},
                                                                             {3, TokenType::unknown()}}) {
    w.tokenBalances.push_back(TokenTypeBalance{amount, type});
  }
  return w;
}

struct CreditsScreens : ::testing::Test, fakes::ScreenView {
  fakes::CreditsCloud env;

  void SetUp() override {
    view = std::make_unique<QQuickView>();
    // The first read starts the provider; the wait after it lets the state finish loading before a
    // test sends a link.
    env.c->read(appLinksStateProvider);
    fakes::processEventsUntil([&] { return env.c->read(appLinksStateProvider).is<AppLinksStateLoaded>(); });
    EngineContainer::attach(*view->engine(), *env.c);
    prepareEngine(*view->engine());
    // The window takes the size of the page shown; the indicator test switches this round once its
    // page is loaded.
    view->setResizeMode(QQuickView::SizeViewToRootObject);
    view->setColor(QColor(0x12, 0x13, 0x16));
  }
  // The view goes before the cloud and container it reads.
  void TearDown() override { view.reset(); }
  void show(const char* type) {
    setViewRoot(*view, "Vorlane.Credits", type);
    // A failed assertion here leaves show() alone; the test that called it carries on.
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    view->resize(480, 640);
    view->show();
    settle();
  }
  // The offers depend on the configuration, so that is loaded first and the offers are then waited
  // for.
  void loadOffers() {
    env.loadConfig();
    fakes::processEventsUntil(
        [&] { return env.c->read(creditsBundleOffersStateProvider).is<CreditBundleOffersLoaded>(); });
  }
  // Starts from the account the cloud serves and replaces the wallet, and on request drops the
  // e-mail, so all other fields stay as served.
  void authenticateWith(RenderTokenWalletBalance w, bool email = true) {
    CreatorFull a = env.fetchAccount();
    a.renderTokenBalance = std::move(w);
    if (!email) a.email.reset();
    env.authenticate(a);
  }
  // The row shows once the page's own fetch of the offers has answered.
  bool untilShown(const char* name) {
    return fakes::processEventsUntil([&] { return fakes::findInWindow(view.get(), name) != nullptr; });
  }
  // A missing item gives an empty string, so a wait on a text simply goes on until the item
  // exists.
  QString text(const char* name) {
    QQuickItem* item = fakes::findInWindow(view.get(), name);
    return item ? item->property("text").toString() : QString();
  }
  // Reads the row data behind each delegate, as "LABEL amount", in the order in which the items
  // are found.
  std::vector<QString> rowLabels() {
    std::vector<QString> labels;
    for (QQuickItem* row : fakes::findAllInWindow(view.get(), "tokenItem")) {
      const auto shown = row->property("modelData").value<CreditsDialogRow>();
      labels.push_back(shown.label + " " + shown.amount);
    }
    return labels;
  }
  // Null as long as the buy page is not in the window, which the indicator test uses to wait for
  // the page.
  BuyCreditsModel* buyModel() {
    QQuickItem* page = fakes::findInWindow(view.get(), "buyCreditsPage");
    return page ? qobject_cast<BuyCreditsModel*>(page->property("model").value<QObject*>()) : nullptr;
  }
};

TEST_F(CreditsScreens, CreditsDialogRowsByKindWithoutSystemCredits) {
  loadOffers();
  env.authenticate();
  show("CreditsDialogPage");
  // After the page's own refetch of the account, which serves another wallet.
  authenticateWith(edgeWallet());
  ASSERT_TRUE(fakes::processEventsUntil([&] { return text("creditsTotal") == "135"; }))
      << text("creditsTotal").toStdString();
  // The 7 system credits get no row but still count in the total: the rows add up to 128 and the
  // total says 135. The unknown kind is shown as OTHER.
  EXPECT_EQ(rowLabels(), (std::vector<QString>{"REFUNDED 5", "FREE 20", "OTHER 3", "PURCHASED 100"}));
  EXPECT_EQ(text("creditsTotal"), "135");
  EXPECT_TRUE(untilShown("buyCreditsRow"));
  shot("credits_dialog_edge_wallet");
}

TEST_F(CreditsScreens, CreditsDialogEmptyAndNotSynced) {
  show("CreditsDialogPage");
  // Without an account the rows' container is absent altogether, unlike the signed-in wallet
  // further down, which has the container but no rows.
  EXPECT_FALSE(fakes::findInWindow(view.get(), "creditsRows"));
  EXPECT_TRUE(untilShown("buyCreditsRow")) << "opening the page fetches the offers, loaded configuration or not";
  EXPECT_EQ(text("creditsTotal"), "0");
  shot("credits_dialog_not_synced");

  // A balance with no parts: the total must come from the balance itself and not from adding up
  // rows.
  RenderTokenWalletBalance empty;
  empty.balance = 1234567;
  authenticateWith(empty);
  ASSERT_TRUE(fakes::processEventsUntil([&] { return text("creditsTotal") == "1,234,567"; }));
  EXPECT_TRUE(fakes::findInWindow(view.get(), "creditsRows"));
  EXPECT_TRUE(rowLabels().empty());
  EXPECT_EQ(text("creditsTotal"), "1,234,567");
  shot("credits_dialog_empty_wallet");
}

TEST_F(CreditsScreens, BuyCreditsAtTheLastStopThroughCompletion) {
  loadOffers();
  authenticateWith(edgeWallet());
  show("ExternalCreditsDialogPage");
  BuyCreditsModel* model = buyModel();
  ASSERT_TRUE(model);
  EXPECT_EQ(text("buyCreditsAmount"), "200");
  // A value between two stops moves to the nearest one, here from 38.6 to 39, and the amount and
  // price follow that stop.
  model->setSlider(38.6);
  settle();
  EXPECT_EQ(model->slider(), 39);
  EXPECT_EQ(text("buyCreditsAmount"), "8,000");
  EXPECT_EQ(text("buyCreditsPrice"), "Costs $399.20");
  shot("buy_credits_last_stop");

  // Holding the request must come before the press; it keeps the purchase under way long enough to
  // check the busy state.
  env.cloud->holdNext("/iap-api/v1/stripe/create-checkout-session", 1);
  ASSERT_TRUE(model->press());
  // A second press during a purchase is turned down, and the single checkout session counted below
  // confirms that it sent nothing.
  EXPECT_FALSE(model->press());
  ASSERT_TRUE(fakes::processEventsUntil([&] { return env.cloud->heldCount() == 1; }));
  EXPECT_TRUE(model->isPurchasing());
  EXPECT_TRUE(fakes::findInWindow(view.get(), "buyCreditsSpinner"));
  // The purchasing spinner keeps turning, so the shot has to accept it by name.
  shot("buy_credits_purchasing", {.accepting = {"buyCreditsSpinner"}});
  ASSERT_EQ(env.cloud->releaseHeld(), 1);
  fakes::processEventsUntil([&] { return !model->isPurchasing(); });
  // The answer from the cloud leads to exactly one page being opened outside the app.
  ASSERT_EQ(env.opener->opened.size(), 1u);
  EXPECT_EQ(env.cloud->checkoutSessions().size(), 1u);

  // The cloud has to know of the payment before the link brings the user back, so that the
  // purchase can be found complete.
  ASSERT_TRUE(env.cloud->completeCheckout());
  env.c->notifier(appLinksStateProvider).handleLink(QUrl("vorlane://checkout?success=true&offer_uid=offer_100"));
  env.advance(1s);
  fakes::processEventsUntil([&] { return model->isPurchaseComplete(); });
  EXPECT_TRUE(fakes::findInWindow(view.get(), "buyCreditsCheck"));
  shot("buy_credits_completed");
  // The spy is set up after completion and before the clock moves on, so it counts the close
  // request that follows by itself within the next two seconds.
  QSignalSpy closes(model, &BuyCreditsModel::closeRequested);
  env.advance(2s);
  EXPECT_EQ(closes.count(), 1);
}

TEST_F(CreditsScreens, EmailPromptChecksTheAddress) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"", "Please enter an email address."},
      {"   ", "Please enter an email address."},
      {"ada@example", "Please enter a valid email address."},
      {"ada@example.c", "Please enter a valid email address."},
      {"  ada@example.com  ", ""}};
  // The check is a static function, so the table needs no page. Blanks at the ends are ignored:
  // three blanks count as empty, and an address between blanks passes. A last part of a single
  // letter is refused.
  for (const auto& [input, error] : cases) EXPECT_EQ(BuyCreditsModel::emailError(input).toStdString(), error) << input;

  loadOffers();
  env.authenticate();
  show("ExternalCreditsDialogPage");
  view->resize(480, 640);
  // An account without an e-mail, after the page's own refetch of the account.
  authenticateWith(edgeWallet(), false);
  BuyCreditsModel* model = buyModel();
  ASSERT_TRUE(model);
  // The press is accepted although no purchase can start yet; without an e-mail it opens the
  // prompt.
  ASSERT_TRUE(model->press());
  ASSERT_TRUE(fakes::processEventsUntil([&] { return fakes::findInWindow(view.get(), "emailField") != nullptr; }));
  QQuickItem* field = fakes::findInWindow(view.get(), "emailField");
  ASSERT_TRUE(field) << "the prompt shows";
  shot("email_prompt_empty");
  field->setProperty("text", "ada@example");
  QMetaObject::invokeMethod(fakes::findInWindow(view.get(), "emailConfirm"), "clicked");
  settle();
  // A refused address must leave the prompt open so that it can be corrected.
  EXPECT_TRUE(fakes::findInWindow(view.get(), "emailField")) << "stays open";
  shot("email_prompt_invalid_toast");
  // Goes in with blanks at both ends and must arrive at the cloud without them, as the last line
  // checks.
  field->setProperty("text", "  ada@example.com ");
  QMetaObject::invokeMethod(fakes::findInWindow(view.get(), "emailConfirm"), "clicked");
  fakes::processEventsUntil([&] { return env.cloud->checkoutSessions().size() == 1; });
  ASSERT_EQ(env.cloud->checkoutSessions().size(), 1u);
  EXPECT_EQ(env.cloud->checkoutSessions().begin()->second["new_email"], "ada@example.com");
}

// The indicator opens the dialog; its buy row pushes the buy-credits page, which pops itself. The
// window is the main window's size, given time to take it before the tap (the dialog follows the
// window's size, not the indicator's place), and the dialog keeps inside it as the window grows.
TEST_F(CreditsScreens, IndicatorOpensTheDialogAndItsBuyPage) {
  loadOffers();
  env.authenticate();
  show("CreditsIndicator");
  // From here on the window sets the size of the page. This follows show(), which still sizes the
  // window by the page.
  view->setResizeMode(QQuickView::SizeRootObjectToView);
  const auto resized = [&](QSize size) {
    view->resize(size);
    // The content item takes the new size some time after the call, so the size is waited for
    // before anything relies on it.
    return fakes::processEventsUntil([&] { return view->contentItem()->size() == QSizeF(size); });
  };
  // Compares the pages' rectangle in scene coordinates with the whole window; false also when the
  // pages are not there.
  const auto pagesInside = [&] {
    QQuickItem* pages = fakes::findInWindow(view.get(), "creditsPages");
    if (!pages) return false;
    const QRectF shown(pages->mapToScene(QPointF()), pages->size());
    return QRectF(QPointF(), view->size()).contains(shown);
  };
  ASSERT_TRUE(resized(QSize(1152, 720)));
  // Waits for the account's total, so the tap comes after the wallet has reached the indicator.
  ASSERT_TRUE(fakes::processEventsUntil([&] { return text("creditsIndicatorTotal") == "128"; }))
      << text("creditsIndicatorTotal").toStdString();
  QMetaObject::invokeMethod(fakes::findInWindow(view.get(), "creditsIndicator"), "clicked");
  ASSERT_TRUE(untilShown("buyCreditsRow"));
  ASSERT_TRUE(fakes::findInWindow(view.get(), "creditsDialogPage"));
  QMetaObject::invokeMethod(fakes::findInWindow(view.get(), "buyCreditsRow"), "clicked");
  ASSERT_TRUE(fakes::processEventsUntil([&] { return buyModel() != nullptr; }));
  settle();
  EXPECT_TRUE(pagesInside());
  shot("credits_dialog_buy_page_open");
  ASSERT_TRUE(resized(QSize(1500, 900)));
  settle();
  EXPECT_TRUE(pagesInside()) << "the window made larger with the dialog open";
  // Sent by hand in place of a finished purchase, since the page should leave on this signal
  // whatever caused it.
  emit buyModel()->closeRequested();
  ASSERT_TRUE(fakes::processEventsUntil([&] { return fakes::findInWindow(view.get(), "buyCreditsPage") == nullptr; }));
  // Only the buy page is popped; the dialog page it was pushed from is in the window again.
  EXPECT_TRUE(fakes::findInWindow(view.get(), "creditsDialogPage"));
}

}  // namespace
