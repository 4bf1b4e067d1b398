#include "core/price_promotion.h"

#include "core/number_format.h"
#include "core/price_history.h"

#include <charconv>
#include <cmath>

namespace quenbo {

namespace {

// A price or a fee as a number of 0 or more; nothing when the text is no such number.
std::optional<double> amount(std::string_view text)
{
    const double value = parseNumber(text, -1);
    return value >= 0 ? std::optional<double>(value) : std::nullopt;
}

// A fee worth showing: a number above 0.
std::optional<double> fee(const TPromotion &promotion)
{
    const std::optional<double> value = amount(promotion.Fee);
    return value && *value > 0 ? value : std::nullopt;
}

// Two decimals, "." whatever the process locale.
std::string yuan(double value)
{
    // The largest double has 309 digits before the point.
    char text[320];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

// The final price when it lowers the price by at least a fen.
std::optional<double> loweredPrice(const TTaoBaoData &record)
{
    const std::optional<double> price = amount(record.Price);
    const std::optional<double> finalPrice = amount(record.FinalPrice);
    if (!price || !finalPrice || std::round(*finalPrice * 100) >= std::round(*price * 100))
        return std::nullopt;
    return finalPrice;
}

}  // namespace

std::string MainPrice(const TTaoBaoData &record)
{
    return loweredPrice(record) ? record.FinalPrice : record.Price;
}

bool PriceLowered(const TTaoBaoData &record)
{
    return loweredPrice(record).has_value();
}

std::optional<TPromotion> ActiveCoupon(const TTaoBaoData &record, std::int64_t now)
{
    for (const TPromotion &promotion : record.Promotions)
        if (promotion.Title == kCouponTitle && (promotion.End == 0 || promotion.End >= now))
            return promotion;
    return std::nullopt;
}

std::string CouponChipText(const TPromotion &coupon)
{
    const std::optional<double> value = fee(coupon);
    if (!value)
        return "券";
    std::string text = yuan(*value);
    if (text.ends_with(".00"))
        text.resize(text.size() - 3);
    return "券 " + text;
}

std::string CouponTooltip(const TPromotion &coupon)
{
    if (coupon.End == 0)
        return coupon.Desc;
    const std::int64_t day = LocalDay(coupon.End);
    const std::string lastDay =
        std::to_string(day / 100 % 100) + "月" + std::to_string(day % 100) + "日到期";
    return coupon.Desc.empty() ? lastDay : coupon.Desc + "，" + lastDay;
}

std::string PriceBreakdown(const TTaoBaoData &record)
{
    const std::optional<double> finalPrice = loweredPrice(record);
    if (!finalPrice)
        return {};
    std::string text = "淘宝价 " + yuan(*amount(record.Price));
    for (const TPromotion &promotion : record.Promotions)
        if (const std::optional<double> value = fee(promotion))
            text += " − " + promotion.Title + " " + yuan(*value);
    return text + " = 券后 " + yuan(*finalPrice);
}

}  // namespace quenbo
