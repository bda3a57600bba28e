/*
 * Inspects a crash dump in two independent ways. OpenWithLldb runs LLDB in batch mode and parses
 * the thread list and backtrace it prints. ReadDumpStream walks the minidump header and stream
 * directory by hand to return one stream's bytes.
 */
#include "dump_inspection.h"

#include "launcher_session.h"
#include "subprocess.h"

#include <cstring>
#include <regex>
#include <sstream>

namespace crashtest {

using namespace std::chrono_literals;

DebuggerView OpenWithLldb(const std::filesystem::path& dump)
{
    e2e::Environment env = e2e::CurrentEnvironment();
    env.erase("DISPLAY");
    const e2e::CommandResult result =
        e2e::RunCommand({"lldb", "--batch", "--no-lldbinit", "--core", dump.string(), "-o", "thread list", "-o",
                         "thread backtrace -c 40"},
                        env, 120s);
    DebuggerView view;
    view.output = result.output;
    view.loaded = result.output.find("was loaded") != std::string::npos;
    // Text before the echoed backtrace command is the thread list; without that command the list
    // is the whole output and backtrace stays empty.
    const std::size_t backtraceAt = result.output.find("(lldb) thread backtrace");
    const std::string list = result.output.substr(0, backtraceAt);
    if (backtraceAt != std::string::npos) view.backtrace = result.output.substr(backtraceAt);
    // A line "* thread #1: tid = 77, stop reason = signal SIGSEGV" adds one thread and sets
    // stopReason to "signal SIGSEGV"; a later starred line would overwrite it.
    static const std::regex threadLine(R"(^\*?\s*thread #\d+: tid = )");
    static const std::regex stopLine(R"(^\* thread #\d+.*stop reason = (.*)$)");
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, threadLine)) ++view.threads;
        std::smatch m;
        if (std::regex_search(line, m, stopLine)) view.stopReason = m[1];
    }
    return view;
}

std::optional<std::string> ReadDumpStream(const std::filesystem::path& dump, std::uint32_t type)
{
    const std::optional<std::string> bytes = e2e::ReadFile(dump);
    if (!bytes || bytes->size() < 32 || bytes->compare(0, 4, "MDMP") != 0) return std::nullopt;
    const auto u32 = [&](std::size_t at) -> std::optional<std::uint32_t> {
        if (at + 4 > bytes->size()) return std::nullopt;
        std::uint32_t v;
        std::memcpy(&v, bytes->data() + at, 4);
        return v;
    };
    // Header offset 8 holds the stream count and offset 12 the directory; entries are 12 bytes
    // (type, size, offset), so with the directory at 32, entry 2 starts at 56.
    const std::uint32_t count = u32(8).value_or(0);
    const std::uint32_t directory = u32(12).value_or(0);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = directory + i * 12;
        const auto streamType = u32(entry), size = u32(entry + 4), rva = u32(entry + 8);
        // Any out-of-range entry or stream rejects the whole file, even when a later entry would
        // match; the first matching entry wins.
        if (!streamType || !size || !rva || std::size_t{*rva} + *size > bytes->size()) return std::nullopt;
        if (*streamType == type) return bytes->substr(*rva, *size);
    }
    return std::nullopt;
}

}  // namespace crashtest
