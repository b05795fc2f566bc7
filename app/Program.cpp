#include "Program.h"

Program::Program() {}

Program::~Program() {}

char Program::InitCB(char*) { return 1; }
