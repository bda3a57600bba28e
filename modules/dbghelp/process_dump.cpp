/*
 * Builds a minidump of a traced, stopped process into one DumpBuffer. ComposeDump makes a
 * single-use Composer, which reads /proc/PID/maps once and keeps both the text (written out as the
 * maps stream) and the parsed mappings (used to find stacks and modules). Compose writes the
 * header and reserves the stream directory. It then appends each stream's bytes and records the
 * stream's location in the next directory slot through AddStream. The thread pass must run before
 * the exception stream, because it stores the crashed thread's context location, which the
 * exception stream reuses.
 */
#include "process_dump.h"

#include "cpu_context.h"
#include "loaded_modules.h"
#include "memory_map.h"
#include "system_info.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace minidump {
namespace {

// Below the stack pointer lies the red zone, which leaf functions use.
constexpr std::uint64_t kRedZone = 128;

class Composer {
public:
    // maps_ is parsed from mapsText_ in this initializer list, so mapsText_ must stay declared
    // before maps_. read_ holds process by reference and so must not outlive it.
    Composer(const TracedProcess& process, const CrashInfo* crash)
        : process_(process),
          crash_(crash),
          mapsText_(process.ReadProcFile("maps")),
          maps_(ParseMaps(mapsText_)),
          read_([&process](std::uint64_t address, void* buffer, std::size_t size) {
              return process.ReadMemory(address, buffer, size);
          })
    {
    }

    // userStreams may be null, which means no caller streams. The directory gets one slot per
    // possible stream. With 2 user streams that is 10 slots, or 120 bytes. Without a crash only 9
    // are filled, so the last slot stays zero and is not counted.
    DumpBuffer Compose(const MINIDUMP_USER_STREAM_INFORMATION* userStreams)
    {
        const std::uint32_t userCount = userStreams ? userStreams->UserStreamCount : 0;
        Header header{};
        header.signature = kSignature;
        header.version = kVersion;
        header.timeDateStamp = static_cast<std::uint32_t>(std::time(nullptr));
        // The directory is appended right after the header.
        header.streamDirectoryRva = sizeof header;
        dump_.AppendRecord(header);
        const std::size_t capacity = kFixedStreams + userCount;
        // Only space is reserved here; AddStream fills the slots in place as each stream is
        // appended.
        directoryRva_ = dump_.Append(nullptr, capacity * sizeof(Directory));

        // The order of these calls is the order of the directory entries.
        AddStream(kSystemInfoStream, AppendSystemInfo(dump_));
        AddStream(kMiscInfoStream, MiscInfoStream());
        AddThreadsAndMemory();
        if (crash_) AddStream(kExceptionStream, ExceptionStreamRecord());
        AddStream(kModuleListStream, ModuleListStream());
        AddStream(kLinuxMapsStream, TextStream(mapsText_));
        AddStream(kLinuxProcStatusStream, TextStream(process_.ReadProcFile("status")));
        for (std::uint32_t i = 0; i < userCount; ++i) {
            const MINIDUMP_USER_STREAM& user = userStreams->UserStreamArray[i];
            AddStream(user.Type, dump_.AppendLocated(user.Buffer, user.BufferSize));
        }

        // The header was appended while streamCount was still 0, so it is written again over
        // offset 0 now that the count is known.
        header.streamCount = streams_;
        dump_.Put(0, header);
        // dump_ is moved out, so a Composer composes only once.
        return std::move(dump_);
    }

private:
    // System info, misc info, threads, memory, exception, modules, maps, status.
    static constexpr std::size_t kFixedStreams = 8;

    // Slot n lies at directoryRva_ + n * 12; the third stream, for example, goes to directoryRva_
    // + 24.
    void AddStream(std::uint32_t type, LocationDescriptor location)
    {
        dump_.Put(directoryRva_ + streams_ * sizeof(Directory), Directory{type, location});
        ++streams_;
    }

    LocationDescriptor TextStream(const std::string& text) { return dump_.AppendLocated(text.data(), text.size()); }

    LocationDescriptor MiscInfoStream()
    {
        MiscInfo info{};
        info.sizeOfInfo = sizeof info;
        info.flags1 = kMiscInfoProcessId;
        info.processId = static_cast<std::uint32_t>(process_.Pid());
        return LocationDescriptor{sizeof info, dump_.AppendRecord(info)};
    }

    // A crash without a context counts as no crashed thread, so that thread falls back to its
    // traced registers.
    bool IsCrashedThread(pid_t tid) const { return crash_ && crash_->context && crash_->threadId == tid; }

    // The stack from below the stack pointer up to the end of its mapping.
    MemoryDescriptor AppendStack(std::uint64_t sp)
    {
        MemoryDescriptor stack{};
        // A pointer that ran out of its stack (an overflow) lies below it:
        // the dump then holds the stack from its lowest byte up.
        const Mapping* m = StackMapping(maps_, sp);
        // Without a stack mapping the descriptor stays zero, and its zero dataSize keeps it out of
        // the memory list.
        if (!m) return stack;
        // If sp lies 100 bytes above the mapping start, the copy starts at the start. If it lies
        // 4096 above, the copy starts 128 bytes below sp.
        const std::uint64_t first = sp >= m->start + kRedZone ? sp - kRedZone : m->start;
        // An 8 MiB span from first to the mapping end is cut to kMaxStackBytes, 1 MiB.
        const std::uint64_t size = std::min<std::uint64_t>(m->end - first, kMaxStackBytes);
        std::vector<std::uint8_t> bytes(size);
        // Keeps only the bytes actually read, so a page that cannot be read truncates the stack at
        // that point instead of storing zeros.
        bytes.resize(process_.ReadMemory(first, bytes.data(), bytes.size()));
        stack.startOfMemoryRange = first;
        stack.memory = dump_.AppendLocated(bytes.data(), bytes.size());
        return stack;
    }

