// The start's version check as a test of the program's start sees it:
//   get versioncheck     "running" while its request is out, "done" once its
//                        answer was taken (the day of the last check is
//                        stored), "none" when it never ran.
#include <string>

#include "DrivenCommands.h"
#include "Resolution.h"
#include "Updater.h"

DRIVEN_QUERY(versioncheck)
{
    (void)arg;
    if (UpdaterIsWeeklyCheckRunning()) return "running";
    const _ResolutionSettings* settings = ResolutionGetSettings();
    return settings && settings->CheckYear ? "done" : "none";
}
