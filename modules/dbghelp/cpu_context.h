// Thread contexts of this machine in the format's x86-64 context record.
#pragma once

#include "minidump_format.h"

#include <sys/user.h>
#include <ucontext.h>

#if !defined(__x86_64__)
#error "DBGHELP.DLL writes x86-64 thread contexts only"
#endif

namespace minidump {

// A stopped thread's registers as the tracer reads them.
ContextAmd64 ContextFromRegisters(const user_regs_struct& regs, const user_fpregs_struct& fpregs);
// The context a fatal signal interrupted (its floating-point part when the
// context carries one).
ContextAmd64 ContextFromSignal(const ucontext_t& context);

}  // namespace minidump
