/*
 * Compares a stored price text with today's. amount reads each text as a number of 0 or more, and
 * PriceDrop turns the pair into a share of the stored price. MoveOf and PriceChangeText build on
 * PriceDrop, and fixed writes their amounts.
 */
#include "core/price_change.h"

#include "core/number_format.h"

#include <cmath>
#include <cstdio>

namespace quenbo {

namespace {

std::optional<double> amount(std::string_view text)
{
    // Using -1 as the default makes a text that is not a number fail the same test as a negative
    // price.
    const double value = parseNumber(text, -1);
    return value >= 0 && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

std::optional<double> PriceDrop(std::string_view stored, std::string_view today)
{
    const std::optional<double> before = amount(stored);
    const std::optional<double> now = amount(today);
    if (!before || !now || *before == 0)
        return std::nullopt;
    return (*before - *now) / *before;
}

PriceMove MoveOf(std::string_view stored, std::string_view today)
{
    if (!PriceDrop(stored, today))
        return PriceMove::Unknown;
    // Prices are in fen: a change below half a fen is none.
    const double difference = *amount(stored) - *amount(today);
    return std::fabs(difference) < 0.005 ? PriceMove::Same
           : difference > 0              ? PriceMove::Down
                                         : PriceMove::Up;
}

std::string PriceChangeText(std::string_view stored, std::string_view today)
{
    const PriceMove move = MoveOf(stored, today);
    if (move == PriceMove::Unknown)
        return {};
    if (move == PriceMove::Same)
        return "价格未变";
    // These dereferences hold because MoveOf returns something other than Unknown only when
    // PriceDrop, and so both amounts, have a value.
    const double difference = *amount(stored) - *amount(today);
    const double percent = std::fabs(*PriceDrop(stored, today)) * 100;
    // A drop from 100 to 80 gives 20, shown as "20"; a drop from 200 to 199 gives 0.5, which is
    // below 1, shown as "0.5".
    const std::string share = percent < 1 ? fixed(percent, 1) : fixed(std::round(percent), 0);
    return difference > 0 ? "降 " + fixed(difference, 2) + " 元（-" + share + "%）"
                          : "涨 " + fixed(-difference, 2) + " 元（+" + share + "%）";
}

std::string PriceText(std::string_view price)
{
    const std::optional<double> value = amount(price);
    return value ? fixed(*value, 2) : std::string(price);
}

}  // namespace quenbo
