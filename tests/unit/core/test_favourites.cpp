/*
 * Checks the favourites side of TCommon through a started core whose database has already been
 * created. The helpers Rows and Sql each open a separate FavouritesDb connection to the same file,
 * so a test can inspect or change the table beside the core's own connection. The tests cover
 * storing every field once, listing, how IsFavourite follows the in-memory id list, deleting,
 * values holding quotes, and the messages for a missing table, a missing column or a lock.
 */
#include "core/ucommon.h"
#include "started_common.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace quenbo {
namespace {

namespace fs = std::filesystem;

// Builds an item with every field set. The title and seller name contain quotes, to show they are
// stored literally.
TTaoBaoData Item(const std::string &id)
{
    TTaoBaoData item;
    item.NumIid = id;
    item.Title = "It's \"新款\" 女装 ''";
    item.Nick = "卖家'nick";
    item.ClickUrl = "http://127.0.0.1:1/click?id=" + id;
    item.ShopClickUrl = "http://127.0.0.1:1/shop";
    item.Price = "88.00";
    item.Commission = 12.5;
    item.PicUrl = "http://127.0.0.1:1/pic/" + id + ".jpg";
    // With this input the stored cash-back column reads 6.25.
    item.CashBack = CashBack(12.5);
    item.SalesCount = 0;
    item.CreditScore = 11;
    item.Location = "浙江 杭州";
    item.Volume = 345;
    return item;
}

class FavouritesTest : public ::testing::Test {
protected:
    // The table as another program sees it, columns read in upper case.
    DbRows Rows(const std::string &sql = "select * from info")
    {
        // Each call uses a fresh connection, which closes when the helper returns.
        FavouritesDb db(m_dir.databaseFile().string());
        return db.query(sql);
    }

    void Sql(const std::string &sql)
    {
        FavouritesDb db(m_dir.databaseFile().string());
        db.execute(sql);
    }

    // Declared first, so the two references below are bound to an already built object.
    testsupport::StartedCommon m_started{testsupport::StartedCommon::Database::Created};
    testsupport::ProgramFolder &m_dir = m_started.folder();
    TCommon &m_common = m_started.common();
};

TEST_F(FavouritesTest, StoresEveryFieldOnceAndUnchanged)
{
    m_common.Favourites.add(Item("1001"));
    // Adding the same id a second time neither adds a row nor fails.
    m_common.Favourites.add(Item("1001"));

    const DbRows rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    const TTaoBaoData item = Item("1001");
    // Mixed spellings of the column names such as FID or ftitle find their columns.
    EXPECT_EQ(rows.text(0, "FID"), "1001");
    EXPECT_EQ(rows.text(0, "ftitle"), item.Title);
    EXPECT_EQ(rows.text(0, "fNick"), item.Nick);
    EXPECT_EQ(rows.text(0, "fClick"), item.ClickUrl);
    EXPECT_EQ(rows.text(0, "fShopClick"), item.ShopClickUrl);
    EXPECT_EQ(rows.text(0, "fPrice"), "88.00");
    // Numbers are written as their shortest text: 12.5, not 12.50.
    EXPECT_EQ(rows.text(0, "fYongjin"), "12.5");
    EXPECT_EQ(rows.text(0, "fPicUrl"), item.PicUrl);
    EXPECT_EQ(rows.text(0, "fFanxian"), "6.25");
    // A zero sales count is stored as 0, not as null, so it reads back as both the integer 0 and
    // the text "0".
    EXPECT_EQ(rows.integer(0, "fXiaoCount"), 0);
    EXPECT_EQ(rows.text(0, "fXiaoCount"), "0");
    EXPECT_EQ(rows.integer(0, "fCredit"), 11);
    EXPECT_EQ(rows.text(0, "fAddress"), item.Location);
    EXPECT_EQ(rows.integer(0, "fVolume"), 345);
}

TEST_F(FavouritesTest, ListingGivesEveryStoredRowWithItsColumns)
{
    EXPECT_TRUE(m_common.Favourites.rows().empty());
    // The rows are inserted directly, bypassing the core, and one of them has a null volume.
    Sql("insert into info(fid, fTitle, fVolume) values ('7', '新款', 3), ('5', 'b', null)");
    const DbRows rows = m_common.Favourites.rows();
    ASSERT_EQ(rows.size(), 2u);
    // Every listed row carries all 13 table columns, even those left unset.
    EXPECT_EQ(rows.columns().size(), 13u);
    EXPECT_EQ(rows.text(0, "fid"), "7");
    EXPECT_EQ(rows.text(0, "fTitle"), "新款");
    EXPECT_EQ(rows.integer(0, "fVolume"), 3);
    EXPECT_EQ(rows.text(1, "fid"), "5");
    // A null value reads back as empty text.
    EXPECT_EQ(rows.text(1, "fVolume"), "");
}

TEST_F(FavouritesTest, IsFavouriteFollowsTheStore)
{
    EXPECT_FALSE(m_common.IsFavourite("1001"));
    // Added from a search, the item counts as a favourite at once, not only once listed.
    m_common.Favourites.add(Item("1001"));
    // The duplicate add leaves both the table and the id list with one entry.
    m_common.Favourites.add(Item("1001"));
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_TRUE(m_common.IsFavourite("1001"));
    EXPECT_EQ(m_common.Favourites.ids().size(), 1u);
    // Matching is on the exact id text, so a leading zero or a shorter id does not match.
    EXPECT_FALSE(m_common.IsFavourite("01001"));
    EXPECT_FALSE(m_common.IsFavourite("100"));

    // Stored by an earlier run: the ids are read when the store is loaded.
    Sql("insert into info(fid, fTitle) values ('2002', 'x')");
    // Loading reads ids stored outside the core and keeps the ids already known.
    m_common.LoadFavouriteIds();
    EXPECT_TRUE(m_common.IsFavourite("1001"));
    EXPECT_TRUE(m_common.IsFavourite("2002"));
}

TEST_F(FavouritesTest, DeleteRemovesTheRowsAndForgetsTheId)
{
    Sql("insert into info(fid, fTitle) values ('7', 'a'), ('7', 'b'), ('8', 'c'), ('78', 'd'), "
        "('17', 'e')");
    // The id list is filled directly, including a duplicate 7, without matching rows.
    m_common.Favourites.ids().append("7");
    m_common.Favourites.ids().append("8");
    m_common.Favourites.ids().append("7");

    // Every row of exactly that id goes; ids that merely contain it stay.
    m_common.Favourites.remove("7");
    const DbRows kept = Rows();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.text(0, "fid"), "8");
    EXPECT_EQ(kept.text(1, "fid"), "78");
    EXPECT_EQ(kept.text(2, "fid"), "17");
    // The other ids are removed directly, leaving only the row of 8.
    Sql("delete from info where fid in ('78', '17')");
    ASSERT_EQ(Rows().size(), 1u);
    // The id no longer counts: every entry of it is forgotten.
    EXPECT_FALSE(m_common.IsFavourite("7"));
    // Only 8 remains in the id list.
    EXPECT_EQ(m_common.Favourites.ids().size(), 1u);
    // 7 is appended again so that removeFirst can be checked below.
    m_common.Favourites.ids().append("7");

