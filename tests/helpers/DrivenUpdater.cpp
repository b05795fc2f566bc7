// The checks a start makes beside itself against the web site, for tests of
// the program against the project's web service:
//   startchecks          the display settings are the program's own file
//                        again (the harness's start scripts them), then the
//                        version check and the internet test start as a
//                        first start with this game version starts them.
//   get versioncheck     "running" while the version check's request is out,
//                        "done" once its answer was taken (the day of the
//                        last check is stored), "none" when it never ran.
//   get internettest     "running" while the internet test runs, else "idle".
#include <string>

#include "DrivenCommands.h"
#include "Resolution.h"
#include "ResolutionInternetTest.h"
#include "Updater.h"

using namespace driven;

DRIVEN_COMMAND(startchecks, "startchecks: the start's version check and internet test against the web site")
{
    (void)args;
    ResolutionUseFileForTests();
    ResolutionDoWeeklyVersionCheck();
    if (!ResolutionStartInternetTest(0)) return Error("the internet test did not start");
    return Ok();
}

DRIVEN_QUERY(versioncheck)
{
    (void)arg;
    if (UpdaterIsWeeklyCheckRunning()) return "running";
    const _ResolutionSettings* settings = ResolutionGetSettings();
    return settings && settings->CheckYear ? "done" : "none";
}

DRIVEN_QUERY(internettest)
{
    (void)arg;
    return ResolutionIsInternetTestRunning() ? "running" : "idle";
}
