/*
 * Makes an Ed25519 key pair and writes the private seed and the public key as PEM files, the
 * private one with mode 0600 so only its owner can read it.
 */
#include "commands.h"
#include "file_io.h"

#include "modules/liveupdate/ed25519.h"
#include "modules/liveupdate/key_file.h"

#include <filesystem>
#include <iostream>

namespace updatetool {

int KeygenCommand(const Args& args)
{
    if (args.size() != 2) return UsageError("keygen takes <private-key> <public-key>");
    std::string seed, publicKey, error;
    // Both paths are checked before any key is made, so this refusal leaves neither file written
    // or changed.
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
    const std::string privatePem = liveupdate::FormatPrivateKeyPem(seed);
    const std::string publicPem = liveupdate::FormatPublicKeyPem(publicKey);
    if (privatePem.empty() || publicPem.empty()) {
        PrintError("the keys cannot be written as PEM");
        return kExitFailed;
    }
    // The private key is written first; if the public write then fails, the private file already
    // exists and a rerun stops at the check above until it is removed.
    if (!WriteFileAtomically(args[0], privatePem, 0600, true, error) ||
        !WriteFileAtomically(args[1], publicPem, 0644, true, error)) {
        PrintError(error);
        return kExitFailed;
    }
    std::cout << "private key: " << args[0] << " (PEM, PKCS#8; keep it off the servers)\n"
              << "public key:  " << args[1] << " (PEM; install it as liveupdate.pub)\n";
    return kExitOk;
}

}  // namespace updatetool
