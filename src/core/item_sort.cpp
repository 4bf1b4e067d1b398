#include "core/item_sort.h"

#include "core/number_format.h"
#include "core/price_promotion.h"

#include <cmath>
#include <limits>

namespace quenbo {

namespace {

// v rounded to the nearest whole number, halves away from zero; 0 outside the 32-bit range.
std::int64_t whole(double v)
{
    const double rounded = std::round(v);
    if (!std::isfinite(rounded) || rounded < double(std::numeric_limits<std::int32_t>::min()) ||
        rounded > double(std::numeric_limits<std::int32_t>::max()))
        return 0;
    return std::int64_t(rounded);
}

int sign(std::int64_t difference)
{
    return (difference > 0) - (difference < 0);
}

}  // namespace

int CompareItems(const TTaoBaoData &a, const TTaoBaoData &b, ItemSortKey key)
{
    switch (key) {
    case ItemSortKey::Credit:
        return sign(std::int64_t(a.CreditScore) - b.CreditScore);
    case ItemSortKey::Price:
        // The price the row shows; one that is not a number counts as 0, as missing numbers do
        // everywhere else.
        return sign(whole(parseNumber(MainPrice(a), 0)) - whole(parseNumber(MainPrice(b), 0)));
    case ItemSortKey::Sales:
        return sign(std::int64_t(a.Volume) - b.Volume);
    case ItemSortKey::CashBack:
        return sign(whole(a.CashBack) - whole(b.CashBack));
    default:
        return 0;
    }
}

}  // namespace quenbo
