// The batched entry copy gives the same file as copying each entry by
// itself in the given order: entries in and out of file order, back to back,
// overlapping earlier ones, larger than the read window, and copied file to
// file between gathered ones.
#include "install_fixture.h"
#include "launcher/install/entry_copier.h"
#include "platform/os/directory.h"

using namespace installtest;

namespace {

// Copies size bytes from offset from in the source to offset to in the target.
struct Step {
    std::uint64_t from, to;
    std::uint32_t size;
    bool direct = false;  // CopyDirect rather than Copy
};

// Opens the file through the directory that holds it, with the given access, and keeps the handle
// for the copier.
class Fd {
public:
    Fd(const fs::path& path, os::FileAccess access)
        : fd(os::Directory::OpenPath(path.parent_path().native()).OpenFile(path.filename().string(), access))
    {
    }
    os::FileHandle fd;
};

TEST(EntryCopier, SameResultAsCopyingEachEntryInOrder)
{
    TempDir dir;
    std::mt19937 rng(3);
    // 9 MiB of bytes from a generator seeded with 3, so every run sees the same data.
    Bytes source(9u << 20, '\0');
    for (char& c : source) c = static_cast<char>(rng());
    const Bytes target(6u << 20, 't');

    std::vector<Step> sequential, shuffled;
    // Reads 5000-byte entries with gaps of 0 to 99 bytes while they stay below 6 MiB, and writes
    // them back to back. The second entry, for example, reads from 5000 plus a gap and writes at
    // 5000.
    for (std::uint64_t at = 0, to = 0; at + 5000 < (6u << 20); at += 5000 + rng() % 100, to += 5000) {
        sequential.push_back({at, to, 5000});
    }
    shuffled = sequential;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
        {"back to back in file order", sequential},
        {"out of file order", shuffled},
        {"overlapping writes in order", {{0, 100, 500}, {1000, 300, 500}, {2000, 100, 50}, {3000, 5000000, 10},
                                         {4000, 550, 100}, {50, 120, 10}}},
        {"continuing one run over another's bytes", {{0, 0, 500}, {600, 1000, 100}, {2000, 500, 700}}},
        {"larger than the window", {{10, 20, 3u << 20}, {100, (3u << 20) + 100, 7}, {(3u << 20) + 5, 5, 5u << 20},
                                    {0, 30, 40}}},
        {"to the end of the source", {{source.size() - 10, 0, 10}, {source.size() - (3u << 20), 10, 3u << 20}}},
        {"file to file over gathered bytes", {{0, 0, 500}, {600, 500, 500}, {5000, 300, 400, true}, {7000, 1000, 50},
                                              {9000, 1040, 30, true}, {100, 1050, 20}}},
        {"file to file only", {{100, 5000000, 7, true}, {0, 0, 4096, true}, {50, 4000, 200, true}}},
    };
    for (const auto& [name, steps] : cases) {
        SCOPED_TRACE(name);
        WriteAll(dir.path() / "from", source);
        WriteAll(dir.path() / "to", target);
        Bytes expected = target;
        for (const Step& s : steps) {
            // A step that ends past the current end first pads with zero bytes, up to s.to +
            // s.size.
            if (expected.size() < s.to + s.size) expected.resize(s.to + s.size, '\0');
            // Steps apply in order, so a later step overwrites what an earlier one wrote; the
            // overlapping cases depend on this.
            expected.replace(s.to, s.size, source, s.from, s.size);
        }
        {
            Fd from(dir.path() / "from", os::FileAccess::kRead);
            Fd to(dir.path() / "to", os::FileAccess::kReadWrite);
            // The copier is given the source size, so it can refuse ranges that run past the end.
            pack::EntryCopier copier(from.fd, source.size(), to.fd);
            for (const Step& s : steps) {
                ASSERT_TRUE(s.direct ? copier.CopyDirect(s.from, s.to, s.size) : copier.Copy(s.from, s.to, s.size));
            }
            // Finish completes the batched copy; the target is read only after this block has
            // closed both handles.
            ASSERT_TRUE(copier.Finish());
        }
        EXPECT_TRUE(ReadAll(dir.path() / "to") == expected);
    }
}

TEST(EntryCopier, SourceEndingEarlyFails)
{
    TempDir dir;
    WriteAll(dir.path() / "from", "0123456789");
    WriteAll(dir.path() / "to", "");
    Fd from(dir.path() / "from", os::FileAccess::kRead);
    Fd to(dir.path() / "to", os::FileAccess::kReadWrite);
    pack::EntryCopier copier(from.fd, 10, to.fd);
    // 10 bytes from offset 5 run past the 10-byte source, and offset 20 starts beyond it, so both
    // copies fail, and so does the direct copy.
    EXPECT_FALSE(copier.Copy(5, 0, 10));
    EXPECT_FALSE(copier.Copy(20, 0, 1));
    EXPECT_FALSE(copier.CopyDirect(5, 0, 10));
}

}  // namespace
