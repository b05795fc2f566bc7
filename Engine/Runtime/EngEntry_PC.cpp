// main() hands the program to WinMain with the command line as one text:
// the arguments joined by single blanks.
#include <string>

#include "EngMain.h"
#include "PlatMemory.h"

int main(int argc, char** argv)
{
    PlatMemorySetupAllocator();
    std::string command_line;
    for (int i = 1; i < argc; i++)
    {
        if (i > 1) command_line += ' ';
        command_line += argv[i];
    }
    return WinMain(nullptr, nullptr, &command_line[0], 1);
}
