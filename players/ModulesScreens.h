#pragma once
// The screens that hang off the options: camera presets, board set editor,
// display system, lights, board sets, the log viewer and the features
// showcase. The group owns their controllers and registers them.
#include "CamerasScreen.h"
#include "LightsScreen.h"
#include "LogScreen.h"
#include "SetsEditScreen.h"
#include "SetsScreen.h"
#include "SystemScreen.h"
#include "ScreenLayouts.h"

#define MODULES_SCREEN_CAMERAS ENG_FOURCC('m', 'C', 'A', 'M')
#define MODULES_SCREEN_SETS_EDIT ENG_FOURCC('m', 'S', 'E', 'D')
#define MODULES_SCREEN_SYSTEM ENG_FOURCC('m', 'S', 'Y', 'S')
#define MODULES_SCREEN_LIGHTS ENG_FOURCC('m', 'L', 'I', 'G')
#define MODULES_SCREEN_SETS ENG_FOURCC('m', 'S', 'E', 'T')
#define MODULES_SCREEN_LOG ENG_FOURCC('m', 'L', 'O', 'G')
#define MODULES_SCREEN_FEATURES ENG_FOURCC('m', 'F', 'E', 'T')

// The program makes the features showcase, which belongs to it.
typedef MWinCollectionController* (*ModulesMakeFeaturesCB)(MWinScreens* screens);
void ModulesSetFeaturesMaker(ModulesMakeFeaturesCB maker);

class ModulesScreens
{
  public:
    explicit ModulesScreens(MWinScreens* screens);
    ~ModulesScreens();
    ModulesScreens(const ModulesScreens&) = delete;
    ModulesScreens& operator=(const ModulesScreens&) = delete;

    bool AddAllToScreens();
    void ClearAllPointers();

    CamerasCC* GetCamerasCC();
    SetsCC* GetSetsCC();
    SetsEditCC* GetSetsEditCC();
    LightsCC* GetLightsCC();
    SystemCC* GetSystemCC() { return m_system; }
    LogCC* GetLogCC() { return m_log; }
    MWinCollectionController* GetFeaturesCC() { return m_features; }

  protected:
    MWinScreens* m_screens;
    CamerasCC* m_cameras;
    SetsEditCC* m_sets_edit;
    SystemCC* m_system;
    LightsCC* m_lights;
    SetsCC* m_sets;
    LogCC* m_log;
    MWinCollectionController* m_features;
};