    void AddThreadsAndMemory()
    {
        std::vector<Thread> threads;
        std::vector<MemoryDescriptor> memory;
        for (const ThreadRegisters& t : process_.Threads()) {
            // The context stays zero-filled when the registers are unavailable. Its contextFlags
            // of 0 then skips the stack step below, but the zero context is still written.
            ContextAmd64 context{};
            if (IsCrashedThread(t.tid)) {
                context = ContextFromSignal(*crash_->context);
            } else if (t.valid) {
                context = ContextFromRegisters(t.regs, t.fpregs);
            }
            Thread thread{};
            thread.threadId = static_cast<std::uint32_t>(t.tid);
            thread.threadContext = dump_.AppendLocated(&context, sizeof context);
            // The location is kept so that the exception stream points at these same bytes instead
            // of writing a second copy.
            if (IsCrashedThread(t.tid)) crashContext_ = thread.threadContext;
            if (context.contextFlags) thread.stack = AppendStack(context.rsp);
            if (thread.stack.memory.dataSize) memory.push_back(thread.stack);
            threads.push_back(thread);
        }
        // This pass fills two directory slots, one for the thread list and one for the memory
        // list.
        AddStream(kThreadListStream, AppendList(threads));
        AddStream(kMemoryListStream, AppendList(memory));
    }

    // A list stream: the count, then the records.
    template <typename T>
    LocationDescriptor AppendList(const std::vector<T>& records)
    {
        const auto count = static_cast<std::uint32_t>(records.size());
        // 3 threads give 4 + 3 * 48 = 148 bytes, with the records starting right after the count
        // at offset 4.
        std::vector<std::uint8_t> bytes(sizeof count + records.size() * sizeof(T));
        std::memcpy(bytes.data(), &count, sizeof count);
        if (!records.empty()) std::memcpy(bytes.data() + sizeof count, records.data(), records.size() * sizeof(T));
        return dump_.AppendLocated(bytes.data(), bytes.size());
    }

    LocationDescriptor ExceptionStreamRecord()
    {
        ExceptionStream stream{};
        stream.threadId = static_cast<std::uint32_t>(crash_->threadId);
        // With no signal information, the code, flags and address stay zero.
        if (const siginfo_t* info = crash_->signal) {
            stream.exceptionRecord.exceptionCode = static_cast<std::uint32_t>(info->si_signo);
            stream.exceptionRecord.exceptionFlags = static_cast<std::uint32_t>(info->si_code);
            // Only signals the system raised for a fault carry an address;
            // for signals sent by a process the field holds its id.
            if (info->si_code > 0)
                stream.exceptionRecord.exceptionAddress = reinterpret_cast<std::uintptr_t>(info->si_addr);
        }
        // When the crashed thread was not among the stopped threads, no context was written during
        // the thread pass, so one is written here from the signal context.
        if (!crashContext_.dataSize && crash_->context) {
            const ContextAmd64 context = ContextFromSignal(*crash_->context);
            crashContext_ = dump_.AppendLocated(&context, sizeof context);
        }
        stream.threadContext = crashContext_;
        return LocationDescriptor{sizeof stream, dump_.AppendRecord(stream)};
    }

    LocationDescriptor ModuleListStream()
    {
        std::vector<Module> records;
        for (const LoadedModule& loaded : FindLoadedModules(maps_, read_)) {
            Module m{};
            m.baseOfImage = loaded.base;
            // Image sizes above 32 bits are truncated.
            m.sizeOfImage = static_cast<std::uint32_t>(loaded.size);
            m.moduleNameRva = dump_.AppendString(loaded.path);
            m.versionInfo.signature = kFixedFileInfoSignature;
            m.versionInfo.structVersion = 0x10000;
            if (!loaded.buildId.empty()) {
                // A 20-byte build id gives a 24-byte record: the 4-byte signature, then the id. A
                // module without a build id keeps a zero cvRecord.
                std::vector<std::uint8_t> cv(sizeof kCvSignatureElfBuildId + loaded.buildId.size());
                std::memcpy(cv.data(), &kCvSignatureElfBuildId, sizeof kCvSignatureElfBuildId);
                std::memcpy(cv.data() + sizeof kCvSignatureElfBuildId, loaded.buildId.data(), loaded.buildId.size());
                m.cvRecord = dump_.AppendLocated(cv.data(), cv.size());
            }
            records.push_back(m);
        }
        return AppendList(records);
    }

    const TracedProcess& process_;
    const CrashInfo* crash_;
    std::string mapsText_;
    std::vector<Mapping> maps_;
    MemoryReader read_;
    DumpBuffer dump_;
    std::uint32_t directoryRva_ = 0;
    std::uint32_t streams_ = 0;
    // Set by AddThreadsAndMemory or ExceptionStreamRecord, and zero until then.
    LocationDescriptor crashContext_{};
};

}  // namespace

DumpBuffer ComposeDump(const TracedProcess& process, const CrashInfo* crash,
                       const MINIDUMP_USER_STREAM_INFORMATION* userStreams)
{
    return Composer(process, crash).Compose(userStreams);
}

}  // namespace minidump
