// The records of the minidump file format as they lie in the file (little
// endian, packed to 4 bytes), and the stream types this module writes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace minidump {

// The file starts with these two values; they go into Header::signature and Header::version.
constexpr std::uint32_t kSignature = 0x504D444D;  // "MDMP"
constexpr std::uint32_t kVersion = 0xA793;

// The directory entry types of the streams this module writes; each value goes into
// Directory::streamType.
enum StreamType : std::uint32_t {
    kThreadListStream = 3,
    kModuleListStream = 4,
    kMemoryListStream = 5,
    kExceptionStream = 6,
    kSystemInfoStream = 7,
    kMiscInfoStream = 15,
    // Linux streams that minidump readers understand: the text of
    // /proc/PID/status and /proc/PID/maps.
    kLinuxProcStatusStream = 0x47670004,
    kLinuxMapsStream = 0x47670009,
};

constexpr std::uint16_t kProcessorArchitectureAmd64 = 9;
constexpr std::uint32_t kPlatformLinux = 0x8201;
// CodeView record of an ELF build id: this signature, then the id's bytes.
constexpr std::uint32_t kCvSignatureElfBuildId = 0x4270454C;  // "BpEL"
constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t kMiscInfoProcessId = 0x1;

// Each flag below is the architecture bit plus one group bit, so the flags combine with bitwise OR
// and the architecture bit is kept.
constexpr std::uint32_t kContextAmd64 = 0x00100000;
constexpr std::uint32_t kContextControl = kContextAmd64 | 0x1;
constexpr std::uint32_t kContextInteger = kContextAmd64 | 0x2;
constexpr std::uint32_t kContextSegments = kContextAmd64 | 0x4;
constexpr std::uint32_t kContextFloatingPoint = kContextAmd64 | 0x8;

#pragma pack(push, 4)

// The file starts with this 32-byte header, and streamDirectoryRva is the file offset of an array
// of streamCount Directory entries.
struct Header {
    std::uint32_t signature;
    std::uint32_t version;
    std::uint32_t streamCount;
    std::uint32_t streamDirectoryRva;
    std::uint32_t checksum;
    std::uint32_t timeDateStamp;
    std::uint64_t flags;
};

// Where a blob lies: its byte count, and its offset from the start of the file.
struct LocationDescriptor {
    std::uint32_t dataSize;
    std::uint32_t rva;
};

struct Directory {
    std::uint32_t streamType;
    LocationDescriptor location;
};

// A range of the target's memory: its start address in the process, and where the copied bytes lie
// in the file.
struct MemoryDescriptor {
    std::uint64_t startOfMemoryRange;
    LocationDescriptor memory;
};

// One 48-byte entry of the thread list: stack locates the copied stack bytes, and threadContext
// locates a ContextAmd64 record.
struct Thread {
    std::uint32_t threadId;
    std::uint32_t suspendCount;
    std::uint32_t priorityClass;
    std::uint32_t priority;
    std::uint64_t teb;
    MemoryDescriptor stack;
    LocationDescriptor threadContext;
};

struct FixedFileInfo {
    std::uint32_t signature;
    std::uint32_t structVersion;
    std::uint32_t fileVersionMs;
    std::uint32_t fileVersionLs;
    std::uint32_t productVersionMs;
    std::uint32_t productVersionLs;
    std::uint32_t fileFlagsMask;
    std::uint32_t fileFlags;
    std::uint32_t fileOs;
    std::uint32_t fileType;
    std::uint32_t fileSubtype;
    std::uint32_t fileDateMs;
    std::uint32_t fileDateLs;
};

// The 4-byte packing matters here. reserved0 sits at offset 92, and with natural alignment it
// would move to 96, making the record 112 bytes instead of the 108 checked below.
struct Module {
    std::uint64_t baseOfImage;
    std::uint32_t sizeOfImage;
    std::uint32_t checksum;
    std::uint32_t timeDateStamp;
    std::uint32_t moduleNameRva;
    FixedFileInfo versionInfo;
    LocationDescriptor cvRecord;
    LocationDescriptor miscRecord;
    std::uint64_t reserved0;
    std::uint64_t reserved1;
};

