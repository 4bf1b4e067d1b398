// The price watch's tables: made on a database that has only the favourites, one point per item
// per day, the promoted mark, the day first seen, checks that stay whole when the program is
// killed in the middle of one, and the CSV export.
#include "core/favourites_store.h"
#include "core/price_history.h"
#include "program_folder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace quenbo {
namespace {

namespace fs = std::filesystem;

// 2026-12-13 10:00 local time, and an hour and a day.
std::int64_t morning()
{
    // std::tm counts years from 1900 and months from 0.
    std::tm parts{};
    parts.tm_year = 126;
    parts.tm_mon = 11;
    parts.tm_mday = 13;
    parts.tm_hour = 10;
    // -1 lets mktime decide whether daylight saving applies.
    parts.tm_isdst = -1;
    return std::int64_t(std::mktime(&parts));
}
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

class PriceHistoryTest : public ::testing::Test {
protected:
    PriceHistoryTest() { testsupport::createFavouritesDatabase(m_file); }

    testsupport::TempDir m_dir;
    fs::path m_file = m_dir.path() / "data.db";
    FavouritesDb m_db{m_file.string()};
};

TEST_F(PriceHistoryTest, TheTablesAreMadeBesideTheFavouritesWhichStayAsTheyWere)
{
    m_db.execute("insert into info(fid,fPrice) values('a','10.00')");
    // Making a PriceHistory adds its two tables when they are absent.
    PriceHistory history(m_db);
    EXPECT_TRUE(history.entries().empty());
    const DbRows tables = m_db.query("select name from sqlite_master where type='table' "
                                     "order by name");
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables.text(0, "name"), "info");
    EXPECT_EQ(tables.text(1, "name"), "price_history");
    EXPECT_EQ(tables.text(2, "name"), "price_watch");
    // The favourites table keeps its 13 columns and its row.
    EXPECT_EQ(m_db.query("pragma table_info(info)").size(), 13u);
    EXPECT_EQ(m_db.query("select fid from info").text(0, "fid"), "a");
    // A second view of the same file finds the tables there.
    PriceHistory(m_db).noteStored("a", morning());
    EXPECT_EQ(PriceHistory(m_db).entries().at("a").firstSeen, morning());
}

TEST_F(PriceHistoryTest, KeepsTheDaysLatestPointAndMarksWhatTheCheckDidNotFind)
{
    PriceHistory history(m_db);
    const std::int64_t t = morning();
    // noteStored sets the first-seen time. A later check does not replace it.
    history.noteStored("a", t - 10 * kDay);
    // recordCheck takes the check time, the ids asked about, and readings of id, price, final
    // price and volume.
    history.recordCheck(t, {"a", "b"}, {{"a", "90.00", "81.00", 5}, {"b", "10.00", "9.00", 1}});
    // A second check on the same day replaces that day's point. The reading for x, which was not
    // asked about, is ignored.
    history.recordCheck(t + kHour, {"a", "b"},
                        {{"a", "80.00", "72.00", 6}, {"x", "1.00", "1.00", 1}});
    history.recordCheck(t + kDay, {"a", "b"}, {{"a", "70.00", "", 7}, {"b", "11.00", "", 2}});
    // A check that asks for b but finds nothing marks b gone and moves its last check, but keeps
    // its points.
    history.recordCheck(t + kDay + kHour, {"b"}, {});

    const auto entries = history.entries();
    ASSERT_EQ(entries.size(), 2u) << "an item the check did not ask for is not watched";
    const PriceWatchEntry &a = entries.at("a");
    EXPECT_EQ(a.firstSeen, t - 10 * kDay) << "the day it was stored stays";
    EXPECT_EQ(a.lastCheck, t + kDay);
    EXPECT_FALSE(a.gone);
    ASSERT_EQ(a.points.size(), 2u);
    EXPECT_EQ(a.points[0].time, t + kHour);
    EXPECT_EQ(a.points[0].price, "80.00");
    EXPECT_EQ(a.points[0].finalPrice, "72.00");
    EXPECT_EQ(a.points[0].volume, 6);
    EXPECT_EQ(a.points[1].price, "70.00");

    const PriceWatchEntry &b = entries.at("b");
    EXPECT_EQ(b.firstSeen, t) << "a favourite stored earlier is first seen by its first check";
    EXPECT_EQ(b.lastCheck, t + kDay + kHour);
    EXPECT_TRUE(b.gone);
    ASSERT_EQ(b.points.size(), 2u) << "the day's point of a check that missed it stays";
    EXPECT_EQ(b.points[1].price, "11.00");

    history.setDropAnnounced("a", true);
    EXPECT_TRUE(history.entries().at("a").dropAnnounced);
    // Forgetting a removes its entry and its two points, leaving b's two.
    history.forget("a");
    EXPECT_FALSE(history.entries().contains("a"));
    EXPECT_EQ(history.allPoints().size(), 2u);
}

