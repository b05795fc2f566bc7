/*
 * Creates the controllers of the option sub-screens in one constructor and deletes them in the
 * destructor. The features controller comes from a callback kept in a file-wide variable, so
 * ModulesSetFeaturesMaker has to run before a ModulesScreens is constructed. AddAllToScreens is a
 * separate later step that hands the same pointers to m_screens, which the group uses but does not
 * own.
 */
#include "ModulesScreens.h"

#include <new>

#include "EngDebug.h"
#include "MWinButton.h"
#include "MWinScreens.h"

namespace
{
ModulesMakeFeaturesCB g_make_features = nullptr;

// The non-throwing new turns a failed allocation into null and an assertion naming the class, not
// an exception; AddAllToScreens and Clear both test for that null.
template <class T> T* Make(MWinScreens* screens, const char* text)
{
    T* controller = new (std::nothrow) T(screens);
    DebugAssert(controller != nullptr, ENG_FN, "%s", text);
    return controller;
}

void Clear(MWinCollectionController* controller)
{
    if (controller) controller->ClearPointers();
}
} // namespace

void ModulesSetFeaturesMaker(ModulesMakeFeaturesCB maker)
{
    g_make_features = maker;
}

ModulesScreens::ModulesScreens(MWinScreens* screens) : m_screens(screens)
{
    DebugAssert(screens != nullptr, ENG_FN, "%s", "No screens");
    m_cameras = Make<CamerasCC>(screens, "No memory (CamerasCC)");
    m_sets_edit = Make<SetsEditCC>(screens, "No memory (SetsEditCC)");
    m_system = Make<SystemCC>(screens, "No memory (System)");
    m_lights = Make<LightsCC>(screens, "No memory (LightsCC)");
    m_sets = Make<SetsCC>(screens, "No memory (SetsCC)");
    m_log = Make<LogCC>(screens, "No memory (LogCC)");
    // With no maker set this stays null, the assertion below fails, and AddAllToScreens returns
    // false for the group.
    m_features = g_make_features ? g_make_features(screens) : nullptr;
    DebugAssert(m_features != nullptr, ENG_FN, "%s", "No memory (FeaturesCC)");
}

ModulesScreens::~ModulesScreens()
{
    delete m_cameras;
    delete m_sets_edit;
    delete m_system;
    delete m_lights;
    delete m_sets;
    delete m_log;
    delete m_features;
}

bool ModulesScreens::AddAllToScreens()
{
    const struct
    {
        EngUInt32 id;
        MWinCollectionController* controller;
    } screens[] = {{MODULES_SCREEN_CAMERAS, m_cameras},  {MODULES_SCREEN_SETS_EDIT, m_sets_edit},
                   {MODULES_SCREEN_SYSTEM, m_system},    {MODULES_SCREEN_LIGHTS, m_lights},
                   {MODULES_SCREEN_SETS, m_sets},        {MODULES_SCREEN_LOG, m_log},
                   {MODULES_SCREEN_FEATURES, m_features}};
    // Every registration is tried, whatever came before.
    bool ok = m_screens != nullptr;
    // The null tests come first, so AddScreen is not reached with a null controller. One failure
    // settles the result, as nothing sets ok back to true.
    for (const auto& screen : screens)
        if (!m_screens || !screen.controller || !m_screens->AddScreen(screen.id, screen.controller)) ok = false;
    return ok;
}

void ModulesScreens::ClearAllPointers()
{
    MWinCollectionController* controllers[] = {m_cameras, m_sets_edit, m_system, m_lights, m_sets, m_log, m_features};
    for (MWinCollectionController* controller : controllers)
        Clear(controller);
}

CamerasCC* ModulesScreens::GetCamerasCC()
{
    DebugAssert(m_cameras != nullptr, "ModulesScreens::GetCamerasCC", "%s", "");
    return m_cameras;
}

SetsCC* ModulesScreens::GetSetsCC()
{
    DebugAssert(m_sets != nullptr, "ModulesScreens::GetSetsCC", "%s", "");
    return m_sets;
}

SetsEditCC* ModulesScreens::GetSetsEditCC()
{
    DebugAssert(m_sets_edit != nullptr, "ModulesScreens::GetSetsEditCC", "%s", "");
    return m_sets_edit;
}

LightsCC* ModulesScreens::GetLightsCC()
{
    DebugAssert(m_lights != nullptr, "ModulesScreens::GetLightsCC", "%s", "");
    return m_lights;
}
