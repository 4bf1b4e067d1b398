#pragma once

#include "core/price_history.h"
#include "core/uTypeData.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The rules of the favourites' price watch, apart from the window that runs it: which
// favourites a check asks about, what the favourites view says about each, and which drops are
// announced. No widgets, no network.

namespace quenbo {

// How long a favourite's price stays fresh: a check asks again only after this many seconds.
inline constexpr std::int64_t kPriceCheckInterval = 6 * 3600;

// The calls of a check at now for the favourites' ids (in list order): the ids of today's form
// whose last check is older than kPriceCheckInterval or that were never checked, or every one
// of today's form when all, in calls of at most 20.
std::vector<std::vector<std::string>>
DuePriceChecks(const std::vector<std::string> &favourites,
               const std::unordered_map<std::string, PriceWatchEntry> &entries, std::int64_t now,
               bool all);

// What the favourites view says about one favourite's price.
struct PriceWatchView {
    enum class Trend : std::uint8_t { Unknown, Down, Up, Same, Gone, OldId };
    Trend trend = Trend::Unknown;
    std::string today;  // today's price as shown ("88.00"); empty before a check found it
    std::string words;  // "降 20.00 元（-20%）", "已不再推广", "旧编号，无法查价"; or empty
    std::vector<double> line;  // the prices of its history, oldest first
    std::string details;       // the day it was stored, the lowest and highest price seen
};

// The view of record (its stored price in Price) given what the watch knows of it (null:
// nothing yet).
PriceWatchView DescribePriceWatch(const TTaoBaoData &record, const PriceWatchEntry *entry);

// A drop to announce: the item and its two prices.
struct PriceDropNews {
    std::string id;
    std::string title;
    std::string storedPrice;
    std::string todayPrice;
};

// What the watch decides after a check: the drops to announce (an item whose latest price is
// below its stored one by at least dropPercent, not announced yet) and the items whose
// announced drop is over (the price is back above that line), to be announced again when it
// falls anew.
struct DropDecisions {
    std::vector<PriceDropNews> announce;
    std::vector<std::string> rearm;
};
DropDecisions DecideDropNews(const std::vector<TTaoBaoData> &favourites,
                             const std::unordered_map<std::string, PriceWatchEntry> &entries,
                             int dropPercent);

// The announcement's title and text: "收藏的商品降价了" and "<title>：<stored> 元 → <today>
// 元，降 20.00 元（-20%）".
std::string DropNewsTitle();
std::string DropNewsText(const PriceDropNews &news);

}  // namespace quenbo
