/*
 * Runs the app's setup in a fresh container with a fake link source, then checks the default
 * locale and that an incoming link is buffered.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "app/setup.h"
#include "app/state/platform/deep_link_source_provider.h"
#include "app/utils/async.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/fake_platform.h"

using namespace vorlane;

namespace {

TEST(Startup, SetupFixesTheLocaleAndBuffersLinksFromItsFirstStep) {
  auto crashes = fakes::FakeCrashReporter::install();
  state::Container container;
  // German would format the number as 1.234.567, so the checks can't pass merely because the
  // machine uses US English.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  auto source = std::make_shared<fakes::FakeDeepLinkSource>();
  launch(setup(container, source));
  EXPECT_EQ(QLocale().name(), "en_US");
  EXPECT_EQ(QLocale().toString(1234567), "1,234,567");
  const auto links = container.read(appLinksStaticProvider);
  ASSERT_TRUE(links->isSetUp());
  source->send("vorlane://checkout?success=true");
  EXPECT_EQ(links->buffered(), 1u);
}

}  // namespace