// Because unusedAlignment is spelled out, exceptionAddress stays at 16 and the parameters at 32
// with or without packing, giving 152 bytes in all.
struct ExceptionRecord {
    std::uint32_t exceptionCode;
    std::uint32_t exceptionFlags;
    std::uint64_t exceptionRecord;
    std::uint64_t exceptionAddress;
    std::uint32_t numberParameters;
    std::uint32_t unusedAlignment;
    std::uint64_t exceptionInformation[15];
};

// 168 bytes: 8 of thread id and padding, 152 of the record, and 8 for the context location.
struct ExceptionStream {
    std::uint32_t threadId;
    std::uint32_t alignment;
    ExceptionRecord exceptionRecord;
    LocationDescriptor threadContext;
};

// csdVersionRva is the file offset of a string, and vendorId holds three 4-byte words.
struct SystemInfo {
    std::uint16_t processorArchitecture;
    std::uint16_t processorLevel;
    std::uint16_t processorRevision;
    std::uint8_t numberOfProcessors;
    std::uint8_t productType;
    std::uint32_t majorVersion;
    std::uint32_t minorVersion;
    std::uint32_t buildNumber;
    std::uint32_t platformId;
    std::uint32_t csdVersionRva;
    std::uint16_t suiteMask;
    std::uint16_t reserved2;
    std::uint32_t vendorId[3];
    std::uint32_t versionInformation;
    std::uint32_t featureInformation;
    std::uint32_t amdExtendedCpuFeatures;
};

// sizeOfInfo is the record's own size, 24. MiscInfoStream sets flags1 to kMiscInfoProcessId
// together with processId.
struct MiscInfo {
    std::uint32_t sizeOfInfo;
    std::uint32_t flags1;
    std::uint32_t processId;
    std::uint32_t processCreateTime;
    std::uint32_t processUserTime;
    std::uint32_t processKernelTime;
};

// The x86-64 thread context; fltSave is the 512-byte FXSAVE image.
struct ContextAmd64 {
    std::uint64_t homeRegisters[6];
    std::uint32_t contextFlags;
    std::uint32_t mxCsr;
    std::uint16_t segCs;
    std::uint16_t segDs;
    std::uint16_t segEs;
    std::uint16_t segFs;
    std::uint16_t segGs;
    std::uint16_t segSs;
    std::uint32_t eFlags;
    std::uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
    std::uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
    std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    std::uint64_t rip;
    std::uint8_t fltSave[512];
    std::uint8_t vectorRegister[26 * 16];
    std::uint64_t vectorControl;
    std::uint64_t debugControl;
    std::uint64_t lastBranchToRip;
    std::uint64_t lastBranchFromRip;
    std::uint64_t lastExceptionToRip;
    std::uint64_t lastExceptionFromRip;
};

#pragma pack(pop)

// These sizes pin the byte layout: adding, removing or resizing a field fails the build instead of
// writing records at shifted offsets.
static_assert(sizeof(Header) == 32);
static_assert(sizeof(Directory) == 12);
static_assert(sizeof(MemoryDescriptor) == 16);
static_assert(sizeof(Thread) == 48);
static_assert(sizeof(Module) == 108);
static_assert(sizeof(ExceptionStream) == 168);
static_assert(sizeof(SystemInfo) == 56);
static_assert(sizeof(MiscInfo) == 24);
static_assert(sizeof(ContextAmd64) == 1232);
// rip sits at 248: 48 bytes of home registers, 20 of context flags, MXCSR and segment selectors, 4
// of eFlags, 48 of debug registers and 128 of the 16 general registers.
static_assert(offsetof(ContextAmd64, rip) == 0xF8);
static_assert(offsetof(ContextAmd64, fltSave) == 0x100);

}  // namespace minidump
