// The archive quenbo-pack writes, read back the way the application reads it.
#include "pack_test_support.h"

#include "assets/archive_password.h"
#include "assets/uzipfile.h"
#include "core/cipher_key.h"
#include "core/setting_cipher.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <regex>

namespace quenbo::pack::testing {
namespace {

namespace fs = std::filesystem;

// Every setting passed to the pack program for the suite's archive; the settings test expects
// config.ini to decode back to exactly this map.
const std::map<std::string, std::string> kAllSettings = {
    {"App_Key", "10000001"},
    {"App_Secret", "sandbox-secret"},
    {"NickName", "小店掌柜"},
    {"IndexUrl", "http://127.0.0.1:8360/index.xml"},
    {"FanXianUrl", "http://127.0.0.1:8360/fanxian?id="},
    {"Gateway", "http://127.0.0.1:8360"},
    {"SiteUrl", "http://127.0.0.1:8360/site"},
    {"ItemMethod", "taobao.tbk.dg.material.optional.upgrade"},
    {"AdzoneId", "10001"},
};

// Each pair becomes two arguments, "--set" then "Key=value"; {"A","1"} gives "--set", "A=1". The
// map yields keys in sorted order.
std::vector<std::string> setArguments(const std::map<std::string, std::string> &settings)
{
    std::vector<std::string> args;
    for (const auto &[key, value] : settings) {
        args.push_back("--set");
        args.push_back(key + "=" + value);
    }
    return args;
}

// The "Key=value" pairs of section "config", values decoded with the application's key.
std::map<std::string, std::string> decodedSettings(const TZipFile &archive)
{
    std::vector<std::uint8_t> bytes;
    // A failed read is only recorded, not fatal: the text is then empty and the function returns
    // an empty map.
    EXPECT_TRUE(archive.ReadEntry("config.ini", bytes));
    const std::string text(bytes.begin(), bytes.end());
    // The section header must end in CRLF, like each setting line matched below.
    EXPECT_TRUE(text.starts_with("[config]\r\n")) << text;
    const TSettingCipher cipher(settingsCipherKey());
    std::map<std::string, std::string> settings;
    // A key of letters and underscores and a value in the base64 alphabet; lines that do not match
    // are skipped, so they show up as missing keys in the comparison.
    const std::regex line(R"(([A-Za-z_]+)=([A-Za-z0-9+/=]+)\r\n)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
         it != std::sregex_iterator(); ++it)
        settings[(*it)[1]] = cipher.DecryptText((*it)[2].str());
    return settings;
}

// Selects which of the application's loaders reads a picture.
enum class Kind { Bitmap, Jpeg, Png, Gif };

struct ExpectedPicture {
    std::string base;
    Kind kind;
    int width;  // 0: any width
    // The height is checked for every picture.
    int height;
};

// Every picture the application asks for, at the size its layout draws it.
std::vector<ExpectedPicture> expectedPictures()
{
    // The fixed pictures; treedown has width 0, so only its height of 84 is checked.
    std::vector<ExpectedPicture> pictures = {
        {"shopclass", Kind::Jpeg, 203, 24}, {"t_top", Kind::Bitmap, 447, 25},
        {"load", Kind::Gif, 197, 47},       {"treedown", Kind::Bitmap, 0, 84},
        {"loadimg", Kind::Jpeg, 80, 80},    {"nopic", Kind::Jpeg, 80, 80},
        {"class_1", Kind::Png, 8, 9},
    };
    // Each button has three state pictures, "_1" to "_3", all the same size: 7 buttons give 21
    // bitmaps.
    const struct {
        const char *base;
        int width;
        int height;
    } buttons[] = {{"xin", 42, 19},   {"jia", 46, 19},      {"xiao", 42, 19},  {"fan", 46, 19},
                   {"B_sc", 199, 36}, {"b_serch", 106, 27}, {"b_shop", 73, 23}};
    for (const auto &button : buttons)
        for (const char *state : {"_1", "_2", "_3"})
            pictures.push_back(
                {button.base + std::string(state), Kind::Bitmap, button.width, button.height});
    // Four rows with states "", "_1" and "_2" give 12 bitmaps of 60 by 22. Bases "1" to "4" recur
    // among the twenty credit-icon GIFs, which this list leaves out.
    for (const char *row : {"1", "2", "3", "4"})
        for (const char *state : {"", "_1", "_2"})
            pictures.push_back({row + std::string(state), Kind::Bitmap, 60, 22});
    return pictures;
}

// The picture's size when it was read and is not empty; nothing otherwise.
std::optional<std::pair<int, int>> sizeIfRead(bool read, const TPicture &object)
{
    // A loader that reports success but leaves the picture empty counts as a failure.
    if (!read || object.Empty())
        return std::nullopt;
    return std::make_pair(object.Width(), object.Height());
}

// Reads a picture through the loader the application uses for its kind; nothing when the
// loader fails.
std::optional<std::pair<int, int>> readSize(const TZipFile &archive, const ExpectedPicture &picture)
{
    switch (picture.kind) {
    case Kind::Bitmap: {
        TBitmap bitmap;
        return sizeIfRead(archive.ReadBitmap(picture.base, bitmap), bitmap);
    }
    case Kind::Jpeg: {
        TJpegImage jpeg;
        // For JPEG, success also requires decoded pixels.
        const bool read = archive.ReadJpeg(picture.base, jpeg) && !jpeg.Decoded().empty();
        return sizeIfRead(read, jpeg);
    }
    case Kind::Png: {
        TPngImage png;
        return sizeIfRead(archive.ReadPng(picture.base, png), png);
    }
    case Kind::Gif: {
        TGifImage gif;
        return sizeIfRead(archive.ReadGif(picture.base, gif), gif);
    }
    }
    // Reached only when kind holds a value outside the four enumerators.
    return std::nullopt;
}

// The names of the archive's entries, as stored.
std::vector<std::string> entryNames(const fs::path &file)
{
    int error = 0;
    // Opened read-only with libzip; if it cannot open, the list is empty, and then the twin test's
    // designed count stays at zero and fails.
    zip_t *zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    std::vector<std::string> names;
    if (zip == nullptr)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
        names.emplace_back(zip_get_name(zip, zip_uint64_t(i), 0));
    zip_close(zip);
    return names;
}

// The frames of the picture entry name, read through the loader the application uses for its
// extension; nothing when that loader fails or the picture is empty.
std::optional<std::vector<RgbaImage>> readFrames(const TZipFile &archive, const std::string &name)
{
    const std::size_t dot = name.rfind('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = name.substr(dot);
    // Wraps a single still picture as a one-frame list, so all kinds compare frame by frame.
    const auto still = [](bool read, const TDecodedPicture &picture) {
        return read && !picture.Empty() ? std::optional<std::vector<RgbaImage>>({picture.Image()})
                                        : std::nullopt;
    };
    if (extension == ".bmp") {
        TBitmap bitmap;
        return still(archive.ReadBitmap(base, bitmap), bitmap);
    }
    if (extension == ".png") {
        TPngImage png;
        return still(archive.ReadPng(base, png), png);
    }
    if (extension == ".jpg") {
        TJpegImage jpeg;
        if (!archive.ReadJpeg(base, jpeg) || jpeg.Decoded().empty())
            return std::nullopt;
        return std::vector<RgbaImage>{jpeg.Decoded()};
    }
    // Any extension other than bmp, png or jpg must be gif, or the result is none.
    TGifImage gif;
    if (extension != ".gif" || !archive.ReadGif(base, gif) || gif.Empty())
        return std::nullopt;
    std::vector<RgbaImage> frames;
    for (const GifFrame &frame : gif.Frames())
        frames.push_back(frame.image);
    return frames;
}

// "xin_1.bmp" -> "xin_1@2x.bmp"
std::string twiceSizeName(const std::string &name)
{
    // Puts kDoubleSizeSuffix just before the last dot.
    const std::size_t dot = name.rfind('.');
    return name.substr(0, dot) + std::string(kDoubleSizeSuffix) + name.substr(dot);
}

// How many 2 x 2 blocks of image hold more than one colour: none for a picture whose pixels were
// only doubled.
int blocksWithDetail(const RgbaImage &image)
{
    int count = 0;
    // Steps two pixels at a time and drops an odd last row or column: a 5 by 3 image checks only
    // the blocks at x 0 and 2 in row 0.
    for (int y = 0; y + 1 < image.height; y += 2)
        for (int x = 0; x + 1 < image.width; x += 2) {
            const auto pixel = [&](int dx, int dy) {
                // Four bytes per pixel from the start of the row, so alpha counts as well as
                // colour.
                const std::uint8_t *p = image.row(y + dy) + (x + dx) * 4;
                return std::vector<std::uint8_t>(p, p + 4);
            };
            if (pixel(1, 0) != pixel(0, 0) || pixel(0, 1) != pixel(0, 0) ||
                pixel(1, 1) != pixel(0, 0))
                ++count;
        }
    return count;
}

int transparentPixels(const RgbaImage &image)
{
    int count = 0;
    // Starts at index 3, the first pixel's alpha, and counts pixels whose alpha is zero.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4)
        count += image.pixels[i] == 0 ? 1 : 0;
    return count;
}

// Runs the pack program once for the whole suite; every TEST_F reads the same archive and export
// directory through the static s_dir.
class PackedArchive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The directory is created first because archivePath and the export path are derived from
        // it.
        s_dir = std::make_unique<testsupport::TempDir>();
        std::vector<std::string> args = {"--out", archivePath().string(), "--export",
                                         (s_dir->path() / "export").string()};
        const std::vector<std::string> sets = setArguments(kAllSettings);
        args.insert(args.end(), sets.begin(), sets.end());
        const ProgramRun run = runPackProgram(args);
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
    }
    // Releases the shared directory after the suite's last test.
    static void TearDownTestSuite() { s_dir.reset(); }

