#include "dump_writer.h"

namespace crash {

// Windows writes the dump in the crashed process itself (minidumper_win.cpp):
// a program there is never a dump writer.
bool IsDumpWriterCall(int, char**)
{
    return false;
}

int RunDumpWriter()
{
    return 1;
}

}  // namespace crash
