/*
 * Checks how a stored price is compared with today's price. PriceDrop gives the fall as a share of
 * the stored price, negative for a rise. PriceChangeText gives a message with the amount and
 * percentage, for example 100 to 80 is a drop of 0.2. Both give nothing when the stored price is
 * not a positive number or today's price is missing.
 */
#include "core/price_change.h"

#include <gtest/gtest.h>

namespace quenbo {
namespace {

TEST(PriceChange, SaysTheDropOrRiseAndItsShare)
{
    const struct {
        const char *stored, *today, *text;
        std::optional<double> drop;
    } cases[] = {
        {"100.00", "80.00", "降 20.00 元（-20%）", 0.2},
        {"100", "105.5", "涨 5.50 元（+6%）", -0.055},
        {"88.00", "88", "价格未变", 0.0},
        {"200.00", "199.50", "降 0.50 元（-0.2%）", 0.0025},
        {"0.00", "5.00", "", std::nullopt},
        {"面议", "5.00", "", std::nullopt},
        {"10.00", "", "", std::nullopt},
        {"-3", "1", "", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " → " + c.today);
        EXPECT_EQ(PriceChangeText(c.stored, c.today), c.text);
        const std::optional<double> drop = PriceDrop(c.stored, c.today);
        ASSERT_EQ(drop.has_value(), c.drop.has_value());
        if (drop) {
            EXPECT_NEAR(*drop, *c.drop, 1e-9);
        }
    }
    // PriceText writes a numeric price with two decimals and passes any other text through.
    EXPECT_EQ(PriceText("9.9"), "9.90");
    EXPECT_EQ(PriceText("面议"), "面议");
}

}  // namespace
}  // namespace quenbo
