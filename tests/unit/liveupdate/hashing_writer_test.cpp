// The writer that writes at once and hashes on its own thread: the file and
// the digest must be exactly the bytes handed in, in order, whatever the
// chunk sizes.
#include "modules/liveupdate/file_path.h"
#include "modules/liveupdate/hashing_writer.h"
#include "platform/os/directory.h"
#include "platform/os/entry_status.h"
#include "platform/os/file_range.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <random>

namespace liveupdate {
namespace {

// Reference digest taken in a single Update call on the test's thread, so each test compares the
// writer's chunked, threaded hashing with one pass over the same bytes.
std::string HexOf(const std::string& bytes)
{
    Sha256 hash;
    std::string hex;
    hash.Update(bytes.data(), bytes.size());
    hash.FinishHex(hex);
    return hex;
}

class HashingWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh temporary directory, so kCreateNew can ask for a new "download"
        // file without meeting one left by another test.
        dirHandle_ = os::Directory::OpenPath(FilePath(dir_.path()).native());
        ASSERT_TRUE(dirHandle_);
        fd_ = dirHandle_.OpenFile("download", os::FileAccess::kReadWrite, os::Creation::kCreateNew);
        ASSERT_TRUE(fd_);
        // The fixed seed gives the same data on every run; 3 MiB plus 17 is 3145745 bytes.
        std::mt19937 random(3);
        data_.resize(3 * 1024 * 1024 + 17);
        for (char& c : data_) c = static_cast<char>(random());
    }

    // Through the test's own handle: the file is still open for writing.
    std::string FileContent()
    {
        // Sizes the buffer from the file's current status and returns a marker text on failure, so
        // a mismatch shows in EXPECT_EQ's output.
        os::EntryStatus status;
        if (!os::StatusOf(fd_, status)) return "(no status)";
        std::string bytes(status.size, '\0');
        if (os::ReadAt(fd_, 0, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size()))
            return "(unreadable)";
        return bytes;
    }

    testutil::TempDir dir_;
    os::Directory dirHandle_;
    os::FileHandle fd_;
    std::string data_;
};

TEST_F(HashingWriterTest, OddChunksArriveWholeAndInOrder)
{
    std::string hex;
    {
        HashingWriter writer(fd_);
        // Two full rounds come to 2269928 bytes; the third adds 1, 16383 and 524288 to reach
        // 2810600, and the min then cuts 524289 to the 335145 bytes left.
        size_t sizes[] = {1, 16383, 524288, 524289, 70000, 3};
        size_t at = 0;
        for (int i = 0; at < data_.size(); ++i) {
            size_t n = std::min(sizes[i % 6], data_.size() - at);
            ASSERT_TRUE(writer.Append(data_.data() + at, n));
            at += n;
        }
        // Finished inside the block, so the writer is destroyed before the file is read.
        ASSERT_TRUE(writer.FinishHex(hex));
    }
    EXPECT_EQ(hex, HexOf(data_));
    EXPECT_EQ(FileContent(), data_);
}

TEST_F(HashingWriterTest, ExistingPrefixThenAppendGivesTheDigestOfTheWhole)
{
    const size_t prefix = 1000000;
    // The prefix goes in through the test's own handle; HashExisting must read it back from the
    // file and Append must continue after it for both checks to pass.
    ASSERT_TRUE(os::WriteAt(fd_, 0, data_.data(), prefix));
    std::string hex;
    {
        HashingWriter writer(fd_);
        ASSERT_TRUE(writer.HashExisting(prefix));
        ASSERT_TRUE(writer.Append(data_.data() + prefix, data_.size() - prefix));
        ASSERT_TRUE(writer.FinishHex(hex));
    }
    EXPECT_EQ(hex, HexOf(data_));
    EXPECT_EQ(FileContent(), data_);
}

TEST_F(HashingWriterTest, RestartEmptiesTheFileAndTheDigest)
{
    std::string hex;
    HashingWriter writer(fd_);
    ASSERT_TRUE(writer.Append("garbage", 7));
    // The checks below see only the 1234 bytes appended after Restart, so the garbage must be gone
    // from both the file and the digest.
    ASSERT_TRUE(writer.Restart());
    ASSERT_TRUE(writer.Append(data_.data(), 1234));
    ASSERT_TRUE(writer.FinishHex(hex));
    EXPECT_EQ(hex, HexOf(data_.substr(0, 1234)));
    EXPECT_EQ(FileContent(), data_.substr(0, 1234));
}

TEST_F(HashingWriterTest, DataHandedOverReachesTheFileWhenTheWriterEnds)
{
    {
        HashingWriter writer(fd_);
        ASSERT_TRUE(writer.Append(data_.data(), 100));
    }
    EXPECT_EQ(FileContent(), data_.substr(0, 100));
}

TEST_F(HashingWriterTest, FileCutShortBehindTheWriterIsAnError)
{
    HashingWriter writer(fd_);
    ASSERT_TRUE(writer.Append(data_.data(), 100000));
    // Cuts the file after Append succeeded; the change must be reported by FinishHex.
    ASSERT_TRUE(os::Truncate(fd_, 10));
    std::string hex;
    EXPECT_FALSE(writer.FinishHex(hex));
    EXPECT_NE(writer.error().find("changed while"), std::string::npos) << writer.error();
}

TEST_F(HashingWriterTest, WriteFailureIsReported)
{
    const os::FileHandle readOnly = dirHandle_.OpenFile("download", os::FileAccess::kRead);
    ASSERT_TRUE(readOnly);
    HashingWriter writer(readOnly);
    // The result is not checked: the test only requires FinishHex to report the failure and every
    // later Append to fail.
    writer.Append(data_.data(), data_.size());
    std::string hex;
    EXPECT_FALSE(writer.FinishHex(hex));
    EXPECT_NE(writer.error().find("cannot write"), std::string::npos);
    EXPECT_FALSE(writer.Append("x", 1));
}

}  // namespace
}  // namespace liveupdate
