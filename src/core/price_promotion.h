#pragma once

#include "core/uTypeData.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// What a row says of an item's price under today's item search: the price the shopper will pay,
// the coupon that takes it there and how the price breaks down. Qt-free; the item list's model,
// delegate and sort read it.

namespace quenbo {

// The title of a coupon among an item's promotions.
inline constexpr std::string_view kCouponTitle = "商品券";

// The price a row shows as its main price: the final price (as written) when both read as
// numbers of 0 or more and the final price is lower by at least a fen, else the price.
std::string MainPrice(const TTaoBaoData &record);
// Whether the final price lowers the price (the row then says "券后").
bool PriceLowered(const TTaoBaoData &record);

// The item's coupon that still holds at now (seconds since the epoch): the first promotion on
// the way to the final price titled kCouponTitle whose end is not past (an end of 0 counts as
// open); none otherwise.
std::optional<TPromotion> ActiveCoupon(const TTaoBaoData &record, std::int64_t now);
// Whether the item has a coupon that holds now and an address that takes it (领券购买).
inline bool HasCoupon(const TTaoBaoData &record)
{
    return !record.CouponUrl.empty() && ActiveCoupon(record, std::time(nullptr)).has_value();
}
// The coupon chip: "券 30" for a fee of 30 (a fee's cents shown only when it has them:
// "券 2.50"); "券" without a fee above 0.
std::string CouponChipText(const TPromotion &coupon);
// The chip's tooltip: the coupon's description and, when it has an end, its last day in local
// time, "满129减30，12月31日到期"; the description alone otherwise.
std::string CouponTooltip(const TPromotion &coupon);
// The price's tooltip: "淘宝价 129.00 − 商品券 30.00 − 跨店满减 10.00 = 券后 89.00", each
// promotion with a fee above 0 on the way to the final price, amounts with two decimals ("."
// whatever the locale); empty when the price is not lowered. The fees need not add up to the
// difference: the platform's final price is shown as it is.
std::string PriceBreakdown(const TTaoBaoData &record);

}  // namespace quenbo
