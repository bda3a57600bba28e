// The writer that writes at once and hashes on its own thread: the file and
// the digest must be exactly the bytes handed in, in order, whatever the
// chunk sizes.
#include "modules/liveupdate/hashing_writer.h"
#include "platform/os/unique_fd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>

#include <fstream>
#include <random>
#include <sstream>

namespace liveupdate {
namespace {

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
        int fd = mkstemp(path_);
        ASSERT_GE(fd, 0);
        fd_ = os::UniqueFd(fd);
        std::mt19937 random(3);
        data_.resize(3 * 1024 * 1024 + 17);
        for (char& c : data_) c = static_cast<char>(random());
    }
    void TearDown() override { unlink(path_); }

    std::string FileContent()
    {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    char path_[32] = "/tmp/hashing-writer-XXXXXX";
    os::UniqueFd fd_;
    std::string data_;
};

TEST_F(HashingWriterTest, OddChunksArriveWholeAndInOrder)
{
    std::string hex;
    {
        HashingWriter writer(fd_);
        size_t sizes[] = {1, 16383, 524288, 524289, 70000, 3};
        size_t at = 0;
        for (int i = 0; at < data_.size(); ++i) {
            size_t n = std::min(sizes[i % 6], data_.size() - at);
            ASSERT_TRUE(writer.Append(data_.data() + at, n));
            at += n;
        }
        ASSERT_TRUE(writer.FinishHex(hex));
    }
    EXPECT_EQ(hex, HexOf(data_));
    EXPECT_EQ(FileContent(), data_);
}

TEST_F(HashingWriterTest, ExistingPrefixThenAppendGivesTheDigestOfTheWhole)
{
    const size_t prefix = 1000000;
    ASSERT_EQ(write(fd_.Get(), data_.data(), prefix), static_cast<ssize_t>(prefix));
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
    ASSERT_EQ(ftruncate(fd_.Get(), 10), 0);
    std::string hex;
    EXPECT_FALSE(writer.FinishHex(hex));
    EXPECT_NE(writer.error().find("changed while"), std::string::npos) << writer.error();
}

TEST_F(HashingWriterTest, WriteFailureIsReported)
{
    os::UniqueFd readOnly(open(path_, O_RDONLY | O_CLOEXEC));
    HashingWriter writer(readOnly);
    writer.Append(data_.data(), data_.size());
    std::string hex;
    EXPECT_FALSE(writer.FinishHex(hex));
    EXPECT_NE(writer.error().find("cannot write"), std::string::npos);
    EXPECT_FALSE(writer.Append("x", 1));
}

}  // namespace
}  // namespace liveupdate
