/*
 * Fills the x86-64 context record either from the register sets a tracer reads from a stopped
 * thread or from the ucontext_t a signal handler receives. Both paths start with a zeroed record
 * flagged for control, integer and segment registers. Both then hand the floating-point source to
 * PutFloatingPoint, which copies the FXSAVE image and adds the floating-point flag. Register
 * fields the sources lack stay zero.
 */
#include "cpu_context.h"

#include <cstring>

namespace minidump {
namespace {

// The flags every record starts with; the floating-point flag is added only once an FXSAVE image
// has been copied in.
constexpr std::uint32_t kIntegerControlSegments = kContextControl | kContextInteger | kContextSegments;

// FXSAVE images (the tracer's and the signal frame's) are the record's
// floating-point area byte for byte.
static_assert(sizeof(user_fpregs_struct) == sizeof(ContextAmd64::fltSave));
static_assert(sizeof(_libc_fpstate) == sizeof(ContextAmd64::fltSave));

// Serves both FXSAVE sources, since each has an mxcsr member and, by the asserts above, the size
// of fltSave.
template <typename FxSave>
void PutFloatingPoint(ContextAmd64& c, const FxSave& fx)
{
    std::memcpy(c.fltSave, &fx, sizeof c.fltSave);
    // MXCSR also lies inside the copied image; the record keeps it in its own field as well.
    c.mxCsr = fx.mxcsr;
    c.contextFlags |= kContextFloatingPoint;
}

}  // namespace

ContextAmd64 ContextFromRegisters(const user_regs_struct& r, const user_fpregs_struct& fpregs)
{
    // Value-initialized, so every field not assigned below, such as the debug registers, reads as
    // zero.
    ContextAmd64 c{};
    c.contextFlags = kIntegerControlSegments;
    // Selectors are 16 bits wide; the tracer stores each in a 64-bit word, and the cast keeps the
    // low 16 bits.
    c.segCs = static_cast<std::uint16_t>(r.cs);
    c.segDs = static_cast<std::uint16_t>(r.ds);
    c.segEs = static_cast<std::uint16_t>(r.es);
    c.segFs = static_cast<std::uint16_t>(r.fs);
    c.segGs = static_cast<std::uint16_t>(r.gs);
    c.segSs = static_cast<std::uint16_t>(r.ss);
    // The cast drops the upper 32 bits of the tracer's 64-bit flags word.
    c.eFlags = static_cast<std::uint32_t>(r.eflags);
    c.rax = r.rax;
    c.rcx = r.rcx;
    c.rdx = r.rdx;
    c.rbx = r.rbx;
    c.rsp = r.rsp;
    c.rbp = r.rbp;
    c.rsi = r.rsi;
    c.rdi = r.rdi;
    c.r8 = r.r8;
    c.r9 = r.r9;
    c.r10 = r.r10;
    c.r11 = r.r11;
    c.r12 = r.r12;
    c.r13 = r.r13;
    c.r14 = r.r14;
    c.r15 = r.r15;
    c.rip = r.rip;
    PutFloatingPoint(c, fpregs);
    return c;
}

ContextAmd64 ContextFromSignal(const ucontext_t& uc)
{
    const greg_t* g = uc.uc_mcontext.gregs;
    ContextAmd64 c{};
    // ds and es are not in the signal's register set and stay zero here.
    c.contextFlags = kIntegerControlSegments;
    // cs, gs, fs and ss packed into one word, 16 bits each.
    const auto segments = static_cast<std::uint64_t>(g[REG_CSGSFS]);
    // Example: a packed word 0x002B000000000033 gives cs 0x33, gs 0, fs 0 and ss 0x2B.
    c.segCs = static_cast<std::uint16_t>(segments);
    c.segGs = static_cast<std::uint16_t>(segments >> 16);
    c.segFs = static_cast<std::uint16_t>(segments >> 32);
    c.segSs = static_cast<std::uint16_t>(segments >> 48);
    c.eFlags = static_cast<std::uint32_t>(g[REG_EFL]);
    c.rax = static_cast<std::uint64_t>(g[REG_RAX]);
    c.rcx = static_cast<std::uint64_t>(g[REG_RCX]);
    c.rdx = static_cast<std::uint64_t>(g[REG_RDX]);
    c.rbx = static_cast<std::uint64_t>(g[REG_RBX]);
    c.rsp = static_cast<std::uint64_t>(g[REG_RSP]);
    c.rbp = static_cast<std::uint64_t>(g[REG_RBP]);
    c.rsi = static_cast<std::uint64_t>(g[REG_RSI]);
    c.rdi = static_cast<std::uint64_t>(g[REG_RDI]);
    c.r8 = static_cast<std::uint64_t>(g[REG_R8]);
    c.r9 = static_cast<std::uint64_t>(g[REG_R9]);
    c.r10 = static_cast<std::uint64_t>(g[REG_R10]);
    c.r11 = static_cast<std::uint64_t>(g[REG_R11]);
    c.r12 = static_cast<std::uint64_t>(g[REG_R12]);
    c.r13 = static_cast<std::uint64_t>(g[REG_R13]);
    c.r14 = static_cast<std::uint64_t>(g[REG_R14]);
    c.r15 = static_cast<std::uint64_t>(g[REG_R15]);
    c.rip = static_cast<std::uint64_t>(g[REG_RIP]);
    // Without a floating-point area, fltSave stays zero and the floating-point flag stays clear.
    if (uc.uc_mcontext.fpregs) PutFloatingPoint(c, *uc.uc_mcontext.fpregs);
    return c;
}

}  // namespace minidump
