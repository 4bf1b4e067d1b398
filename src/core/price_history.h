#pragma once

#include "platform/favourites_db.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The price watch's tables in the favourites database, beside the favourites' own table, which
// they never change: "price_watch", one row per watched favourite (the day it was first stored
// or first seen, its last check, whether the last check found it promoted, whether its present
// drop was announced), and "price_history", at most one price point per favourite per local day.

namespace quenbo {

// An item's price as one check read it: its id, its price after the shop's discount, its
// estimated price after promotions (each as the platform wrote it; empty when left out) and its
// 30-day sales.
struct PriceReading {
    std::string id;
    std::string price;
    std::string finalPrice;
    std::int64_t volume = 0;
};

// One point of an item's price history: the time of the check (seconds since the epoch) and
// what it read.
struct PricePoint {
    std::int64_t time = 0;
    std::string price;
    std::string finalPrice;
    std::int64_t volume = 0;
};

// What the watch knows of one favourite.
struct PriceWatchEntry {
    std::int64_t firstSeen = 0;      // when it was stored, or first seen by the watch
    std::int64_t lastCheck = 0;      // 0 before its first check
    bool gone = false;               // the last check did not find it promoted
    bool dropAnnounced = false;      // its present drop has been announced
    std::vector<PricePoint> points;  // oldest first
};

// The local calendar day of time as yyyymmdd (20261213): the unit of one price point.
std::int64_t LocalDay(std::int64_t time);
// time as local time in a strftime format ("%Y-%m-%d").
std::string LocalTimeText(std::int64_t time, const char *format);

// The watch's view of one database. Every method opens the file if needed, makes the two
// tables when they are missing, and raises DatabaseError ("价格记录无法保存：<SQLite's
// message>" and the like) on failure. A check is written in one transaction, so a program
// killed in the middle of it keeps every earlier check whole and none of this one.
class PriceHistory {
public:
    explicit PriceHistory(FavouritesDb &db);

    // Remembers that id was stored at time, unless the watch knows it already.
    void noteStored(const std::string &id, std::int64_t time);
    // Writes one check made at time for the asked ids: a point for each reading, replacing the
    // point of the same day, and the item marked promoted; an asked id without a reading marked
    // no longer promoted. An id the watch did not know yet is first seen at time.
    void recordCheck(std::int64_t time, const std::vector<std::string> &asked,
                     const std::vector<PriceReading> &readings);
    // Marks whether id's present drop has been announced.
    void setDropAnnounced(const std::string &id, bool announced);
    // Forgets everything about id (it was removed from the favourites).
    void forget(const std::string &id);

    // Everything the watch knows, by id.
    std::unordered_map<std::string, PriceWatchEntry> entries();
    // Every point of every item, by id and time: what the CSV export writes.
    DbRows allPoints();

private:
    FavouritesDb &tables();

    FavouritesDb &m_db;
    bool m_tablesMade = false;
};

// Writes every price point to file as CSV (UTF-8; a header, then id, time as local
// "yyyy-mm-dd hh:mm:ss", price, final price, volume), replacing the file whole, and returns
// how many points it wrote. Raises DatabaseError, or std::runtime_error naming the file when it
// cannot be written.
std::size_t ExportPriceHistory(FavouritesDb &db, const std::string &file);

}  // namespace quenbo