    static fs::path archivePath() { return s_dir->path() / "skin.isn"; }
    static fs::path exportDir() { return s_dir->path() / "export"; }

    static std::unique_ptr<testsupport::TempDir> s_dir;
};

std::unique_ptr<testsupport::TempDir> PackedArchive::s_dir;

TEST_F(PackedArchive, HoldsEveryPictureAtItsLayoutSize)
{
    const TZipFile archive(archivePath().string());
    for (const ExpectedPicture &picture : expectedPictures()) {
        const auto size = readSize(archive, picture);
        ASSERT_TRUE(size) << picture.base;
        // A width of 0 in the table skips the width check.
        if (picture.width > 0) {
            EXPECT_EQ(size->first, picture.width) << picture.base;
        }
        EXPECT_EQ(size->second, picture.height) << picture.base;
    }
}

TEST_F(PackedArchive, HoldsEveryPictureAgainDrawnAtTwiceItsSize)
{
    const TZipFile archive(archivePath().string());
    int designed = 0;
    int twins = 0;
    // Names come straight from libzip, one per stored entry, including the double-size entries.
    for (const std::string &name : entryNames(archivePath())) {
        if (name == "config.ini")
            continue;
        // Double-size entries are only counted here; each is checked from its designed picture
        // through twiceSizeName.
        if (name.find(kDoubleSizeSuffix) != std::string::npos) {
            ++twins;
            continue;
        }
        ++designed;
        SCOPED_TRACE(name);
        const auto small = readFrames(archive, name);
        const auto large = readFrames(archive, twiceSizeName(name));
        ASSERT_TRUE(small);
        ASSERT_TRUE(large);
        ASSERT_EQ(large->size(), small->size());
        for (std::size_t i = 0; i < small->size(); ++i) {
            const RgbaImage &one = (*small)[i];
            const RgbaImage &two = (*large)[i];
            ASSERT_EQ(two.width, 2 * one.width);
            ASSERT_EQ(two.height, 2 * one.height);
            // Drawn afresh at that size, so that edges and captions have detail within each
            // block of four pixels that doubling the designed picture's pixels would not give.
            EXPECT_GT(blocksWithDetail(two), one.width * one.height / 20);
        }
    }
    // Guards against an unreadable archive, where both counts would be zero and equal.
    EXPECT_GT(designed, 0);
    // Every twin belongs to a designed picture.
    EXPECT_EQ(twins, designed);
}

TEST_F(PackedArchive, LoadingAnimationLoopsWithoutEndOverTransparency)
{
    const TZipFile archive(archivePath().string());
    TGifImage gif;
    ASSERT_TRUE(archive.ReadGif("load", gif));
    // A loop count of 0 in a GIF means the animation repeats forever.
    EXPECT_EQ(gif.LoopCount(), 0);
    ASSERT_GE(gif.Frames().size(), 6u);
    for (const GifFrame &frame : gif.Frames()) {
        EXPECT_GT(frame.delayMs, 0);
        EXPECT_GT(transparentPixels(frame.image), 0);
    }
    // The first two frames must differ in pixels, so the animation visibly changes.
    EXPECT_NE(gif.Frames()[0].image.pixels, gif.Frames()[1].image.pixels);
}

TEST_F(PackedArchive, CreditIconsFitBesideTheLabelAndGrowWithinEachKind)
{
    const TZipFile archive(archivePath().string());
    std::vector<std::vector<std::uint8_t>> firstSymbols;
    // Levels come in four groups of five: 1 to 5, 6 to 10, 11 to 15 and 16 to 20.
    for (int level = 1; level <= 20; ++level) {
        TGifImage icon;
        ASSERT_TRUE(archive.ReadGif(std::to_string(level), icon)) << level;
        ASSERT_EQ(icon.Frames().size(), 1u) << level;
        // At most 100 by 16, so it fits beside the label.
        EXPECT_LE(icon.Width(), 100) << level;
        EXPECT_LE(icon.Height(), 16) << level;
        EXPECT_GT(transparentPixels(icon.Frames()[0].image), 0) << level;
        // Within a group, each icon must be wider than the one before, e.g. level 7 against 6.
        // Levels 1, 6, 11 and 16 open a group, and their pixels are kept for the comparison below.
        if (level % 5 != 1) {
            TGifImage smaller;
            ASSERT_TRUE(archive.ReadGif(std::to_string(level - 1), smaller));
            EXPECT_GT(icon.Width(), smaller.Width()) << level;
        } else {
            firstSymbols.push_back(icon.Frames()[0].image.pixels);
        }
    }
    // Hearts, diamonds, crowns and golden crowns each look different.
    for (std::size_t a = 0; a < firstSymbols.size(); ++a)
        for (std::size_t b = a + 1; b < firstSymbols.size(); ++b)
            EXPECT_NE(firstSymbols[a], firstSymbols[b]) << a << " " << b;
}

TEST_F(PackedArchive, NoPictureThumbnailIsToldApartFromTheStandBy)
{
    // A row whose picture failed must not look like one still loading.
    const TZipFile archive(archivePath().string());
    TJpegImage standby;
    TJpegImage noPicture;
    ASSERT_TRUE(archive.ReadJpeg("loadimg", standby));
    ASSERT_TRUE(archive.ReadJpeg("nopic", noPicture));
    const RgbaImage &a = standby.Decoded();
    const RgbaImage &b = noPicture.Decoded();
    // Both thumbnails must have the same pixel count, since they are compared pixel by pixel.
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    int differing = 0;
    // Compares only red, green and blue. A pixel counts once when any channel differs by more than
    // 40, and the break stops it counting twice.
    for (std::size_t i = 0; i + 3 < a.pixels.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > 40) {
                ++differing;
                break;
            }
    // The caption and the strike alone cover some hundreds of pixels.
    EXPECT_GT(differing, 150);
}

TEST_F(PackedArchive, ParentMarkerIsPartlyTransparent)
{
    const TZipFile archive(archivePath().string());
    TPngImage marker;
    ASSERT_TRUE(archive.ReadPng("class_1", marker));
    // Strictly between none and every pixel: some are clear and some are drawn.
    const int clear = transparentPixels(marker.Image());
    EXPECT_GT(clear, 0);
    EXPECT_LT(clear, marker.Width() * marker.Height());
}

TEST_F(PackedArchive, SettingsDecodeToThePackedValues)
{
    const TZipFile archive(archivePath().string());
    EXPECT_EQ(decodedSettings(archive), kAllSettings);
}

TEST_F(PackedArchive, EveryEntryIsEncryptedAndOnlyBitmapsAndTextAreDeflated)
{
    int error = 0;
    // Opened without a password, since the entry stats read below do not need one.
    zip_t *zip = zip_open(archivePath().c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    // The settings, and every picture at its designed size and at twice that size.
    EXPECT_EQ(count, 1 + 2 * (7 + 21 + 12 + 20));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(zip, zip_uint64_t(i), 0, &stat), 0);
        const std::string name = stat.name;
        // ZIP_EM_TRAD_PKWARE is libzip's code for the traditional PKWARE encryption.
        EXPECT_EQ(stat.encryption_method, ZIP_EM_TRAD_PKWARE) << name;
        // Only .bmp and .ini entries are deflated; every other entry must be stored as is.
        const bool deflatable = name.ends_with(".bmp") || name.ends_with(".ini");
        EXPECT_EQ(stat.comp_method, deflatable ? ZIP_CM_DEFLATE : ZIP_CM_STORE) << name;
    }
    zip_close(zip);
}

