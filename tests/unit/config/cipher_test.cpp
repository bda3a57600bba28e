/*
 * Tests the configuration cipher, which adds key byte (i mod 8) to byte i and reverses this on
 * deciphering, against the independent Encipher helper. It covers file-to-file CipherFile,
 * in-memory DecipherConfigText, DecipherConfigFile writing a .tmp copy, and concurrent calls. It
 * also covers ConfigIni, which reads web.ini or Do.ini plain or enciphered and must leave no
 * temporary file behind. The read-only case uses fork, setuid and waitpid, so this file needs
 * POSIX.
 */
#include "config_test_support.h"

#include "launcher/config/cipher/cipher.h"
#include "launcher/shared/config_ini.h"

#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace {

using configtest::Encipher;
using configtest::FileCount;
using testsupport::ReadFile;
using testsupport::WriteFile;

class Cipher : public configtest::ProgramDirTest {};

TEST_F(Cipher, KeyBytesOneToEightRepeat)
{
    const std::string plain = "0123456789abcdefXYZ";
    WriteFile(*this / "in", plain);
    // Only the first eight key bytes take part. For example, plain byte 9, '9', gets key byte 9
    // mod 8 = 1, which is 'a'; sums wrap modulo 256.
    ASSERT_TRUE(CipherFile((*this / "in").string(), (*this / "out").string(), "HaLoMp583027rix4416",
                           CipherDirection::Encipher, false));
    const std::string enciphered = ReadFile(*this / "out");
    // Enciphering keeps the length: no header or padding is added.
    ASSERT_EQ(enciphered.size(), plain.size());
    const std::string key8 = "HaLoMp58";
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(enciphered[i]),
                  static_cast<unsigned char>(plain[i] + key8[i % 8]))
            << "byte " << i;
}

TEST_F(Cipher, RoundTripOfEveryByteValue)
{
    std::string plain;
    // i*7 cut to a byte runs through all 256 values, because 7 and 256 share no factor; the 768
    // bytes cover every value three times.
    for (int i = 0; i < 3 * 256; ++i) plain += static_cast<char>(i * 7);
    WriteFile(*this / "in", plain);
    ASSERT_TRUE(CipherFile((*this / "in").string(), (*this / "enc").string(), "k3y", CipherDirection::Encipher, false));
    // The same key given with the other direction must undo the first pass exactly.
    ASSERT_TRUE(CipherFile((*this / "enc").string(), (*this / "dec").string(), "k3y", CipherDirection::Decipher, false));
    EXPECT_EQ(ReadFile(*this / "dec"), plain);
}

// Every byte value at every key position, in whole blocks of eight and in
// the rest, against the cipher written out byte by byte: files both ways
// and bytes in memory.
TEST_F(Cipher, EveryByteAtEveryKeyPositionMatchesTheByteWiseCipher)
{
    std::string plain;
    // Eight copies of each value at offset 8*b put every byte value at each of the eight key
    // positions; "tail!" adds a 5-byte rest, 2053 bytes in all.
    for (int b = 0; b < 256; ++b) plain.append(8, static_cast<char>(b));
    plain += "tail!";
    const std::string enciphered = Encipher(plain);
    const std::string key = "HaLoMp583027rix4416";
    WriteFile(*this / "plain", plain);
    ASSERT_TRUE(CipherFile((*this / "plain").string(), (*this / "enc").string(), key, CipherDirection::Encipher, false));
    EXPECT_EQ(ReadFile(*this / "enc"), enciphered);
    // The helper's output, not CipherFile's, is deciphered here, so each direction is checked
    // against the independent version.
    WriteFile(*this / "enc", enciphered);
    ASSERT_TRUE(CipherFile((*this / "enc").string(), (*this / "dec").string(), key, CipherDirection::Decipher, false));
    EXPECT_EQ(ReadFile(*this / "dec"), plain);
    // Lengths 0, 3, 8 and 13 cover empty input, part of a block, one whole block and a block plus
    // a rest; the last takes all 2053 bytes.
    for (std::size_t length : {std::size_t{0}, std::size_t{3}, std::size_t{8}, std::size_t{13}, plain.size()}) {
        std::string text = enciphered.substr(0, length);
        ASSERT_TRUE(DecipherConfigText(text, ConfigCipherKey()));
        EXPECT_EQ(text, plain.substr(0, length)) << length;
    }
    std::string unchanged = enciphered;
    // An empty key makes the call fail and leaves the text untouched.
    EXPECT_FALSE(DecipherConfigText(unchanged, wxS("")));
    EXPECT_EQ(unchanged, enciphered);
}

TEST_F(Cipher, DecipherConfigFileKeepsLineEndsAndHandlesEmptyAndMissing)
{
    const std::string plain = "[Web]\nTopUrl=http://127.0.0.1/top\n";
    WriteFile(*this / "web.ini", Encipher(plain));
    // Bare names are found in the test's program directory, where the files were written.
    ASSERT_TRUE(DecipherConfigFile(wxS("web.ini"), ConfigCipherKey(), wxS("web.ini.tmp")));
    // Text mode on this platform writes LF as it is.
    EXPECT_EQ(ReadFile(*this / "web.ini.tmp"), plain);

    WriteFile(*this / "empty.ini", "");
    ASSERT_TRUE(DecipherConfigFile(wxS("empty.ini"), ConfigCipherKey(), wxS("empty.ini.tmp")));
    EXPECT_EQ(ReadFile(*this / "empty.ini.tmp"), "");

    // A missing source fails and creates no destination file.
    EXPECT_FALSE(DecipherConfigFile(wxS("none.ini"), ConfigCipherKey(), wxS("none.ini.tmp")));
    EXPECT_FALSE(std::filesystem::exists(*this / "none.ini.tmp"));
    // Both an empty key and a 50-character key are refused.
    EXPECT_FALSE(DecipherConfigFile(wxS("web.ini"), wxS(""), wxS("x.tmp")));
    EXPECT_FALSE(DecipherConfigFile(wxS("web.ini"), wxString(50, 'k'), wxS("x.tmp")));
}

