/*
 * Checks the whole life of the core object TCommon, from construction to destruction. The fixture
 * opens the program folder's archive, keeps it in m_zip and builds a TCommon from it and the app
 * path. Ending the core, by destroying it or by calling Shutdown, writes the cache flag back to
 * config.ini and then, unless the flag keeps pictures, empties the temp folder. The tests cover
 * reading and saving that flag, errors raised while the protected settings are decoded and
 * validated, favourites when no database is open, credit icons, registered workers and
 * SimilarKeyword.
 */
#include "core/ucommon.h"
#include "platform/ini_file.h"
#include "program_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace quenbo {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CRLF line ends byte for byte, so the exact settings text can be compared.
// A file that cannot be opened reads as an empty string.
std::string ReadText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path &file, const std::string &text)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any code under test reads it.
    std::ofstream(file, std::ios::binary) << text;
}

class LifecycleTest : public ::testing::Test {
protected:
    // Each call reopens the archive the folder holds at that moment, so an archive rewritten by
    // writeArchive is the one the next core reads. m_zip keeps that archive alive for as long as
    // the fixture.
    std::unique_ptr<TCommon> Start()
    {
        m_zip = m_dir.openArchive();
        return std::make_unique<TCommon>(*m_zip, m_dir.appPath());
    }
    // The settings file the core creates at start and rewrites at exit. It lives directly in the
    // program folder, not in the temp folder.
    fs::path Settings() const { return m_dir.path() / "config.ini"; }

    // Declared before m_zip, so m_zip is destroyed first when the fixture ends.
    testsupport::ProgramFolder m_dir;
    std::unique_ptr<TZipFile> m_zip;
};

TEST_F(LifecycleTest, FirstStartWritesDefaultsAndExitEmptiesTheCache)
{
    m_dir.writeStandardArchive();
    auto common = Start();
    // With no settings file present, the first start writes one whose deltmp is the text true.
    // That text is no whole number, so it reads as not keeping pictures.
    EXPECT_EQ(ReadText(Settings()), "[config]\r\ndeltmp=true\r\n");
    EXPECT_FALSE(common->Settings.DataCache);
    // The cache folder is the app path plus temp/, with its trailing slash, and the start creates
    // the folder.
    EXPECT_EQ(common->Cache.folder(), m_dir.appPath() + "temp/");
    EXPECT_TRUE(fs::is_directory(m_dir.tempDir()));
    // These values come from the standard archive's protected settings.
    EXPECT_EQ(common->Settings.AppKey, "12345678");
    EXPECT_EQ(common->Settings.AppSecret, "test-secret");
    EXPECT_EQ(common->Settings.NickName, "测试者");
    EXPECT_EQ(common->Settings.IndexUrl, "http://127.0.0.1:1/index.xml");
    EXPECT_EQ(common->Settings.FanXianUrl, "http://127.0.0.1:1/fanxian?id=");
    // The gateway is optional and stays empty. The site address falls back to the default when the
    // archive names none.
    EXPECT_EQ(common->Settings.GatewayAddress, "");
    EXPECT_EQ(common->Settings.SiteUrl, ProgramSettings::kDefaultSiteUrl);

    // The cache gets two top-level files, a subfolder holding a file, and a symlink to a file
    // outside the cache. This shows exactly what the exit removes.
    WriteText(m_dir.tempDir() / "1.jpg", "x");
    WriteText(m_dir.tempDir() / "2.jpg", "y");
    fs::create_directory(m_dir.tempDir() / "keep");
    WriteText(m_dir.tempDir() / "keep" / "3.jpg", "z");
    WriteText(m_dir.path() / "outside.jpg", "o");
    fs::create_symlink(m_dir.path() / "outside.jpg", m_dir.tempDir() / "link.jpg");
    // Destroying the core runs the exit path: it saves the flag and then empties the cache.
    common.reset();

    // The flag is saved as the number 0, not as the text true written at first start.
    EXPECT_EQ(ReadText(Settings()), "[config]\r\ndeltmp=0\r\n");
    EXPECT_FALSE(fs::exists(m_dir.tempDir() / "1.jpg"));
    EXPECT_FALSE(fs::exists(m_dir.tempDir() / "2.jpg"));
    // Top-level files and the link itself are removed. The subfolder's file and the link's target
    // outside the cache stay.
    EXPECT_FALSE(fs::is_symlink(m_dir.tempDir() / "link.jpg"));
    EXPECT_TRUE(fs::exists(m_dir.tempDir() / "keep" / "3.jpg"));
    EXPECT_TRUE(fs::exists(m_dir.path() / "outside.jpg"));
}

