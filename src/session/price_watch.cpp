/*
 * Works out the favourites' price watch from stored entries. DuePriceChecks picks the ids whose
 * last check is stale, or all of them, and splits them into calls with ItemInfoBatches.
 * DescribePriceWatch turns one record and its entry into the view's trend, words, price line and
 * details. DecideDropNews compares each favourite's stored price with its entry's latest point to
 * choose drops to announce and announcements to rearm. Both of the last two read the current price
 * through latest(), so an entry marked gone never yields one.
 */
#include "session/price_watch.h"

#include "core/number_format.h"
#include "core/price_change.h"
#include "gateway/item_info.h"

#include <algorithm>

namespace quenbo {

namespace {

// The latest point's price when the last check found the item promoted.
const PricePoint *latest(const PriceWatchEntry &entry)
{
    // Null both for a gone entry and for one with no points, so callers need a single check.
    return entry.gone || entry.points.empty() ? nullptr : &entry.points.back();
}

}  // namespace

std::vector<std::vector<std::string>>
DuePriceChecks(const std::vector<std::string> &favourites,
               const std::unordered_map<std::string, PriceWatchEntry> &entries, std::int64_t now,
               bool all)
{
    std::vector<std::string> due;
    for (const std::string &id : favourites) {
        const auto entry = entries.find(id);
        // A lastCheck of zero or less counts as never checked; with 21600 s, a check at 1000 is
        // fresh at now 22599 and due at 22600.
        const bool fresh = entry != entries.end() && entry->second.lastCheck > 0 &&
                           now - entry->second.lastCheck < kPriceCheckInterval;
        if (all || !fresh)
            due.push_back(id);
    }
    return ItemInfoBatches(due);
}

PriceWatchView DescribePriceWatch(const TTaoBaoData &record, const PriceWatchEntry *entry)
{
    using Trend = PriceWatchView::Trend;
    PriceWatchView view;
    // Decided before the entry is looked at, so an old id gets OldId even when the watch has
    // history for it.
    if (!IsTodaysItemId(record.NumIid)) {
        view.trend = Trend::OldId;
        view.words = "旧编号，无法查价";
        return view;
    }
    if (!entry)
        return view;
    double lowest = 0;
    double highest = 0;
    for (const PricePoint &point : entry->points) {
        // Prices below zero, which includes the -1 passed here, are left out of the line and of
        // lowest and highest.
        const double price = parseNumber(point.price, -1);
        if (price < 0)
            continue;
        // The first kept price seeds both bounds; prices 90, 80, 95 give lowest 80 and highest 95.
        lowest = view.line.empty() ? price : std::min(lowest, price);
        highest = view.line.empty() ? price : std::max(highest, price);
        view.line.push_back(price);
    }
    view.details = "收藏于 " + LocalTimeText(entry->firstSeen, "%Y-%m-%d");
    if (!view.line.empty())
        view.details += "；最低 " + PriceText(formatGeneral(lowest)) + " 元，最高 " +
                        PriceText(formatGeneral(highest)) + " 元";
    // Returning after details keeps a gone item's history line and range but gives it no today's
    // price or words.
    if (entry->gone) {
        view.trend = Trend::Gone;
        view.words = "已不再推广";
        return view;
    }
    const PricePoint *point = latest(*entry);
    // A latest point with an empty price leaves the trend Unknown and words empty.
    if (!point || point->price.empty())
        return view;
    view.today = PriceText(point->price);
    if (!point->finalPrice.empty())
        view.details += "；券后约 " + PriceText(point->finalPrice) + " 元";
    view.words = PriceChangeText(record.Price, point->price);
    switch (MoveOf(record.Price, point->price)) {
    case PriceMove::Unknown:
        break;
    case PriceMove::Down:
        view.trend = Trend::Down;
        break;
    case PriceMove::Up:
        view.trend = Trend::Up;
        break;
    case PriceMove::Same:
        view.trend = Trend::Same;
        break;
    }
    return view;
}

DropDecisions DecideDropNews(const std::vector<TTaoBaoData> &favourites,
                             const std::unordered_map<std::string, PriceWatchEntry> &entries,
                             int dropPercent)
{
    DropDecisions decisions;
    for (const TTaoBaoData &record : favourites) {
        const auto entry = entries.find(record.NumIid);
        if (entry == entries.end())
            continue;
        // Gone entries and entries without points are neither announced nor rearmed.
        const PricePoint *point = latest(entry->second);
        if (!point)
            continue;
        const std::optional<double> drop = PriceDrop(record.Price, point->price);
        if (!drop)
            continue;
        // A little below the line, so a price of exactly the threshold counts as reaching it.
        const bool deep = *drop * 100 >= dropPercent - 1e-9;
        // With dropPercent 20, a drop of 0.2 is deep and is announced once; a later drop of 0.15
        // on an announced item rearms it. Deep and announced, or shallow and unannounced, gives
        // nothing.
        if (deep && !entry->second.dropAnnounced)
            decisions.announce.push_back(
                {record.NumIid, record.Title, PriceText(record.Price), PriceText(point->price)});
        else if (!deep && entry->second.dropAnnounced)
            decisions.rearm.push_back(record.NumIid);
    }
    return decisions;
}

std::string DropNewsTitle()
{
    return "收藏的商品降价了";
}

std::string DropNewsText(const PriceDropNews &news)
{
    return news.title + "：" + news.storedPrice + " 元 → " + news.todayPrice + " 元，" +
           PriceChangeText(news.storedPrice, news.todayPrice);
}

}  // namespace quenbo
