#pragma once
// What the option sub-pages (cameras, lights, board sets and the board set
// editor) share: where they are shown and the way to each other. Shown inside
// the options screen in the menus they draw previews; at the table (the
// options opened over a game, or their own screens) the game's view behind
// them shows each change instead.
class GameRegistry;
class MWinCollectionController;
class MWinScreens;
class OptionsCC;
class ScreenLayoutController;

// The options screen's controller while the options screen is the current
// screen; null otherwise.
OptionsCC* ModulesCurrentOptionsCC(MWinScreens* screens);
// The controller of an options page kind, through the options screen's host;
// null when the screens are not the program's or the kind has none.
ScreenLayoutController* ModulesOptionsPage(MWinScreens* screens, int kind);
// In the menus (no game at the table) and at the table.
bool ModulesInMenus(GameRegistry* game);
bool ModulesAtTable(GameRegistry* game);
// The controller registered under a screen identifier; null when none.
MWinCollectionController* ModulesScreenCC(MWinScreens* screens, unsigned int id);
