#include <gtest/gtest.h>

#include "app/utils/log_redaction.h"
#include "app/utils/logging.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/log_capture.h"

using namespace vorlane;

namespace {

struct Rec {
  std::string toString() const { return "Rec(a: 1)"; }
};

class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reporter = fakes::FakeCrashReporter::install();
    initRootLogger();
  }
  void TearDown() override { ReportSink::install(nullptr); }
  std::shared_ptr<fakes::FakeCrashReporter> reporter;
};

TEST_F(LoggingTest, RecordsBecomeBreadcrumbsByLevel) {
  Logger& log = Logger::get("app_flow");
  EXPECT_EQ(log.fullName(), "app_flow");
  EXPECT_EQ(log.parent(), &Logger::root());
  EXPECT_EQ(log.effectiveLevel(), LogLevel::Finer);
  struct Case {
    LogLevel level;
    const char* crumb;
  };
  const Case cases[] = {{LogLevel::Finer, "debug"}, {LogLevel::Fine, "debug"},      {LogLevel::Config, "debug"},
                        {LogLevel::Info, "info"},   {LogLevel::Warning, "warning"}, {LogLevel::Severe, "fatal"},
                        {LogLevel::Shout, "fatal"}};
  for (const auto& c : cases) log.log(c.level, "m");
  log.finest("dropped");
  ASSERT_EQ(reporter->breadcrumbs.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(reporter->breadcrumbs[i].level, cases[i].crumb) << i;
    EXPECT_EQ(reporter->breadcrumbs[i].message, "m");
    EXPECT_EQ(reporter->breadcrumbs[i].data, (Json{{"logger_name", "app_flow"}}));
  }
}

TEST_F(LoggingTest, ObjectsAreLoggedByTheirTextForm) {
  Logger::get("flow_entry").info(Rec{});
  ASSERT_EQ(reporter->breadcrumbs.size(), 1u);
  EXPECT_EQ(reporter->breadcrumbs[0].message, "Rec(a: 1)");
}

TEST_F(LoggingTest, PerLoggerLevelsAndHierarchy) {
  Logger& parent = Logger::get("area");
  Logger& child = Logger::get("area.child");
  EXPECT_EQ(child.parent(), &parent);
  EXPECT_EQ(child.fullName(), "area.child");
  parent.setLevel(LogLevel::Warning);
  child.info("hidden");
  child.warning("shown");
  parent.setLevel(std::nullopt);
  ASSERT_EQ(reporter->breadcrumbs.size(), 1u);
  EXPECT_EQ(reporter->breadcrumbs[0].data["logger_name"], "area.child");
}

TEST_F(LoggingTest, BreadcrumbsCarryNoSecrets) {
  Logger::get("file_cleanup").info("download https://cdn.example.com/a/b.tar?Policy=p&Signature=s failed");
  EXPECT_EQ(reporter->breadcrumbs.back().message, "download https://cdn.example.com/a/b.tar?<redacted> failed");
}

