/*
 * Tests the price watch of favourites: which ids are due for a price check, how a stored price
 * history is described against a favourite's stored price, and which drops are announced or
 * rearmed. entry builds a history with one price point per day, the last one a day before the
 * fixed kNow. item builds a favourite record with a fixed title and a given id and stored price.
 */
#include "session/price_watch.h"

#include <gtest/gtest.h>

namespace quenbo {
namespace {

constexpr std::int64_t kNow = 1'800'000'000;

PriceWatchEntry entry(std::vector<std::string> prices, bool gone = false, bool announced = false,
                      std::int64_t lastCheck = kNow)
{
    PriceWatchEntry e;
    e.firstSeen = kNow - 30 * 86400;
    e.lastCheck = lastCheck;
    e.gone = gone;
    e.dropAnnounced = announced;
    for (std::size_t i = 0; i < prices.size(); ++i)
        e.points.push_back({kNow - std::int64_t(prices.size() - i) * 86400, prices[i], "", 0});
    return e;
}

TTaoBaoData item(std::string id, std::string price)
{
    TTaoBaoData r;
    r.NumIid = std::move(id);
    r.Title = "连衣裙";
    r.Price = std::move(price);
    return r;
}

TEST(PriceWatch, AsksForTodaysIdsWhoseLastCheckIsStale)
{
    // Fresh-1 was checked 60 s less than the interval ago; Stale-1 exactly one interval ago, so
    // the boundary counts as due.
    const std::unordered_map<std::string, PriceWatchEntry> known = {
        {"Fresh-1", entry({"1"}, false, false, kNow - kPriceCheckInterval + 60)},
        {"Stale-1", entry({"1"}, false, false, kNow - kPriceCheckInterval)},
    };
    const std::vector<std::string> favourites = {"Fresh-1", "Stale-1", "New-1", "12345"};
    // Without forcing, the stale id and the never-checked New-1 are due. Forcing adds Fresh-1. The
    // all-digit "12345" is asked for in neither case.
    EXPECT_EQ(DuePriceChecks(favourites, known, kNow, false),
              (std::vector<std::vector<std::string>>{{"Stale-1", "New-1"}}));
    EXPECT_EQ(DuePriceChecks(favourites, known, kNow, true),
              (std::vector<std::vector<std::string>>{{"Fresh-1", "Stale-1", "New-1"}}));
}

TEST(PriceWatch, SaysTodaysPriceAndTheChangeSinceStored)
{
    using Trend = PriceWatchView::Trend;
    const PriceWatchEntry down = entry({"100.00", "95.00", "80.00"});
    const PriceWatchEntry up = entry({"100.00", "110.00"});
    const PriceWatchEntry same = entry({"100"});
    const PriceWatchEntry gone = entry({"100.00"}, true);
    const PriceWatchEntry none = entry({});
    const struct {
        const char *name;
        TTaoBaoData record;
        const PriceWatchEntry *entry;
        Trend trend;
        std::string today, words;
    } cases[] = {
        {"drop", item("Ab-1", "100.00"), &down, Trend::Down, "80.00", "降 20.00 元（-20%）"},
        {"rise", item("Ab-1", "100.00"), &up, Trend::Up, "110.00", "涨 10.00 元（+10%）"},
        {"equal", item("Ab-1", "100.00"), &same, Trend::Same, "100.00", "价格未变"},
        {"stored price no number", item("Ab-1", "面议"), &down, Trend::Unknown, "80.00", ""},
        {"gone", item("Ab-1", "100.00"), &gone, Trend::Gone, "", "已不再推广"},
        {"old id", item("5551234", "100.00"), &down, Trend::OldId, "", "旧编号，无法查价"},
        {"not checked yet", item("Ab-1", "100.00"), nullptr, Trend::Unknown, "", ""},
        {"checked, no price", item("Ab-1", "100.00"), &none, Trend::Unknown, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PriceWatchView view = DescribePriceWatch(c.record, c.entry);
        EXPECT_EQ(view.trend, c.trend);
        EXPECT_EQ(view.today, c.today);
        EXPECT_EQ(view.words, c.words);
    }
    const PriceWatchView view = DescribePriceWatch(item("Ab-1", "100.00"), &down);
    EXPECT_EQ(view.line, (std::vector<double>{100, 95, 80}));
    EXPECT_NE(view.details.find("最低 80.00 元，最高 100.00 元"), std::string::npos)
        << view.details;
    EXPECT_TRUE(view.details.starts_with("收藏于 20")) << view.details;
}

TEST(PriceWatch, AnnouncesADropOnceAndNeverARise)
{
    const std::vector<TTaoBaoData> favourites = {
        item("Drop-1", "100.00"), item("Edge-1", "100.00"), item("Small-1", "100.00"),
        item("Rise-1", "100.00"), item("Said-1", "100.00"), item("Back-1", "100.00"),
        item("Gone-1", "100.00")};
    const std::unordered_map<std::string, PriceWatchEntry> entries = {
        {"Drop-1", entry({"70.00"})},
        {"Edge-1", entry({"90.00"})},
        {"Small-1", entry({"95.00"})},
        {"Rise-1", entry({"150.00"})},
        {"Said-1", entry({"50.00"}, false, true)},
        {"Back-1", entry({"99.00"}, false, true)},
        {"Gone-1", entry({"10.00"}, true)}};
    // With a threshold of 10: Drop-1 (-30%) and Edge-1 (-10%, the boundary included) are
    // announced, in the favourites' order. Small-1 (-5%) and the rise are not. Said-1 is already
    // announced and stays so. Back-1 was announced, is now only 1% down and is rearmed. Gone-1 is
    // skipped.
    const DropDecisions decisions = DecideDropNews(favourites, entries, 10);
    ASSERT_EQ(decisions.announce.size(), 2u);
    EXPECT_EQ(decisions.announce[0].id, "Drop-1");
    EXPECT_EQ(decisions.announce[1].id, "Edge-1");
    EXPECT_EQ(decisions.rearm, std::vector<std::string>{"Back-1"});
    EXPECT_EQ(DropNewsText(decisions.announce[0]),
              "连衣裙：100.00 元 → 70.00 元，降 30.00 元（-30%）");
}

}  // namespace
}  // namespace quenbo
