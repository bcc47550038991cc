#include <gtest/gtest.h>

#include <QLocale>

#include "app/setup.h"
#include "app/utils/async.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/fake_platform.h"

using namespace vorlane;

namespace {

TEST(Startup, SetupFixesTheLocaleAndBuffersLinksFromItsFirstStep) {
  auto crashes = fakes::FakeCrashReporter::install();
  AppLinksStatic::instance().reset();
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  auto source = std::make_shared<fakes::FakeDeepLinkSource>();
  launch(setup(source));
  EXPECT_EQ(QLocale().name(), "en_US");
  EXPECT_EQ(QLocale().toString(1234567), "1,234,567");
  ASSERT_TRUE(AppLinksStatic::instance().isSetUp());
  source->send("vorlane://checkout?success=true");
  EXPECT_EQ(AppLinksStatic::instance().buffered(), 1u);
  AppLinksStatic::instance().reset();
}

}  // namespace