TEST_F(LifecycleTest, CacheFlagDecidesWhetherPicturesSurviveExit)
{
    m_dir.writeStandardArchive();
    // Each case holds the settings text, whether the picture survives exit, and the deltmp value
    // written back. Any whole number other than zero keeps pictures, whether decimal, hex such as
    // 0x10 or negative. Section and key match regardless of case and of surrounding spaces. Text
    // such as yes or false, a missing key, and a key outside any section all mean the cache is
    // emptied.
    const struct {
        const char *settings;
        bool keeps;
        const char *saved;
    } cases[] = {
        {"[config]\r\ndeltmp=1\r\n", true, "1"},
        {"[config]\r\ndeltmp=0x10\r\n", true, "1"},
        {"[CONFIG]\r\n DelTmp = -1 \r\n", true, "1"},
        {"[config]\r\ndeltmp=0\r\n", false, "0"},
        {"[config]\r\ndeltmp=false\r\n", false, "0"},
        {"[config]\r\ndeltmp=yes\r\n", false, "0"},
        {"[config]\r\n", false, "0"},
        {"; no section\r\ndeltmp=1\r\n", false, "0"},
    };
    // All cases share one folder. Each iteration overwrites the settings and starts a fresh core,
    // and that core is ended before the next one starts.
    for (const auto &c : cases) {
        WriteText(Settings(), c.settings);
        auto common = Start();
        EXPECT_EQ(common->Settings.DataCache, c.keeps) << c.settings;
        WriteText(m_dir.tempDir() / "7.jpg", "x");
        common.reset();
        EXPECT_EQ(fs::exists(m_dir.tempDir() / "7.jpg"), c.keeps) << c.settings;
        // Whatever the input spelling was, exit saves the flag back as 1 or 0.
        EXPECT_EQ(readIniValue(Settings().string(), "config", "deltmp"), c.saved) << c.settings;
    }
}

TEST_F(LifecycleTest, SavingKeepsTheOtherLinesOfTheSettingsFile)
{
    m_dir.writeStandardArchive();
    // A comment, another section and neighbouring keys surround deltmp.
    WriteText(Settings(), "; mine\r\n[other]\r\na=b\r\n[config]\r\nx=1\r\ndeltmp=0\r\ny=2\r\n");
    auto common = Start();
    // Setting the flag directly makes Shutdown write 1 in place of the 0 that was read.
    common->Settings.DataCache = true;
    common->Shutdown();
    // Only the value of deltmp changes. The order of lines, the other lines and the CRLF ends are
    // kept.
    EXPECT_EQ(ReadText(Settings()),
              "; mine\r\n[other]\r\na=b\r\n[config]\r\nx=1\r\ndeltmp=1\r\ny=2\r\n");
}

TEST_F(LifecycleTest, UnwritableSettingsFileStopsExitBeforeTheCacheIsEmptied)
{
    m_dir.writeStandardArchive();
    auto common = Start();
    WriteText(m_dir.tempDir() / "7.jpg", "x");
    // A directory in the settings file's place cannot be replaced by a file.
    fs::remove(Settings());
    fs::create_directory(Settings());
    // Shutdown reports the failure as an IniError naming the path it could not write.
    try {
        common->Shutdown();
        FAIL() << "no error";
    } catch (const IniError &error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + Settings().string());
    }
    // The settings are written before the cache is emptied, and the failed write stops the exit
    // there.
    EXPECT_TRUE(fs::exists(m_dir.tempDir() / "7.jpg"));
    // Destroying the core after a failed Shutdown leaves the cache untouched as well.
    common.reset();
    EXPECT_TRUE(fs::exists(m_dir.tempDir() / "7.jpg"));
}

TEST_F(LifecycleTest, SettingsFileThatVanishedIsNotRecreatedAtExit)
{
    m_dir.writeStandardArchive();
    auto common = Start();
    // The settings file is deleted while the core runs. Exit then only updates a file that still
    // exists; it does not create one.
    fs::remove(Settings());
    common.reset();
    EXPECT_FALSE(fs::exists(Settings()));
}

TEST_F(LifecycleTest, ConstructionFailsWithTheDecodersError)
{
    // Builds protected settings from the standard ones with one key removed.
    const auto without = [](const char *key) {
        auto settings = testsupport::standardSettings();
        settings.erase(key);
        return testsupport::protectedConfig(settings);
    };
    const struct {
        const char *name;
        std::string config;
        const char *error;
    } cases[] = {
        {"App_Key absent", without("App_Key"), "Invalid file format"},
        {"FanXianUrl absent", without("FanXianUrl"), "Invalid file format"},
        {"NickName empty", without("NickName") + "NickName=\r\n", "Invalid file format"},
        {"App_Key not Base64", without("App_Key") + "App_Key=ab cd\r\n",
         "Invalid Base64 Character"},
        {"empty entry", "", "Invalid file format"},
    };
    for (const auto &c : cases) {
        // This replaces the archive with these settings and the core pictures before each start.
        m_dir.writeArchive(c.config, testsupport::corePictures());
        try {
            // The result is discarded. Reaching the next line means the constructor did not throw.
            Start();
            ADD_FAILURE() << c.name << ": constructed";
        } catch (const std::exception &error) {
            EXPECT_EQ(std::string(error.what()), c.error) << c.name;
        }
        // No core object came into being, so nothing was written beside the program.
        EXPECT_FALSE(fs::exists(Settings())) << c.name;
    }
}

