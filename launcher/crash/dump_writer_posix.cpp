/*
 * Runs in the dump-writer process. It reads the whole CrashHandoff record from the inherited
 * kHandoffFd and accepts it only with the expected magic and size. It then re-points the record's
 * in-process pointer at the local copy and passes the crash to a non-registering MiniDumper, which
 * writes the dump of the crashed process and thread.
 */
#include "dump_writer.h"

#include "crash_handoff.h"
#include "minidumper.h"

#include "platform/os/text_conv.h"
#include "platform/os/unique_fd.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace crash {
namespace {

bool ReadHandoff(CrashHandoff& handoff)
{
    os::UniqueFd in(kHandoffFd);
    auto* p = reinterpret_cast<char*>(&handoff);
    std::size_t done = 0;
    while (done < sizeof handoff) {
        const ssize_t n = ::read(in.Get(), p + done, sizeof handoff - done);
        if (n < 0 && errno == EINTR) continue;
        // The pipe closed before the whole record arrived, or the read failed: no crash was handed
        // over, so RunDumpWriter returns 1.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return handoff.magic == kHandoffMagic && handoff.size == sizeof handoff;
}

}  // namespace

bool IsDumpWriterCall(int argc, char** argv)
{
    return argc == 2 && std::strcmp(argv[1], kDumpWriterArgument) == 0;
}

int RunDumpWriter()
{
    auto handoff = std::make_unique<CrashHandoff>();
    if (!ReadHandoff(*handoff)) return 1;
    handoff->executablePath[sizeof handoff->executablePath - 1] = '\0';
    // The received fpregs pointed into the crashed process's memory; here it must point at the
    // copied floating-point state, or be null when none was sent.
    handoff->context.uc_mcontext.fpregs = handoff->hasFloatingPoint ? &handoff->floatingPoint : nullptr;
    EXCEPTION_POINTERS pointers{&handoff->signal, &handoff->context};
    MiniDumper dumper(MiniDumper::HandedOver{handoff->silent != 0});
    dumper.RecordCrash(handoff->crashTime, &pointers);
    dumper.WriteDump(handoff->process, handoff->thread, os::FromUtf8(handoff->executablePath));
    return 0;
}

}  // namespace crash