TEST(LogRedaction, MasksSecretsAndTheHomeFolder) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"GET http://127.0.0.1:8080/f?sig=abc&x=1 ok", "GET http://127.0.0.1:8080/f?<redacted> ok"},
      {"Authorization: Bearer abc.def-ghi", "Authorization: Bearer <redacted>"},
      {"id eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl end", "id <redacted> end"},
      {"{\"login_token\": \"T0K3N\", \"uid\": \"u1\"}", "{\"login_token\": \"<redacted>\", \"uid\": \"u1\"}"},
      {"customToken: abc123, next", "customToken: <redacted>, next"},
      // Keys match caselessly by Unicode's folding: the Kelvin sign is a "k", the long s an "s".
      {"to\u212Aen: abc, \u017Fecret=s1, api\u212Aey: z",
       "to\u212Aen: <redacted>, \u017Fecret=<redacted>, api\u212Aey: <redacted>"},
      {"scenePath: /home/ada/Documents/Vorlane", "scenePath: ~/Documents/Vorlane"},
      {"plain text stays", "plain text stays"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redactForLog(c.in, "/home/ada"), c.out) << c.in;
    // A text redacted before, then logged, comes through as it was.
    EXPECT_EQ(redactForLog(c.out, "/home/ada"), c.out) << c.in;
  }
  EXPECT_LE(redactForLog(std::string(100'000, 'x'), "/home/ada").size(), 4010u);
  // A download error keeps its redacted text and is redacted again in its text form: masked once.
  const std::string error =
      redactForLog("download of https://cdn.example/t/a.zip?Expires=1&Signature=s failed", "/home/ada");
  EXPECT_EQ(error, "download of https://cdn.example/t/a.zip?<redacted> failed");
  EXPECT_EQ(
      redactForLog("TakeDownloadState.notDownloading(error: (" + error + ", 10:00))", "/home/ada"),
      "TakeDownloadState.notDownloading(error: (download of https://cdn.example/t/a.zip?<redacted> failed, 10:00))");
  // A query shortened by a text form is a query too.
  EXPECT_EQ(redactForLog("url: https://x/y.zip?\u2026 next", "/home/ada"), "url: https://x/y.zip?<redacted> next");
}

TEST(LogRedaction, HomeFolderOnlyAsAWholePath) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      // Another folder that shares the home folder's first characters.
      {"/home/adam/x", "/home/adam/x"},
      {"open /home/ada2/scene.blend", "open /home/ada2/scene.blend"},
      {"/home/ada.bak/x and /home/ada-old and /home/ada_1", "/home/ada.bak/x and /home/ada-old and /home/ada_1"},
      {"/home/adaé/x", "/home/adaé/x"},
      // The home folder below another folder is not the home folder.
      {"/mnt/home/ada/x", "/mnt/home/ada/x"},
      {"../home/ada/x", "../home/ada/x"},
      // The home folder itself, wherever its path ends.
      {"/home/ada", "~"},
      {"/home/ada/x", "~/x"},
      {"cd /home/ada; ls", "cd ~; ls"},
      {"saved in /home/ada.", "saved in ~."},
      {"\"/home/ada\" and '/home/ada/y'", "\"~\" and '~/y'"},
      {"PATH=/home/ada/bin:/home/ada:/usr/bin", "PATH=~/bin:~:/usr/bin"},
      {"(/home/ada)", "(~)"},
      {"file:///home/ada/x", "file://~/x"},
      {"/home/ada/x /home/adam/y /home/ada", "~/x /home/adam/y ~"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redactForLog(c.in, "/home/ada"), c.out) << c.in;
    // A trailing separator on the home folder changes nothing.
    EXPECT_EQ(redactForLog(c.in, "/home/ada/"), c.out) << c.in;
  }
  // Characters that mean something in a pattern are taken literally.
  EXPECT_EQ(redactForLog("/home/a.d+a/x /home/aXd+a/x", "/home/a.d+a"), "~/x /home/aXd+a/x");
  EXPECT_EQ(redactForLog("/x", "/"), "/x");
}

}  // namespace

// The tests' capture: the records of its logger and those below it, in its form, and the levels
// put back at its end, a nested capture's and a test's own change included.
TEST(LogCapture, KeepsItsLoggersRecordsAndPutsTheLevelsBack) {
  Logger& area = Logger::get("capture_area");
  Logger& child = Logger::get("capture_area.child");
  const LogLevel rootLevel = Logger::root().effectiveLevel();
  {
    const test::LogCapture outer(
        {.logger = "capture_area", .form = test::LogCapture::Form::full, .levels = {{"capture_area", LogLevel::Fine}}});
    {
      const test::LogCapture inner({.logger = "capture_area.child",
                                    .form = test::LogCapture::Form::message,
                                    .from = LogLevel::Info,
                                    .levels = {{"capture_area", LogLevel::Finest}}});
      Logger::root().setLevel(LogLevel::Severe);
      child.finest("deep");
      child.info("shown");
      Logger::get("elsewhere").severe("not ours");
      EXPECT_EQ(inner, (std::vector<std::string>{"shown"}));
    }
    EXPECT_EQ(area.effectiveLevel(), LogLevel::Fine);
    EXPECT_EQ(Logger::root().effectiveLevel(), rootLevel);
    area.finest("hidden");
    area.fine("kept");
    EXPECT_EQ(outer, (std::vector<std::string>{"FINEST capture_area.child: deep", "INFO capture_area.child: shown",
                                               "FINE capture_area: kept"}));
  }
  EXPECT_EQ(area.effectiveLevel(), rootLevel);
  EXPECT_EQ(child.effectiveLevel(), rootLevel);
}
