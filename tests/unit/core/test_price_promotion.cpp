// What a row says of an item's price: the main price, the coupon that holds, its chip and
// tooltip, and the price's breakdown.
#include "core/price_promotion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace quenbo {
namespace {

// 2026-12-31 00:00 and 23:59:59, 2026-11-01 00:00 in China time.
constexpr std::int64_t kLastDayStart = 1798646400;
// One second short of a full day after kLastDayStart: 1798646400 + 86399 = 1798732799.
// kNovemberFirst lies 5184000 seconds, sixty days, before kLastDayStart.
constexpr std::int64_t kLastDayEnd = 1798732799;
constexpr std::int64_t kNovemberFirst = 1793462400;

// Fills only the fields these tests read. The default End of 0 is the open end that ActiveCoupon
// treats as still holding, as the "open end" row shows.
TPromotion Promotion(const std::string &title, const std::string &fee, std::int64_t end = 0,
                     const std::string &id = "")
{
    TPromotion promotion;
    promotion.Title = title;
    promotion.Fee = fee;
    promotion.End = end;
    promotion.Id = id;
    return promotion;
}

// Prices stay text because the functions under test parse them. Promotions are moved in and keep
// their order, which ActiveCoupon's first-match rule depends on.
TTaoBaoData Item(const std::string &price, const std::string &finalPrice,
                 std::vector<TPromotion> promotions = {})
{
    TTaoBaoData item;
    item.Price = price;
    item.FinalPrice = finalPrice;
    item.Promotions = std::move(promotions);
    return item;
}

// Sets the process's time zone for the life of the object, then puts the former one back.
class TimeZone {
public:
    // Keeps the current TZ before setenv overwrites it. tzset then makes the C library's
    // local-time conversions pick up the new zone at once rather than a cached one.
    explicit TimeZone(const char *zone)
    {
        if (const char *former = std::getenv("TZ"))
            m_former = former;
        setenv("TZ", zone, 1);
        tzset();
    }
    // When TZ was unset at construction it is unset again rather than set to some value, so the
    // process returns to its default zone.
    ~TimeZone()
    {
        if (m_former)
            setenv("TZ", m_former->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Copying is barred so that only one object restores the saved zone; two copies would each
    // reset TZ when destroyed.
    TimeZone(const TimeZone &) = delete;
    TimeZone &operator=(const TimeZone &) = delete;

private:
    // Empty when TZ was not set at construction.
    std::optional<std::string> m_former;
};

// MainPrice returns the final price text only when PriceLowered is true, and otherwise the price
// text exactly as given, unformatted ("80", "面议"). An equal value written differently, a drop of
// under one fen, and a negative or unparsable final price all count as not lowered.
TEST(MainPrice, IsTheFinalPriceOnlyWhenItReadsAsALowerNumber)
{
    const struct {
        const char *name;
        std::string price, finalPrice, main;
        bool lowered;
    } cases[] = {
        {"final below", "129.00", "89.00", "89.00", true},
        {"final equal", "89.00", "89.0", "89.00", false},
        {"final lower by less than a fen", "89.004", "89.00", "89.004", false},
        {"final above", "80", "89.00", "80", false},
        {"final missing", "129.00", "", "129.00", false},
        {"final not a number", "129.00", "面议", "129.00", false},
        {"final below 0", "129.00", "-1", "129.00", false},
        {"price not a number", "面议", "89.00", "面议", false},
    };
    for (const auto &c : cases) {
        // Every row runs inside this one test, so the row name is attached to any failure to tell
        // the rows apart.
        SCOPED_TRACE(c.name);
        const TTaoBaoData item = Item(c.price, c.finalPrice);
        EXPECT_EQ(MainPrice(item), c.main);
        EXPECT_EQ(PriceLowered(item), c.lowered);
    }
}

// now is passed in rather than read from a clock, so the boundary rows are exact: an end equal to
// now still holds, one second earlier does not, and 0 always holds. Only promotions titled 商品券
// count, so a holding 跨店满减 placed before them is passed over, and the first holding coupon wins.
TEST(ActiveCoupon, IsTheFirstCouponWhoseEndIsNotPast)
{
    const std::int64_t now = kLastDayStart;
    const struct {
        const char *name;
        std::vector<TPromotion> promotions;
        std::string id;  // of the coupon found; empty for none
    } cases[] = {
        {"past end", {Promotion("商品券", "30", now - 1, "a")}, ""},
        {"ends now", {Promotion("商品券", "30", now, "a")}, "a"},
        {"open end", {Promotion("商品券", "30", 0, "a")}, "a"},
        {"no coupon", {Promotion("跨店满减", "10", 0, "a")}, ""},
        {"the first of two",
         {Promotion("跨店满减", "10", 0, "x"), Promotion("商品券", "30", now + 1, "a"),
          Promotion("商品券", "20", 0, "b")},
         "a"},
        {"a past coupon before a holding one",
         {Promotion("商品券", "30", now - 1, "a"), Promotion("商品券", "20", 0, "b")},
         "b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TPromotion> coupon = ActiveCoupon(Item("129", "89", c.promotions), now);
        EXPECT_EQ(coupon ? coupon->Id : "", c.id);
    }
}

// HasCoupon takes no time argument, so the past row uses an End of 1, long before any real
// present. An empty CouponUrl alone also makes the answer false.
TEST(HasCoupon, NeedsACouponThatHoldsAndItsAddress)
{
    const struct {
        const char *name;
        std::vector<TPromotion> promotions;
        std::string url;
        bool has;
    } cases[] = {
        {"both", {Promotion("商品券", "30")}, "https://uland.example/c", true},
        {"no address", {Promotion("商品券", "30")}, "", false},
        {"a past coupon", {Promotion("商品券", "30", 1)}, "https://uland.example/c", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TTaoBaoData item = Item("129", "99", c.promotions);
        item.CouponUrl = c.url;
        EXPECT_EQ(HasCoupon(item), c.has);
    }
}

// The fee is read as a number and shown to cents, with ".00" dropped: "0.999" rounds to 1.00 and
// shows as "券 1", and "2.5" gains its second decimal. An empty, unparsable or zero fee leaves only
// the prefix.
TEST(CouponChipText, ShowsTheFeesCentsOnlyWhenItHasThem)
{
    const std::pair<const char *, const char *> cases[] = {
        {"30", "券 30"},   {"30.00", "券 30"}, {"2.50", "券 2.50"}, {"2.5", "券 2.50"},
        {"0.999", "券 1"}, {"", "券"},         {"三十", "券"},      {"0", "券"},
    };
    for (const auto &[fee, chip] : cases)
        EXPECT_EQ(CouponChipText(Promotion("商品券", fee)), chip) << fee;
}

// One instant can fall on different days in different zones, so each row sets TZ. kLastDayStart is
// midnight in China time, which is the previous day in UTC, eight hours behind. An End of 0 drops
// the expiry part, and an empty Desc drops the description along with its full-width comma.
TEST(CouponTooltip, NamesTheLastDayInLocalTime)
{
    const struct {
        const char *zone;
        std::string desc;
        std::int64_t end;
        std::string tooltip;
    } cases[] = {
        {"Asia/Shanghai", "满129减30", kLastDayEnd, "满129减30，12月31日到期"},
        {"Asia/Shanghai", "满129减30", kNovemberFirst, "满129减30，11月1日到期"},
        {"UTC", "满129减30", kLastDayStart, "满129减30，12月30日到期"},
        {"Asia/Shanghai", "满129减30", 0, "满129减30"},
        {"Asia/Shanghai", "", kLastDayEnd, "12月31日到期"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tooltip);
        // Built inside the loop so each row's zone is restored before the next row sets its own.
        const TimeZone zone(c.zone);
        TPromotion coupon = Promotion("商品券", "30", c.end);
        coupon.Desc = c.desc;
        EXPECT_EQ(CouponTooltip(coupon), c.tooltip);
    }
}

// Amounts are reformatted to two decimals ("129" becomes "129.00", "10.0" becomes "10.00") and
// promotions appear in list order. Those with an empty fee are left out. An item whose price is
// not lowered, including one with no final price, gives an empty breakdown.
TEST(PriceBreakdown, ListsEachFeeOnTheWayToTheFinalPrice)
{
    const struct {
        const char *name;
        TTaoBaoData item;
        std::string breakdown;
    } cases[] = {
        {"a coupon and a discount",
         Item("129", "89", {Promotion("商品券", "30"), Promotion("跨店满减", "10.0")}),
         "淘宝价 129.00 − 商品券 30.00 − 跨店满减 10.00 = 券后 89.00"},
        {"a promotion without fee left out",
         Item("129.00", "99.00", {Promotion("单品直降", ""), Promotion("商品券", "30")}),
         "淘宝价 129.00 − 商品券 30.00 = 券后 99.00"},
        {"no promotions", Item("129", "89"), "淘宝价 129.00 = 券后 89.00"},
        {"not lowered", Item("89", "89", {Promotion("商品券", "30")}), ""},
        {"no final price", Item("129", "", {Promotion("商品券", "30")}), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PriceBreakdown(c.item), c.breakdown);
    }
}

}  // namespace
}  // namespace quenbo
