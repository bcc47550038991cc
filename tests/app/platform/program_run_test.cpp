/*
 * Runs nice through runProgramForOutput at each priority and compares the niceness it prints with
 * the one expected, while getpriority watches the test's own process.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>

#include "app/platform/program_run.h"
#include "tests/support/run_task.h"

using namespace vorlane;

namespace {

// coreutils' nice prints the niceness it runs at; the application keeps its own.
TEST(ProgramRun, ABackgroundRunIsTenStepsNicerOnlyInTheChild) {
  const int own = ::getpriority(PRIO_PROCESS, 0);
  struct Case {
    RunPriority priority;
    int niceness;
  };
  // Niceness ends at 19: from 0 a background run prints 10, from 12 it prints 19. The last normal
  // run shows nothing lingers.
  const Case cases[] = {
      {RunPriority::Normal, own}, {RunPriority::Background, std::min(19, own + 10)}, {RunPriority::Normal, own}};
  for (const Case& c : cases) {
    const QString printed =
        fakes::runTask(runProgramForOutput(QStringLiteral("nice"), {}, std::chrono::seconds(30), c.priority));
    EXPECT_EQ(printed, QString::number(c.niceness)) << static_cast<int>(c.priority);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), own);
  }
}

}  // namespace