TEST_F(PackedArchive, AnotherPasswordReadsNothing)
{
    int error = 0;
    zip_t *zip = zip_open(archivePath().c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    std::string wrong = ArchivePassword();
    // Replaces the last character with 'x', or with 'y' when it already is 'x', so the password
    // always differs.
    wrong.back() = wrong.back() == 'x' ? 'y' : 'x';
    ASSERT_EQ(zip_set_default_password(zip, wrong.c_str()), 0);
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    ASSERT_GT(count, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // The one-byte check of the traditional encryption lets about one wrong password in
        // 256 past the header; the checksum then fails while reading.
        zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        // Entries rejected at open have already failed; only those that open go on to be read.
        if (file == nullptr)
            continue;
        std::vector<char> buffer(1 << 16);
        zip_int64_t got = 0;
        // Reads until zip_fread returns zero or less; a wrong password must end in an error, not
        // at end of file.
        while ((got = zip_fread(file, buffer.data(), buffer.size())) > 0) {
        }
        EXPECT_LT(got, 0) << zip_get_name(zip, zip_uint64_t(i), 0);
        zip_fclose(file);
    }
    zip_close(zip);
}

TEST_F(PackedArchive, ExportHoldsEveryEntryAsAPlainFileAndAContactSheet)
{
    int error = 0;
    zip_t *zip = zip_open(archivePath().c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    // With the right password every entry must open and read in full.
    ASSERT_EQ(zip_set_default_password(zip, ArchivePassword().c_str()), 0);
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(zip, zip_uint64_t(i), 0, &stat), 0);
        // Sized to the uncompressed size that stat reports.
        std::string content(stat.size, '\0');
        zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        ASSERT_NE(file, nullptr) << stat.name;
        EXPECT_EQ(zip_fread(file, content.data(), content.size()), zip_int64_t(stat.size));
        zip_fclose(file);
        // Each exported file must hold exactly the decrypted bytes of its entry, under the entry's
        // name.
        EXPECT_EQ(readFile(exportDir() / stat.name), content) << stat.name;
    }
    zip_close(zip);

    const std::string sheet = readFile(exportDir() / "contact-sheet.png");
    TPngImage png;
    png.LoadFromBuffer(
        ByteSpan(reinterpret_cast<const std::uint8_t *>(sheet.data()), sheet.size()));
    // At least as wide as t_top, the widest picture in the layout at 447 pixels.
    EXPECT_GE(png.Width(), 447);
    EXPECT_GT(png.Height(), 0);
}

