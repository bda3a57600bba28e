// Fuzzes the server list parse with arbitrary file content, as plain XML
// and (when that fails) through the decipher and its work file.
#include "launcher/serverlist/server_list_file.h"
#include "platform/os/program_dir.h"
#include "platform/os/text_conv.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& Dir()
{
    static const std::string dir = [] {
        std::string d = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzz-list-XXXXXX");
        if (!mkdtemp(d.data())) std::abort();
        d += "/";
        os::SetProgramDirectoryOverride(os::FromUtf8(d));
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = Dir() + "ServerList.xml";
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) std::abort();
    if (size) std::fwrite(data, 1, size, fp);
    std::fclose(fp);

    ServerModel model;
    model.emplace_back();
    bool replaced = false;
    const bool ok = LoadServerListFile(wxS("ServerList.xml"), model, [&] { replaced = true; });
    if (!ok && (replaced || model.size() != 1)) std::abort();
    if (replaced && !ok) std::abort();
    // Every text is read back whole, as bytes and widened.
    for (const ServerArea& area : model) {
        for (const ServerEntry* entry : area.servers) {
            if (!entry) std::abort();
            for (const ServerText* text : {&entry->name, &entry->sid, &entry->port, &entry->address, &entry->chargeIp}) {
                std::size_t sum = 0;
                for (char c : text->Utf8()) sum += static_cast<unsigned char>(c);
                if (text->Wide().empty() != text->empty() || (text->empty() && sum != 0)) std::abort();
            }
        }
    }
    // The work file never outlives the parse.
    if (access((path + ".tmp").c_str(), F_OK) == 0) std::abort();
    return 0;
}
