/*
 * Checks that CashBack halves a commission and rounds it to cents as each table row lists,
 * including half-cent rows such as 0.25 giving 0.12 and 0.05 giving 0.03. Also checks that a
 * default item starts with no id, zeroed counts, no picture and an unknown shop.
 */
#include "core/uTypeData.h"

#include <gtest/gtest.h>

namespace quenbo {
namespace {

TEST(CashBack, HalvesAndRoundsByTheBinaryValue)
{
    const struct {
        double commission;
        double expected;
    } cases[] = {
        {0.25, 0.12}, {0.35, 0.17}, {0.05, 0.03},  {0.15, 0.07}, {7.77, 3.88}, {3.00, 1.5},
        {0.0, 0.0},   {1.0, 0.5},   {12.34, 6.17}, {0.01, 0.0},  {0.03, 0.01}, {100.0, 50.0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CashBack(c.commission), c.expected) << "commission " << c.commission;
}

TEST(TTaoBaoData, StartsEmpty)
{
    TTaoBaoData item;
    EXPECT_TRUE(item.NumIid.empty());
    EXPECT_EQ(item.Commission, 0);
    EXPECT_EQ(item.SalesCount, 0);
    EXPECT_EQ(item.Shop, ShopKind::Unknown);
    EXPECT_FALSE(item.HasPicture);
}

}  // namespace
}  // namespace quenbo