TEST(PackedSettings, KeysLeftOutStayAbsent)
{
    const testsupport::TempDir dir;
    // An empty NickName checks that an empty value still survives encoding and decoding.
    const std::map<std::string, std::string> some = {{"App_Key", "42"}, {"NickName", ""}};
    // No --export here, so the directory must end up holding only the archive.
    std::vector<std::string> args = {"--out", (dir / "skin.isn").string()};
    const std::vector<std::string> sets = setArguments(some);
    args.insert(args.end(), sets.begin(), sets.end());
    const ProgramRun run = runPackProgram(args);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;

    const TZipFile archive((dir / "skin.isn").string());
    EXPECT_EQ(decodedSettings(archive), some);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(archive.ReadEntry("config.ini", bytes));
    // Key names are written unencrypted, so a key that was not set leaves no line at all.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("App_Secret"), std::string::npos);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"skin.isn"});
}

TEST(PackedSettings, KeysAreMatchedWithoutLetterCaseAndWrittenInTheirOwnSpelling)
{
    const testsupport::TempDir dir;
    // The key is matched regardless of letter case, and "--set=KEY=value" in one argument is
    // accepted as well as "--set" followed by the pair.
    const ProgramRun run = runPackProgram({"--out", (dir / "skin.isn").string(), "--set",
                                           "fanxianurl=http://h/f?id=", "--set=GATEWAY=http://g"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    const TZipFile archive((dir / "skin.isn").string());
    // Keys come out in the spelling kAllSettings uses, not in the spelling given on the command
    // line.
    const std::map<std::string, std::string> expected = {{"FanXianUrl", "http://h/f?id="},
                                                         {"Gateway", "http://g"}};
    EXPECT_EQ(decodedSettings(archive), expected);
}

}  // namespace
}  // namespace quenbo::pack::testing
