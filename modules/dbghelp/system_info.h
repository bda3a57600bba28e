// The system information record of this machine: processor and kernel.
#pragma once

#include "dump_buffer.h"

namespace minidump {

// Appends the record (and the kernel description it names) to dump; its location.
LocationDescriptor AppendSystemInfo(DumpBuffer& dump);

}  // namespace minidump
