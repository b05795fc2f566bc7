#include "Program.h"

#include "EngLanguages.h"

Program::Program() {}

Program::~Program() {}

char Program::InitCB(char*)
{
    if (!SetupLanguagesAndModules()) return 0;
    return 1;
}

void Program::ShutdownCB() { EngLanguagesReleaseAll(); }

bool Program::SetupLanguagesAndModules()
{
    // The preferred language comes from the display settings once they exist;
    // until then the texts are English.
    if (!EngLanguagesInit("Data\\Texts", nullptr, 1)) return false;
    if (!EngLanguagesAddCommonTextsPath()) return false;
    if (!EngLanguagesAddCardsTextsPath()) return false;
    return EngLanguagesInitFinished();
}
