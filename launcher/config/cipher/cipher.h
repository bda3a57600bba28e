// The configuration cipher: byte i of a file is the plain byte plus key
// byte (i mod 8), modulo 256. Only the key's first eight bytes take part.
#pragma once

#include "platform/os/text_conv.h"

#include <wx/string.h>

#include <span>
#include <string>

enum class CipherDirection { Encipher, Decipher };

// Enciphers or deciphers the file sourcePath into targetPath (native paths).
// With sourceForUpdate the source is opened for reading and writing, as the
// launcher's decipher does, so a source that is not writable fails. False
// when a file cannot be opened, read or written; a target already begun is
// then removed.
bool CipherFile(const os::NativeString& sourcePath, const os::NativeString& targetPath, const std::string& key,
                CipherDirection direction, bool sourceForUpdate);

// The key as bytes of the user's locale; false when it is empty, longer than
// 49 bytes or not representable.
bool CipherKeyBytes(const wxString& key, std::string& bytes);

// Deciphers bytes in place with key, as DecipherConfigFile deciphers a file.
// False (bytes unchanged) when the key cannot be used.
bool DecipherConfigText(std::span<char> bytes, const wxString& key);

// Deciphers the program directory's file source into its file target with
// key. True when the whole source was deciphered into the target. Safe to
// call from several threads at once (for different targets).
bool DecipherConfigFile(const wxString& source, const wxString& key, const wxString& target);

// The configuration cipher key of this build.
wxString ConfigCipherKey();