TEST_F(PriceHistoryTest, FavouritesStoredAndRemovedAreNotedAndForgotten)
{
    FavouritesStore store(m_file.string());
    TTaoBaoData item;
    // A mixed-case id with a hyphen is kept as it is.
    item.NumIid = "AbC-1";
    item.Price = "12.00";
    store.add(item);
    // Adding through the store notes the current time as first seen.
    EXPECT_NEAR(double(store.history().entries().at("AbC-1").firstSeen), double(std::time(nullptr)),
                60);
    store.history().recordCheck(morning(), {"AbC-1"}, {{"AbC-1", "11.00", "10.00", 3}});
    // Removing through the store forgets the watch entry and all its points.
    store.remove("AbC-1");
    EXPECT_TRUE(store.history().entries().empty());
    EXPECT_EQ(store.history().allPoints().size(), 0u);
}

TEST_F(PriceHistoryTest, AProgramKilledInTheMiddleOfChecksLeavesEveryCheckWhole)
{
    std::vector<std::string> ids;
    std::vector<PriceReading> readings;
    for (int i = 0; i < 20; ++i) {
        ids.push_back("id" + std::to_string(i));
        // Twenty ids with distinct prices, so each check writes twenty points.
        readings.push_back({ids.back(), std::to_string(100 + i), "", i});
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child records checks endlessly and never returns into the test framework. It ends only
    // when it is killed.
    if (child == 0) {
        // The child opens its own connection.
        FavouritesDb db(m_file.string());
        PriceHistory history(db);
        // One check a day, as fast as the disk takes them, until killed.
        for (std::int64_t day = 0;; ++day)
            history.recordCheck(morning() + day * kDay, ids, readings);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    // The file stays intact after the kill.
    EXPECT_EQ(m_db.query("pragma integrity_check").text(0, "integrity_check"), "ok");
    const DbRows checks = m_db.query("select count(distinct last_check) as n, count(*) as rows "
                                     "from price_watch");
    // One distinct last check across all twenty rows shows each check was written whole or not at
    // all.
    EXPECT_EQ(checks.integer(0, "n"), 1) << "every id of a check has the same last check";
    EXPECT_EQ(checks.integer(0, "rows"), 20);
    const DbRows points = m_db.query("select count(*) as n from price_history group by fid");
    ASSERT_EQ(points.size(), 20u);
    // Every id has the same number of points, so no check was cut off part way.
    for (std::size_t row = 1; row < points.size(); ++row)
        EXPECT_EQ(points.integer(row, "n"), points.integer(0, "n"));
    // At least one check finished before the kill.
    EXPECT_GT(points.integer(0, "n"), 0);
}

TEST_F(PriceHistoryTest, ExportWritesEveryPointAsCsv)
{
    PriceHistory history(m_db);
    // The id containing a comma has to be quoted in the export.
    history.recordCheck(morning(), {"b", "a,1"},
                        {{"b", "9.90", "8.90", 12}, {"a,1", "1.00", "", 0}});
    const fs::path file = m_dir.path() / "history.csv";
    // The export returns the number of points it wrote.
    EXPECT_EQ(ExportPriceHistory(m_db, file.string()), 2u);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // Rows are ordered by id, with a CRLF after each line and local time as text. An empty final
    // price becomes an empty field.
    EXPECT_EQ(text.str(), "fid,time,price,final_price,volume\r\n"
                          "\"a,1\",2026-12-13 10:00:00,1.00,,0\r\n"
                          "b,2026-12-13 10:00:00,9.90,8.90,12\r\n");
    // A file in a folder that does not exist cannot be written, and the export throws
    // std::runtime_error.
    EXPECT_THROW(ExportPriceHistory(m_db, (m_dir.path() / "none" / "h.csv").string()),
                 std::runtime_error);
}

}  // namespace
}  // namespace quenbo
