#include "commands.h"
#include "file_io.h"

#include "modules/liveupdate/base64.h"
#include "modules/liveupdate/ed25519.h"
#include "modules/liveupdate/key_file.h"
#include "modules/liveupdate/manifest.h"

#include <iostream>

namespace updatetool {

int SignCommand(const Args& args)
{
    if (args.size() != 2) return UsageError("sign takes <private-key> <manifest>");
    std::string seed, manifestBytes, signature, error;
    if (!liveupdate::ReadBase64File(args[0], liveupdate::kEd25519KeySize, seed, error) ||
        !ReadWholeFile(args[1], manifestBytes, error)) {
        PrintError(error);
        return kExitFailed;
    }
    // A manifest the module would refuse is not worth a signature.
    liveupdate::Manifest manifest;
    if (!liveupdate::ParseManifest(manifestBytes, manifest, error)) {
        PrintError(args[1] + " is not a valid manifest: " + error);
        return kExitFailed;
    }
    if (!liveupdate::SignEd25519(seed, manifestBytes, signature)) {
        PrintError("signing failed");
        return kExitFailed;
    }
    const std::string sigPath = args[1] + ".sig";
    if (!WriteFileAtomically(sigPath, liveupdate::Base64Encode(signature) + "\n", 0644, false, error)) {
        PrintError(error);
        return kExitFailed;
    }
    std::cout << "signature: " << sigPath << "\n";
    return kExitOk;
}

}  // namespace updatetool
