// A dump file as a standard debugger sees it (LLDB reads minidumps), and
// the raw streams of the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace crashtest {

struct DebuggerView {
    bool loaded = false;     // LLDB opened the file as a core
    int threads = 0;         // threads in LLDB's thread list
    std::string stopReason;  // of the selected (crashed) thread, e.g. "signal SIGSEGV"
    std::string backtrace;   // of the selected thread
    std::string output;      // everything LLDB printed, for failure reports
};

DebuggerView OpenWithLldb(const std::filesystem::path& dump);

// The content of the stream of that type, or nullopt when the file has none
// or is no minidump.
std::optional<std::string> ReadDumpStream(const std::filesystem::path& dump, std::uint32_t type);

}  // namespace crashtest
