#pragma once
// Test support of the application's entry: the program object's allocation
// fails while this is set.
void MainFailProgramAllocationForTests(bool fail);