TEST_F(Cipher, ConcurrentCallsEachGetTheirWholeFile)
{
    std::vector<std::string> plains;
    for (int t = 0; t < 4; ++t) {
        // Each file exceeds 300000 bytes and has its own section and key names, so output that is
        // cut short or mixed with another thread's would not match.
        std::string plain = "[S" + std::to_string(t) + "]\n";
        while (plain.size() < 300000) plain += "K" + std::to_string(t) + "=value\n";
        WriteFile(*this / ("f" + std::to_string(t)), Encipher(plain));
        plains.push_back(plain);
    }
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &ok] {
            const wxString name = wxString::Format("f%d", t);
            // Each thread calls with its own file name, and the atomic counter tallies the
            // successes.
            ok += DecipherConfigFile(name, ConfigCipherKey(), name + ".tmp") ? 1 : 0;
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(ok, 4);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(ReadFile(*this / ("f" + std::to_string(t) + ".tmp")), plains[t]);
}

struct ConfigCase {
    const char* name;
    // Only whether this is empty matters; the name actually written comes from form.
    std::string fileName;
    std::string content;  // written as it is; empty name = no file
    // When true, a stale .tmp copy is planted beside the file before reading.
    bool leftoverTemp;
    ConfigIniForm form;
    std::string expected;
};

const std::string kPlain = "[Setting]\r\nAppTitle=Plain title\r\n";
// Deciphered, this gives AppTitle "Secret title" with LF line ends, unlike kPlain's CRLF.
const std::string kEnciphered = Encipher("[Setting]\nAppTitle=Secret title\n");

// The binary case needs an explicit length of 6 because its literal holds a NUL. "do.ini missing
// with leftover" expects the planted .tmp to be gone even though there is no Do.ini.
const ConfigCase kConfigCases[] = {
    {"plain", "web.ini", kPlain, false, ConfigIniForm::Standard, "Plain title"},
    {"enciphered", "web.ini", kEnciphered, false, ConfigIniForm::Standard, "Secret title"},
    {"enciphered with leftover", "web.ini", kEnciphered, true, ConfigIniForm::Standard, "Secret title"},
    {"empty enciphered", "web.ini", "", false, ConfigIniForm::Standard, "default"},
    {"binary", "web.ini", std::string("\x01\x02\xff\n\x00\xfe", 6), false, ConfigIniForm::Standard, "default"},
    {"missing", "", "", false, ConfigIniForm::Standard, "default"},
    {"do.ini enciphered", "Do.ini", kEnciphered, false, ConfigIniForm::DoIni, "Secret title"},
    {"do.ini missing with leftover", "", "", true, ConfigIniForm::DoIni, "default"},
};

class ConfigIniRead : public configtest::ProgramDirTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigIniRead, ReadsPlainOrEncipheredAndLeavesNoTemporaryFile)
{
    const ConfigCase& c = GetParam();
    // The file name follows the form.
    const std::string name = c.form == ConfigIniForm::DoIni ? "Do.ini" : "web.ini";
    if (!c.fileName.empty()) WriteFile(*this / name, c.content);
    // A stale copy from an earlier run must not be read.
    if (c.leftoverTemp) WriteFile(*this / (name + ".tmp"), "[Setting]\nAppTitle=stale\n");
    {
        // The block ends the reader's life before the file checks below, so those checks hold once
        // it is destroyed.
        const ConfigIni ini(wxString(name), c.form);
        const wxString value = ini.Exists() ? ini.Read(wxS("Setting"), wxS("AppTitle"), wxS("default")) : wxS("default");
        EXPECT_EQ(value.ToStdString(), c.expected);
        // A plain file is read where it lies: ReadPath names the file itself rather than a copy.
        if (c.content == kPlain) {
            EXPECT_EQ(ini.ReadPath(), wxString::FromUTF8((*this / name).string()));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(*this / (name + ".tmp")));
    // Only the written ini file may remain; a planted stale copy must also be gone.
    EXPECT_EQ(FileCount(dir.path()), c.fileName.empty() ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigIniRead, ::testing::ValuesIn(kConfigCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// The decipher opens its source for update, so an enciphered file that is
// not writable is read as it is and yields the defaults. Root may write
// anything, so the check then runs as an unprivileged user.
TEST_F(Cipher, ReadOnlyEncipheredFileYieldsTheDefaults)
{
    WriteFile(*this / "web.ini", kEnciphered);
    // The directory is opened to everyone, so the only thing that stops the unprivileged child is
    // the file's own read-only mode.
    std::filesystem::permissions(*this / "web.ini", std::filesystem::perms(0444));
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0777));
    auto readTitle = [] {
        const ConfigIni ini(wxS("web.ini"), ConfigIniForm::Standard);
        return ini.Read(wxS("Setting"), wxS("AppTitle"), wxS("default")) == wxS("default");
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(readTitle());
    } else {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child drops to user id 65534 and reports through its exit status; _exit skips the
        // child's copies of gtest teardown and static destructors.
        if (pid == 0) _exit(setuid(65534) == 0 && readTitle() ? 0 : 1);
        int status = 0;
        waitpid(pid, &status, 0);
        // Passing needs a normal exit with status 0; a failed setuid also exits with 1.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_FALSE(std::filesystem::exists(*this / "web.ini.tmp"));
}

}  // namespace
