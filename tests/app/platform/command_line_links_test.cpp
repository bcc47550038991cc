/*
 * Checks how links given on the command line are picked out and how they travel on to the app.
 * linksFromArguments() turns the arguments into links and error texts, a link source delivers the
 * links, and the library buffers them until a listener subscribes. The tests deliver at different
 * points before the subscription, because a link must not be lost or repeated whichever side is
 * ready first.
 */
#include <gtest/gtest.h>

#include "app/platform/command_line_links.h"
#include "app/platform/deep_link_source.h"
#include "app/utils/async.h"

using namespace vorlane;

namespace {

// `arguments` starts with the program's name, as a real argument list does. Links are compared in
// their text form.
struct Case {
  QStringList arguments;
  std::vector<QString> links;
  std::vector<std::string> errors;
};

TEST(CommandLineLinks, OptionsInOrderAndBadValuesNamed) {
  const QString checkout = QStringLiteral("vorlane://checkout?success=true&offer_uid=o1");
  // Other options such as `-platform offscreen` are passed over without an error. A bad value does
  // not end the reading either: `checkout?success=true` is reported and the valid link after it is
  // still taken.
  const Case cases[] = {
      {{"vorlane-hub"}, {}, {}},
      {{"vorlane-hub", "--open-url", checkout}, {checkout}, {}},
      {{"vorlane-hub", "-platform", "offscreen", "--open-url", checkout, "--open-url", "https://vorlane.app/checkout"},
       {checkout, "https://vorlane.app/checkout"},
       {}},
      {{"vorlane-hub", checkout}, {}, {}},  // only the option hands a link over
      {{"vorlane-hub", "--open-url"}, {}, {"--open-url needs a link"}},
      {{"vorlane-hub", "--open-url", "checkout?success=true", "--open-url", checkout},
       {checkout},
       {"--open-url: not a link: checkout?success=true"}},
      {{"vorlane-hub", "--open-url", "file:///etc/passwd"}, {}, {"--open-url: not a link: file:///etc/passwd"}},
      {{"vorlane-hub", "--open-url", "vorlane://check out"}, {}, {"--open-url: not a link: vorlane://check out"}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.arguments.join(' ').toStdString());
    const CommandLineLinks got = linksFromArguments(t.arguments);
    std::vector<QString> links;
    for (const QUrl& u : got.links) links.push_back(u.toString());
    EXPECT_EQ(links, t.links);
    EXPECT_EQ(got.errors, t.errors);
  }
}

// What the host does with them: each link reaches the early buffer once, as given.
TEST(CommandLineLinks, ReachTheEarlyBufferOnce) {
  AppLinksStatic links;
  auto source = std::make_shared<QtDeepLinkSource>();
  launch(links.setup(source));
  ASSERT_TRUE(links.isSetUp());
  for (const QUrl& url : linksFromArguments({"vorlane-hub", "--open-url", "vorlane://checkout?success=true"}).links) {
    source->deliver(url);
  }
  std::vector<QString> got;
  links.listen(LinkHandlers{[&](const QUrl& u) { got.push_back(u.toString(QUrl::FullyEncoded)); }, {}, {}});
  // No event loop runs between listen() and this check, so the buffered link has to be handed over
  // within that call.
  EXPECT_EQ(got, (std::vector<QString>{"vorlane://checkout?success=true"}));
}

// The host hands links over from its first moment, the library subscribes after the first frame:
// what came before reaches it first, in order, and once.
TEST(CommandLineLinks, LinksBeforeTheSubscriptionReachTheBufferFirstInOrder) {
  // There is no library object yet when a and b are delivered, so the source itself has to hold
  // them until setup() connects the two. The third link comes after setup but before listen().
  auto source = std::make_shared<QtDeepLinkSource>();
  source->deliver(QUrl("vorlane://checkout?offer_uid=a"));
  source->deliver(QUrl("vorlane://checkout?offer_uid=b"));
  AppLinksStatic links;
  launch(links.setup(source));
  ASSERT_TRUE(links.isSetUp());
  source->deliver(QUrl("vorlane://checkout?offer_uid=c"));
  std::vector<QString> got;
  links.listen(LinkHandlers{[&](const QUrl& u) { got.push_back(u.toString(QUrl::FullyEncoded)); }, {}, {}});
  EXPECT_EQ(got, (std::vector<QString>{"vorlane://checkout?offer_uid=a", "vorlane://checkout?offer_uid=b",
                                       "vorlane://checkout?offer_uid=c"}));
}

}  // namespace