TEST_F(LifecycleTest, OptionalAddressesAreDecodedWhenPresent)
{
    auto settings = testsupport::standardSettings();
    // Gateway and SiteUrl are optional entries and are decoded only when present.
    settings["Gateway"] = "http://127.0.0.1:8360";
    settings["SiteUrl"] = "http://127.0.0.1:8361";
    m_dir.writeArchive(testsupport::protectedConfig(settings), testsupport::corePictures());
    auto common = Start();
    EXPECT_EQ(common->Settings.GatewayAddress, "http://127.0.0.1:8360");
    EXPECT_EQ(common->Settings.SiteUrl, "http://127.0.0.1:8361");
    // The signer forms its request address from the gateway plus /router/rest?.
    EXPECT_EQ(common->Signer().gatewayUrl(), "http://127.0.0.1:8360/router/rest?");

    // An appended Gateway line that is not Base64 makes construction throw EBase64Error.
    m_dir.writeArchive(testsupport::protectedConfig(testsupport::standardSettings()) +
                           "Gateway=%%%%\r\n",
                       testsupport::corePictures());
    EXPECT_THROW(Start(), EBase64Error);
}

TEST_F(LifecycleTest, TheItemMethodIsCheckedAtStart)
{
    const std::string material = "taobao.tbk.dg.material.optional.upgrade";
    const struct {
        const char *name;
        std::map<std::string, std::string> extra;
        ItemMethod method;
        // The method is checked only for cases that start. A case whose error text is not empty
        // must throw a SettingsError with exactly that text.
        const char *error;  // empty: starts
    } cases[] = {
        {"neither entry", {}, ItemMethod::Classic, ""},
        {"an ad zone alone", {{"AdzoneId", "123"}}, ItemMethod::Classic, ""},
        {"the material search",
         {{"ItemMethod", material}, {"AdzoneId", "123"}},
         ItemMethod::MaterialSearch,
         ""},
        {"another method",
         {{"ItemMethod", "taobao.taobaoke.items.get"}},
         ItemMethod::Classic,
         "资源包的 config.ini 里的设置 ItemMethod 不受支持：\"taobao.taobaoke.items.get\"，只能是 "
         "taobao.tbk.dg.material.optional.upgrade"},
        {"no ad zone",
         {{"ItemMethod", material}},
         ItemMethod::Classic,
         "资源包的 config.ini 里的设置 AdzoneId 应是推广位的数字编号：\"\""},
        {"a whole PID for the ad zone",
         {{"ItemMethod", material}, {"AdzoneId", "mm_1_2_3"}},
         ItemMethod::Classic,
         "资源包的 config.ini 里的设置 AdzoneId 应是推广位的数字编号：\"mm_1_2_3\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = testsupport::standardSettings();
        // std::map::insert never overwrites a key that already exists, so these extras only take
        // effect for keys the standard settings lack.
        settings.insert(c.extra.begin(), c.extra.end());
        m_dir.writeArchive(testsupport::protectedConfig(settings), testsupport::corePictures());
        if (std::string(c.error).empty()) {
            // The temporary core is destroyed at the end of this statement, before the next case
            // rewrites the archive.
            EXPECT_EQ(Start()->Settings.Method, c.method);
            continue;
        }
        try {
            Start();
            ADD_FAILURE() << "started";
        } catch (const SettingsError &error) {
            EXPECT_EQ(std::string(error.what()), c.error);
        }
    }
}

// Each favourites operation.
const struct {
    const char *name;
    void (*run)(TCommon &common);
} kFavouritesOperations[] = {
    {"add",
     [](TCommon &common) {
         // Only NumIid is set, which is enough to reach the database.
         TTaoBaoData item;
         item.NumIid = "1";
         common.Favourites.add(item);
     }},
    {"delete", [](TCommon &common) { common.Favourites.remove("1"); }},
    {"list", [](TCommon &common) { common.Favourites.rows(); }},
};

TEST_F(LifecycleTest, StartsWithoutADatabaseAndFailsEachFavouritesOperation)
{
    m_dir.writeStandardArchive();
    // No database file was created, so the core starts without one instead of failing.
    auto common = Start();
    // The opening's own words, with nothing put in front by the operation.
    const std::string message =
        "收藏夹数据库无法打开：" + m_dir.databaseFile().string() + ": unable to open database file";
    for (const auto &operation : kFavouritesOperations) {
        try {
            // Every operation rethrows the stored opening error, not an error of its own.
            operation.run(*common);
            ADD_FAILURE() << operation.name << ": no error";
        } catch (const DatabaseError &error) {
            EXPECT_EQ(std::string(error.what()), message) << operation.name;
        }
    }
    // The failed opening does not create the database file.
    EXPECT_FALSE(fs::exists(m_dir.databaseFile()));
}

TEST_F(LifecycleTest, AfterShutdownEachFavouritesOperationSaysTheDatabaseIsClosed)
{
    m_dir.writeStandardArchive();
    m_dir.createDatabase();
    auto common = Start();
    // Shutdown closes the database. Each operation afterwards throws the closed-database message
    // instead of touching the file.
    common->Shutdown();
    for (const auto &operation : kFavouritesOperations) {
        try {
            operation.run(*common);
            ADD_FAILURE() << operation.name << ": no error";
        } catch (const DatabaseError &error) {
            EXPECT_EQ(std::string(error.what()), "收藏夹数据库没有打开") << operation.name;
        }
    }
}

TEST_F(LifecycleTest, CreditIconsComeFromTheArchiveByLevel)
{
    m_dir.writeStandardArchive();
    auto common = Start();
    // There are twenty icons, one per credit level from 1 to 20.
    ASSERT_EQ(common->CreditIcons.size(), 20u);
    for (std::int32_t level = 1; level <= 20; ++level) {
        const TGifImage *icon = common->CreditIcon(level);
        ASSERT_NE(icon, nullptr) << level;
        // In the standard archive the icon for each level is level + 1 pixels wide, so the width
        // shows which picture was loaded.
        EXPECT_EQ(icon->Width(), level + 1);
    }
    // Levels outside 1 to 20 return null and do not throw.
    EXPECT_EQ(common->CreditIcon(0), nullptr);
    EXPECT_EQ(common->CreditIcon(21), nullptr);
    EXPECT_EQ(common->CreditIcon(-1), nullptr);
}

TEST_F(LifecycleTest, MissingIconsStayAsEmptyPictures)
{
    // The archive is written with no pictures at all.
    m_dir.writeArchive(testsupport::protectedConfig(testsupport::standardSettings()), {});
    auto common = Start();
    // There are still twenty icons, each an empty picture, so a lookup inside the range never
    // returns null.
    ASSERT_EQ(common->CreditIcons.size(), 20u);
    ASSERT_NE(common->CreditIcon(5), nullptr);
    EXPECT_TRUE(common->CreditIcon(5)->Empty());
}

class FlagWorker : public TWorker {
public:
    // The log is held by reference, so the vector must outlive every worker that writes to it.
    explicit FlagWorker(std::vector<std::string> &log)
        : m_log(log)
    {
    }
    // Logs the destruction, so the test can see when the core releases a worker.
    ~FlagWorker() override { m_log.push_back("released"); }
    // Logs the stop request the core sends at exit.
    void StopWork() override { m_log.push_back("stopped"); }

private:
    std::vector<std::string> &m_log;
};

TEST_F(LifecycleTest, ExitStopsAndReleasesTheRegisteredWorkers)
{
    m_dir.writeStandardArchive();
    std::vector<std::string> log;
    auto common = Start();
    // Each worker is registered under an id, and the core owns it from then on.
    common->AddWorker({11, std::make_unique<FlagWorker>(log)});
    common->AddWorker({12, std::make_unique<FlagWorker>(log)});
    common->RemoveWorker(12);
    // Removing an id that is not registered changes nothing.
    common->RemoveWorker(99);
    EXPECT_EQ(common->Workers.size(), 1u);
    common.reset();
    // Over the whole run there is exactly one stop and two releases, with the stop first. Both
    // workers are destroyed by the time the core is.
    EXPECT_EQ(log, (std::vector<std::string>{"stopped", "released", "released"}));
}

TEST(SimilarKeyword, TakesTheLastTenCharacters)
{
    // Counting is by character, not by UTF-8 byte. For example, ab价格12345678 has twelve
    // characters, so the last ten start at 价. Titles of ten characters or fewer come back whole.
    const struct {
        const char *title, *keyword;
    } cases[] = {
        {"", ""},
        {"abcd", "abcd"},
        {"0123456789", "0123456789"},
        {"abcdefghijklmno0123456789", "0123456789"},
        {"新款女装夏季连衣裙修身显瘦雪纺长裙子", "裙修身显瘦雪纺长裙子"},
        {"四个汉字", "四个汉字"},
        {"价格ab1234567890", "1234567890"},
        {"ab价格12345678", "价格12345678"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCommon::SimilarKeyword(c.title), c.keyword) << c.title;
}

}  // namespace
}  // namespace quenbo
