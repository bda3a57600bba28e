// Small helpers for the installation tests: whole files as byte strings,
// pack index bytes built independently of the code under test.
#pragma once

#include "launcher/install/fs_path.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace installtest {

namespace fs = std::filesystem;
using Bytes = std::string;

inline Bytes ReadAll(const fs::path& path) { return testsupport::ReadFile(path); }

// Writes the file, making its directories first.
inline void WriteAll(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    testsupport::WriteFile(path, bytes);
}

inline wxString Wx(const fs::path& path) { return install::FromFsPath(path); }

// The path as the launcher's logs write it (UTF-8).
inline std::string Utf8(const fs::path& path) { return Wx(path).utf8_string(); }

using testsupport::TempDir;

// Little-endian encoding written for the tests, independent of the code
// under test.
inline void PutLE(Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::uint32_t GetLE32(const Bytes& in, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return v;
}

struct Rec {
    std::uint32_t offset, size;
    std::uint16_t a, b;
    std::uint32_t c, d;
};

struct PatchRec {
    Rec rec;
    std::uint32_t slot;
};

inline Bytes Header(char fill = 'H')
{
    Bytes header(136, fill);
    header[0] = 'P';
    header[135] = 'Z';
    return header;
}

inline Bytes RecordBytes(const Rec& r)
{
    Bytes out;
    PutLE(out, r.offset, 4);
    PutLE(out, r.size, 4);
    PutLE(out, r.a, 2);
    PutLE(out, r.b, 2);
    PutLE(out, r.c, 4);
    PutLE(out, r.d, 4);
    return out;
}

inline Bytes IndexBytes(const std::vector<Rec>& records, const Bytes& tail = {})
{
    Bytes out = Header();
    for (const Rec& r : records) out += RecordBytes(r);
    return out + tail;
}

inline Bytes PatchBytes(const std::vector<PatchRec>& records)
{
    Bytes out = Header('h');
    for (const PatchRec& p : records) {
        out += RecordBytes(p.rec);
        PutLE(out, p.slot, 4);
    }
    return out;
}

}  // namespace installtest

#include "launcher/install/install_log.h"

namespace installtest {

class CollectingLog : public InstallLog {
public:
    void Error(const wxString& text) override { errors.push_back(text); }
    void Warning(const wxString& text) override { warnings.push_back(text); }
    void Message(const wxString& text) override { messages.push_back(text); }
    std::vector<wxString> errors;
    std::vector<wxString> warnings;
    std::vector<wxString> messages;
};

// The record text after its source-location prefix "file(line)".
inline wxString AfterLocation(const wxString& text)
{
    const int at = text.Find(wxS("):"));
    return at == wxNOT_FOUND ? text : text.Mid(static_cast<std::size_t>(at) + 2);
}

}  // namespace installtest
