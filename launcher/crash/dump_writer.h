// The dump-writer process: the launcher's executable started by the crash
// handler of a crashed launcher. Program entry asks first whether it is one:
//
//   if (crash::IsDumpWriterCall(argc, argv)) return crash::RunDumpWriter();
#pragma once

namespace crash {

bool IsDumpWriterCall(int argc, char** argv);
// Reads the crash from kHandoffFd and writes the dump (MiniDumper::WriteDump).
// 0, or 1 when no crash was handed over.
int RunDumpWriter();

}  // namespace crash
