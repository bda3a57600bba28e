/*
 * Fills the system information record of the machine running this code: the processor from cpuid,
 * the CPU count from sysconf, and the kernel version and description from uname. The description
 * string is appended before the record so that its offset can go into csdVersionRva.
 */
#include "system_info.h"

#include <cpuid.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <string>

namespace minidump {
namespace {

// "6.1.0-17-amd64" gives 6, 1 and 0.
void ParseKernelRelease(const char* release, SystemInfo& info)
{
    // Each number is stored as soon as it parses, and the loop stops at the first number not
    // followed by '.'. So "6.1" yields 6 and 1, and buildNumber keeps its zero.
    std::uint32_t* parts[] = {&info.majorVersion, &info.minorVersion, &info.buildNumber};
    const char* p = release;
    const char* end = release + std::char_traits<char>::length(release);
    for (std::uint32_t* part : parts) {
        const auto [next, ec] = std::from_chars(p, end, *part);
        if (ec != std::errc() || next == end || *next != '.') return;
        p = next + 1;
    }
}

void PutProcessor(SystemInfo& info)
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Without cpuid leaf 0 the processor fields all stay zero.
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return;
    // The vendor string is spelled across ebx, edx, ecx in that order.
    info.vendorId[0] = ebx;
    info.vendorId[1] = edx;
    info.vendorId[2] = ecx;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        info.versionInformation = eax;
        info.featureInformation = edx;
        // For eax 0x000906EA, family 6 and model 0xE become model 0x9E with the extended model,
        // giving level 6 and revision 0x9E0A.
        unsigned family = (eax >> 8) & 0xF;
        unsigned model = (eax >> 4) & 0xF;
        if (family == 0xF) family += (eax >> 20) & 0xFF;
        if (family >= 6) model += ((eax >> 16) & 0xF) << 4;
        info.processorLevel = static_cast<std::uint16_t>(family);
        info.processorRevision = static_cast<std::uint16_t>((model << 8) | (eax & 0xF));
    }
    if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx)) info.amdExtendedCpuFeatures = edx;
}

}  // namespace

LocationDescriptor AppendSystemInfo(DumpBuffer& dump)
{
    SystemInfo info{};
    info.processorArchitecture = kProcessorArchitectureAmd64;
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    // The field is one byte wide: 300 CPUs store 255, and a failing sysconf (-1) stores 1.
    info.numberOfProcessors = static_cast<std::uint8_t>(cpus > 255 ? 255 : (cpus < 1 ? 1 : cpus));
    info.platformId = kPlatformLinux;
    PutProcessor(info);
    std::string description = "Linux";
    utsname names{};
    if (uname(&names) == 0) {
        ParseKernelRelease(names.release, info);
        description = std::string(names.sysname) + " " + names.release + " " + names.version + " " + names.machine;
    }
    info.csdVersionRva = dump.AppendString(description);
    return LocationDescriptor{sizeof info, dump.AppendRecord(info)};
}

}  // namespace minidump
