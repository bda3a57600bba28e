#include "commands.h"
#include "file_io.h"

#include "modules/liveupdate/base64.h"
#include "modules/liveupdate/ed25519.h"

#include <filesystem>
#include <iostream>

namespace updatetool {

int KeygenCommand(const Args& args)
{
    if (args.size() != 2) return UsageError("keygen takes <private-key> <public-key>");
    std::string seed, publicKey, error;
    for (const std::string& path : args) {
        if (std::filesystem::exists(path)) {
            PrintError(path + " exists already; it is not overwritten");
            return kExitFailed;
        }
    }
    if (!liveupdate::GenerateEd25519(seed, publicKey)) {
        PrintError("key generation failed");
        return kExitFailed;
    }
    if (!WriteFileAtomically(args[0], liveupdate::Base64Encode(seed) + "\n", 0600, true, error) ||
        !WriteFileAtomically(args[1], liveupdate::Base64Encode(publicKey) + "\n", 0644, true, error)) {
        PrintError(error);
        return kExitFailed;
    }
    std::cout << "private key: " << args[0] << "\npublic key:  " << args[1] << "\n";
    return kExitOk;
}

}  // namespace updatetool
