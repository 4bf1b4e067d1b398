/*
 * Keeps the price watch in two tables of the favourites database. tables() opens the file and
 * creates the tables the first time any method runs. Each read or write runs inside
 * WithFailureWords with its own failure words, and changes of several statements run in one
 * transaction. recordCheck writes the points and flags of one check, entries and allPoints read
 * them back, and ExportPriceHistory turns allPoints into a CSV file. Only m_tablesMade is kept
 * between calls.
 */
#include "core/price_history.h"

#include "core/csv.h"
#include "platform/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <unordered_set>

namespace quenbo {

namespace {

constexpr std::string_view kMakeWatch =
    "create table if not exists price_watch ("
    "fid text primary key, first_seen integer not null, last_check integer not null default 0, "
    "gone integer not null default 0, drop_announced integer not null default 0)";
// The primary key (fid, day), together with insert or replace in kPutPoint, keeps one point per
// item per local day, and the day's last check wins.
constexpr std::string_view kMakeHistory =
    "create table if not exists price_history ("
    "fid text not null, day integer not null, time integer not null, price text not null, "
    "final_price text not null, volume integer not null, primary key (fid, day))";

// insert or ignore leaves an existing row, and so its first_seen, untouched.
constexpr std::string_view kNoteSeen =
    "insert or ignore into price_watch(fid,first_seen) values(?,?)";
constexpr std::string_view kMarkChecked = "update price_watch set last_check=?, gone=? where fid=?";
constexpr std::string_view kPutPoint =
    "insert or replace into price_history(fid,day,time,price,final_price,volume) "
    "values(?,?,?,?,?,?)";

std::tm localTime(std::int64_t time)
{
    const std::time_t when = std::time_t(time);
    std::tm parts{};
    localtime_r(&when, &parts);
    return parts;
}

}  // namespace

std::string LocalTimeText(std::int64_t time, const char *format)
{
    const std::tm parts = localTime(time);
    char text[64];
    // strftime returns 0 when the text would not fit in 64 bytes, which gives an empty string.
    return std::string(text, std::strftime(text, sizeof text, format, &parts));
}

std::int64_t LocalDay(std::int64_t time)
{
    const std::tm parts = localTime(time);
    // For 13 December 2026 this is 2026 * 10000 + 12 * 100 + 13 = 20261213; tm_year counts from
    // 1900 and tm_mon from 0.
    return std::int64_t(parts.tm_year + 1900) * 10000 + (parts.tm_mon + 1) * 100 + parts.tm_mday;
}

PriceHistory::PriceHistory(FavouritesDb &db)
    : m_db(db)
{
}

FavouritesDb &PriceHistory::tables()
{
    m_db.open();
    if (!m_tablesMade) {
        WithFailureWords("价格记录无法建立", [&] {
            m_db.execute(kMakeWatch);
            m_db.execute(kMakeHistory);
        });
        // The flag is set only after both creates return, so a call that throws out of them tries
        // again on the next call.
        m_tablesMade = true;
    }
    return m_db;
}

void PriceHistory::noteStored(const std::string &id, std::int64_t time)
{
    FavouritesDb &db = tables();
    const SqlValue values[] = {id, time};
    WithFailureWords("价格记录无法保存", [&] { db.execute(kNoteSeen, values); });
}

void PriceHistory::recordCheck(std::int64_t time, const std::vector<std::string> &asked,
                               const std::vector<PriceReading> &readings)
{
    FavouritesDb &db = tables();
    WithFailureWords("价格记录无法保存", [&] {
        InTransaction(db, [&] {
            std::unordered_set<std::string> found;
            for (const PriceReading &reading : readings) {
                // An answer may name an item that was not asked for; it is not watched.
                if (std::find(asked.begin(), asked.end(), reading.id) == asked.end())
                    continue;
                found.insert(reading.id);
                const SqlValue point[] = {reading.id,    LocalDay(time),     time,
                                          reading.price, reading.finalPrice, reading.volume};
                // A reading repeated for one id writes the same (fid, day) key twice, and the last
                // one stays.
                db.execute(kPutPoint, point);
            }
            for (const std::string &id : asked) {
                const SqlValue seen[] = {id, time};
                // The row is inserted first because the update below changes nothing for an id
                // without a price_watch row.
                db.execute(kNoteSeen, seen);
                // gone becomes 1 for an asked id that no accepted reading named.
                const SqlValue checked[] = {time, std::int64_t(found.contains(id) ? 0 : 1), id};
                db.execute(kMarkChecked, checked);
            }
        });
    });
}

void PriceHistory::setDropAnnounced(const std::string &id, bool announced)
{
    FavouritesDb &db = tables();
    const SqlValue values[] = {std::int64_t(announced ? 1 : 0), id};
    WithFailureWords("价格记录无法保存", [&] {
        db.execute("update price_watch set drop_announced=? where fid=?", values);
    });
}

void PriceHistory::forget(const std::string &id)
{
    FavouritesDb &db = tables();
    const SqlValue key[] = {id};
    WithFailureWords("价格记录无法删除", [&] {
        InTransaction(db, [&] {
            db.execute("delete from price_history where fid=?", key);
            db.execute("delete from price_watch where fid=?", key);
        });
    });
}

std::unordered_map<std::string, PriceWatchEntry> PriceHistory::entries()
{
    FavouritesDb &db = tables();
    return WithFailureWords("价格记录无法读取", [&] {
        std::unordered_map<std::string, PriceWatchEntry> entries;
        const DbRows watched =
            db.query("select fid,first_seen,last_check,gone,drop_announced from price_watch");
        for (std::size_t row = 0; row < watched.size(); ++row) {
            // operator[] creates the entry; fid is the table's key, so each row fills a distinct
            // entry.
            PriceWatchEntry &entry = entries[watched.text(row, "fid")];
            entry.firstSeen = watched.integer(row, "first_seen");
            entry.lastCheck = watched.integer(row, "last_check");
            entry.gone = watched.integer(row, "gone") != 0;
            entry.dropAnnounced = watched.integer(row, "drop_announced") != 0;
        }
        const DbRows points = allPoints();
        for (std::size_t row = 0; row < points.size(); ++row) {
            // Points arrive ordered by fid and time, so each entry's list is oldest first; points
            // of an id without a watch row are dropped.
            const auto entry = entries.find(points.text(row, "fid"));
            if (entry != entries.end())
                entry->second.points.push_back(
                    {points.integer(row, "time"), points.text(row, "price"),
                     points.text(row, "final_price"), points.integer(row, "volume")});
        }
        return entries;
    });
}

DbRows PriceHistory::allPoints()
{
    FavouritesDb &db = tables();
    return WithFailureWords("价格记录无法读取", [&] {
        return db.query(
            "select fid,time,price,final_price,volume from price_history order by fid,time");
    });
}

std::size_t ExportPriceHistory(FavouritesDb &db, const std::string &file)
{
    // A temporary PriceHistory creates the tables if they are missing, so a database without them
    // exports only the header and returns 0.
    const DbRows points = PriceHistory(db).allPoints();
    std::string out;
    appendCsvRecord(out, std::vector<std::string>{"fid", "time", "price", "final_price", "volume"});
    for (std::size_t row = 0; row < points.size(); ++row)
        appendCsvRecord(out, std::vector<std::string>{
                                 points.text(row, "fid"),
                                 LocalTimeText(points.integer(row, "time"), "%Y-%m-%d %H:%M:%S"),
                                 points.text(row, "price"), points.text(row, "final_price"),
                                 std::to_string(points.integer(row, "volume"))});
    if (!writeFileAtomically(file, out))
        throw std::runtime_error("价格记录无法写入 " + file + "：" + std::strerror(errno));
    // The count is of points, not CSV lines: the header is not counted.
    return points.size();
}

}  // namespace quenbo
