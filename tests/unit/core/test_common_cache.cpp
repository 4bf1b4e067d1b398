/*
 * Tests the core object's picture cache: LoadCachedPicture reads a picture stored under an id in
 * the program's temp folder, and CacheFileName gives that file's path only for ids that can serve
 * as file names.
 */
#include "started_common.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quenbo {
namespace {

namespace fs = std::filesystem;

// Truncates any existing file; an empty vector leaves an empty file.
void WriteBytes(const fs::path &file, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

class CacheTest : public ::testing::Test {
protected:
    testsupport::StartedCommon m_started;
    // These references bind in declaration order, after m_started, which must therefore stay
    // first.
    testsupport::ProgramFolder &m_dir = m_started.folder();
    TCommon &m_common = m_started.common();
};

TEST_F(CacheTest, CachedPictureLoadsOnceItsFileArrives)
{
    const auto own = testsupport::sampleJpeg(60, 40);
    TJpegImage picture;
    // The miss is not remembered: once the file is written, the same id loads.
    EXPECT_FALSE(m_common.LoadCachedPicture("4711", picture));
    WriteBytes(m_dir.tempDir() / "4711.jpg", own);
    EXPECT_TRUE(m_common.LoadCachedPicture("4711", picture));
    EXPECT_EQ(picture.Bytes(), own);
    EXPECT_EQ(picture.Width(), 60);
}

TEST_F(CacheTest, CachedPictureResults)
{
    WriteBytes(m_dir.tempDir() / "1.jpg", {});
    WriteBytes(m_dir.tempDir() / "2.jpg", {'<', 'h', 't', 'm', 'l', '>'});
    // A directory named like a cached file.
    fs::create_directory(m_dir.tempDir() / "3.jpg");
    // A valid picture outside the cache, reachable only through a path in the id.
    WriteBytes(m_dir.path() / "5.jpg", testsupport::sampleJpeg(8, 8));
    WriteBytes(m_dir.tempDir() / "6 .jpg", testsupport::sampleJpeg(8, 8));

    const struct {
        const char *id;
        bool result;
    } cases[] = {
        {"1", true},                     // an empty file loads as an empty picture
        {"2", false},                    // not a JPEG
        {"3", false},                    // not a file
        {"../5", false},                 // never leaves the cache directory
        {"6 ", false},                   // not a plain digit id
        {"", false},     {"99", false},  // not cached yet
    };
    // A fresh picture for each case keeps one result from carrying into the next.
    for (const auto &c : cases) {
        TJpegImage picture;
        EXPECT_EQ(m_common.LoadCachedPicture(c.id, picture), c.result) << c.id;
    }
}

TEST_F(CacheTest, CacheFileNamesOnlyForIdsThatAreFileNames)
{
    const std::string opaque = "e3R0dpHDtdmy9egpXuXoBFzt0-wKgkm2tQZ6kpryRf9";
    // Letters, a leading '-' and 64 characters are accepted, while 65 are rejected below, placing
    // the length limit between them.
    for (const std::string &id : {std::string("12345"), opaque, std::string("12a"),
                                  std::string("-1"), std::string(64, 'Z')})
        EXPECT_EQ(m_common.CacheFileName(id), m_dir.appPath() + "temp/" + id + ".jpg") << id;
    // The length-3 constructor keeps the embedded NUL; fullwidth digits are not taken as digits.
    for (const std::string &id :
         {std::string(), std::string("../1"), std::string("1/2"), std::string(" 1"),
          std::string("１２"), std::string("a.b"), std::string(".."), std::string("a\\b"),
          std::string("a\0b", 3), std::string("a_b"), std::string(65, '1')})
        EXPECT_EQ(m_common.CacheFileName(id), std::nullopt) << id;
}

}  // namespace
}  // namespace quenbo
