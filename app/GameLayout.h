#pragma once
// How the application fills the table's layout values from the layout
// templates.
#include "Game.h"
#include "GameLayoutValues.h"

// The desktop's values: the Normal layout templates converted to the table,
// then the fixed values.
void GameLayoutSetNormalValues(_GameLayoutValues* values);
// Reads the templates that the "Layouts" screen holds now; a template that
// was not made keeps its value and is logged. The number of templates read.
int GameLayoutReadTemplates(_GameLayoutValues* values);