    m_common.Favourites.ids().append("9");
    // Removing an id that has no rows is not an error, and it still drops the id from the list.
    m_common.Favourites.remove("9");
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_FALSE(m_common.IsFavourite("9"));

    // removeFirst on an absent value changes nothing, and on 7 it drops its single entry.
    m_common.Favourites.ids().removeFirst("nothing");
    m_common.Favourites.ids().removeFirst("7");
    EXPECT_FALSE(m_common.IsFavourite("7"));
    ASSERT_EQ(m_common.Favourites.ids().size(), 1u);
    EXPECT_EQ(m_common.Favourites.ids()[0], "8");
}

TEST_F(FavouritesTest, ValuesThatLookLikeSqlStayValues)
{
    // The id and title would change the statement's meaning if they were spliced into the SQL
    // text.
    const std::string id = "1' or '1'='1";
    TTaoBaoData hostile = Item(id);
    hostile.Title = "'); drop table info; --";
    m_common.Favourites.add(Item("5"));
    m_common.Favourites.add(hostile);
    // An id that would match every row if read as SQL removes nothing.
    m_common.Favourites.remove("x' or 'x'='x");

    // Ordering by rowid puts the quoted item second.
    const DbRows rows = Rows("select * from info order by rowid");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.text(1, "fid"), id);
    EXPECT_EQ(rows.text(1, "fTitle"), hostile.Title);
}

TEST_F(FavouritesTest, MissingTableOrColumnReportsTheDatabaseErrorAndKeepsRows)
{
    m_common.Favourites.add(Item("1"));

    // Dropping a column makes the next insert fail.
    Sql("alter table info drop column fVolume");
    try {
        m_common.Favourites.add(Item("2"));
        FAIL() << "no error";
    } catch (const DatabaseError &error) {
        // The message is the save prefix followed by SQLite's own text.
        EXPECT_EQ(std::string(error.what()),
                  "收藏夹无法保存：table info has no column named fVolume");
    }
    // The failed add leaves the earlier row as it was.
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows().text(0, "fid"), "1");
    // Asking a row for a column it lacks throws a DatabaseError.
    EXPECT_THROW(Rows().text(0, "fVolume"), DatabaseError);

    // With the table renamed, delete and list fail, each with its own prefix before SQLite's text.
    Sql("alter table info rename to other");
    const struct {
        const char *operation;
        std::function<void()> run;
        std::string message;
    } cases[] = {
        {"delete", [&] { m_common.Favourites.remove("1"); }, "收藏夹无法删除：no such table: info"},
        {"list", [&] { m_common.Favourites.rows(); }, "收藏夹无法读取：no such table: info"},
    };
    for (const auto &c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.operation << ": no error";
        } catch (const DatabaseError &error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.operation;
        }
    }
    // The row survives in the renamed table.
    EXPECT_EQ(Rows("select * from other").size(), 1u);
}

TEST_F(FavouritesTest, LockedDatabaseReportsItAndKeepsRows)
{
    m_common.Favourites.add(Item("1"));

    sqlite3 *other = nullptr;
    // A second raw connection takes an exclusive lock on the file.
    ASSERT_EQ(sqlite3_open(m_dir.databaseFile().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    // A connection of its own with a short wait, so the lock is reported quickly.
    m_common.Favourites.reconnect(10);
    try {
        m_common.Favourites.add(Item("2"));
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(std::string(error.what()), "收藏夹无法保存：database is locked");
    }
    // After the lock is released, the store's same connection saves again without another
    // reconnect.
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(Rows().size(), 1u);
    m_common.Favourites.add(Item("2"));
    EXPECT_EQ(Rows().size(), 2u);
}

}  // namespace
}  // namespace quenbo
