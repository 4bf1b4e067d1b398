/*
 * Builds the material search's signed request and reads its answer into the same ItemPage the item
 * method's reader fills. MaterialQueryElements lays out every parameter in name order, using an
 * empty string where one is absent; MaterialQueryAddress hands that list to the common signer
 * along with "q". ReadMaterialAnswer walks the first result list's map_data elements through
 * readFields, which descends one level into the three groups and uses promotionTime and
 * readPromotions along the way. The commission is then worked out from the price and income_rate.
 * ReadAnyItemAnswer chooses between this reader and ReadItemAnswer by the root's name.
 */
#include "gateway/material_search.h"

#include "core/number_format.h"
#include "core/text_util.h"
#include "core/ucommon.h"
#include "platform/xml_document.h"

#include <algorithm>
#include <chrono>

namespace quenbo {

namespace {

// Platform and CreditDescending both give an empty name, which MaterialQueryElements turns into no
// sort element, so the platform's own order applies.
std::string_view sortName(MaterialSort sort)
{
    switch (sort) {
    case MaterialSort::PriceAscending:
        return "final_promotion_price_asc";
    case MaterialSort::PriceDescending:
        return "final_promotion_price_des";
    case MaterialSort::SalesDescending:
        return "total_sales_des";
    case MaterialSort::Platform:
    case MaterialSort::CreditDescending:
        break;
    }
    return {};
}

// The platform writes its dates in China time whatever the zone of the reader.
constexpr std::int64_t kChinaOffsetSeconds = 8 * 3600;
constexpr std::int64_t kSecondsPerDay = 86400;

// The number the count characters of text from at spell in decimal digits; nothing when one of
// them is not a digit.
std::optional<std::int64_t> digits(std::string_view text, std::size_t at, std::size_t count)
{
    // Each character must be a digit or the whole read fails; with count 2 at 0, "09" gives 9 and
    // "9x" gives nothing.
    std::int64_t value = 0;
    for (const char c : text.substr(at, count)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A promotion's start or end in seconds since the epoch, as ReadMaterialAnswer states it. A date
// alone ends at its last second, so a coupon said to end on a day is still shown on that day.
std::int64_t promotionTime(std::string_view text, bool isEnd)
{
    text = trimBlanks(text);
    // A 10-character text that is not all digits falls through to the date reading below; 13
    // digits such as 1234567890123 give 1234567890.
    if (text.size() == 13 || text.size() == 10) {
        if (const std::optional<std::int64_t> count = digits(text, 0, text.size()))
            return text.size() == 13 ? *count / 1000 : *count;
    }
    const bool withClock = text.size() == 19;
    // The size test comes first, so the indexes into text are only read when it holds 10 or 19
    // characters.
    if ((text.size() != 10 && !withClock) || text[4] != '-' || text[7] != '-' ||
        (withClock && (text[10] != ' ' || text[13] != ':' || text[16] != ':')))
        return 0;
    const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    if (!year || !month || !day)
        return 0;
    const std::chrono::year_month_day date{std::chrono::year(int(*year)),
                                           std::chrono::month(unsigned(*month)),
                                           std::chrono::day(unsigned(*day))};
    // A month of 13, or day 31 of a 30-day month, is rejected here rather than rolled into the
    // next month.
    if (!date.ok())
        return 0;
    // An end given as a date alone gets 86399 seconds, the day's last second; a start gets 0.
    std::int64_t clock = isEnd ? kSecondsPerDay - 1 : 0;
    if (withClock) {
        const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2),
                   second = digits(text, 17, 2);
        if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
            return 0;
        clock = *hour * 3600 + *minute * 60 + *second;
    }
    const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    // China midnight of day d is d × 86400 − 28800 in UTC seconds; a start on the epoch's own day
    // would give −28800 and is clamped to 0.
    return std::max<std::int64_t>(days * kSecondsPerDay + clock - kChinaOffsetSeconds, 0);
}

// Fields are matched by exact name; a later repeat overwrites an earlier one, and unknown names
// leave the default.
TPromotion readPromotion(const XmlElement &element)
{
    TPromotion promotion;
    for (const XmlElement &field : element.children()) {
        const std::string_view name = field.name();
        if (name == "promotion_title")
            promotion.Title = fieldText(field);
        else if (name == "promotion_desc")
            promotion.Desc = fieldText(field);
        else if (name == "promotion_fee")
            promotion.Fee = fieldText(field);
        else if (name == "promotion_start_time")
            promotion.Start = promotionTime(fieldText(field), false);
        else if (name == "promotion_end_time")
            promotion.End = promotionTime(fieldText(field), true);
        else if (name == "promotion_id")
            promotion.Id = fieldText(field);
    }
    return promotion;
}

// The first kMaxPromotionsPerList elements named entry of list, as promotions.
std::vector<TPromotion> readPromotions(const XmlElement &list, std::string_view entry)
{
    std::vector<TPromotion> promotions;
    for (const XmlElement &element : list.children(entry)) {
        // The cap is checked before each push, so at most kMaxPromotionsPerList entries are read
        // and the rest of the list is not walked.
        if (promotions.size() == kMaxPromotionsPerList)
            break;
        promotions.push_back(readPromotion(element));
    }
    return promotions;
}

// The fields of one map_data element: its own and those of its three groups (a group within a
// group is not read, the promotion lists aside), the later one when a name repeats.
void readFields(const XmlElement &element, bool withGroups, TTaoBaoData &record, double &incomeRate)
{
    for (const XmlElement &field : element.children()) {
        const std::string_view name = field.name();
        // Recursing with withGroups false means a group nested inside a group is skipped, so the
        // recursion is at most one level deep.
        if (name == "item_basic_info" || name == "price_promotion_info" || name == "publish_info") {
            if (withGroups)
                readFields(field, false, record, incomeRate);
        } else if (name == "item_id") {
            record.NumIid = fieldText(field);
        } else if (name == "title") {
            record.Title = StripTitleMarkup(fieldText(field));
        } else if (name == "shop_title") {
            record.Nick = fieldText(field);
        } else if (name == "zk_final_price") {
            record.Price = fieldText(field);
        } else if (name == "final_promotion_price") {
            record.FinalPrice = fieldText(field);
        } else if (name == "final_promotion_path_list") {
            record.Promotions = readPromotions(field, "final_promotion_path_map_data");
        } else if (name == "more_promotion_list") {
            record.MorePromotions = readPromotions(field, "more_promotion_map_data");
        } else if (name == "pict_url") {
            record.PicUrl = WithWebScheme(fieldText(field));
            record.HasPicture = true;
        } else if (name == "volume") {
            // The raw text is parsed here rather than the cut copy; anything unreadable counts as
            // 0 sales.
            record.Volume = parseWholeNumber(field.text()).value_or(0);
        } else if (name == "user_type") {
            // 0 a marketplace shop, 1 a Tmall shop; other kinds are not named.
            const std::optional<std::int32_t> kind = parseWholeNumber(field.text());
            // An unreadable kind is an empty optional, which equals neither 1 nor 0, so it ends as
            // Unknown.
            record.Shop = kind == 1   ? ShopKind::Tmall
                          : kind == 0 ? ShopKind::Taobao
                                      : ShopKind::Unknown;
        } else if (name == "provcity") {
            record.Location = fieldText(field);
        } else if (name == "click_url") {
            record.ClickUrl = WithWebScheme(fieldText(field));
        } else if (name == "coupon_share_url") {
            record.CouponUrl = WithWebScheme(fieldText(field));
        } else if (name == "income_rate") {
            // Kept apart from the record because the commission can only be computed once the
            // price, which may come later or from a group, has been read.
            incomeRate = parseNumber(field.text(), 0);
        }
    }
}

}  // namespace

// Absent parameters stay as empty strings, so every element keeps its place in the name order the
// signature needs; mode None fills neither cat nor q.
std::vector<std::string> MaterialQueryElements(const MaterialQueryInput &input)
{
    const ItemQueryInput &search = input.search;
    std::string category;
    std::string keyword;
    if (search.mode == SearchMode::Keyword)
        keyword = "&q=" + search.keyword;
    else if (search.mode == SearchMode::Category)
        category = "&cat=" + search.cid;
    const std::string_view sort = sortName(input.sort);
    const ItemFilters &filters = input.filters;
    // An unset filter gives an empty element, so the parameter is left out rather than sent as
    // false.
    const auto flag = [](bool on, const char *element) {
        return on ? std::string(element) + "=true" : std::string();
    };
    return {"adzone_id=" + input.adzoneId,
            "&app_key=" + search.appKey,
            std::move(category),
            "&end_price=" + std::to_string(filters.maxPrice.value_or(500000)),
            "&end_tk_rate=9500",
            "&format=xml",
            flag(filters.withCoupon, "&has_coupon"),
            flag(filters.tmallOnly, "&is_tmall"),
            "&method=" + std::string(ProgramSettings::kMaterialSearchMethod),
            flag(filters.freeShipping, "&need_free_shipment"),
            "&page_no=" + std::to_string(search.pageNo),
            "&page_size=" + std::to_string(kItemsPerPage),
            std::move(keyword),
            "&sign=",
            "&sign_method=md5",
            sort.empty() ? std::string() : "&sort=" + std::string(sort),
            "&start_price=" + std::to_string(filters.minPrice.value_or(1)),
            "&start_tk_rate=1000",
            "&timestamp=" + search.timestamp,
            "&v=2.0"};
}

std::string MaterialQueryAddress(const TCommon &common, const MaterialQueryInput &input)
{
    return common.Signer().signedAddress(MaterialQueryElements(input), {"q"});
}

std::string WithWebScheme(std::string address)
{
    if (address.starts_with("//"))
        address.insert(0, "https:");
    return address;
}

ItemPage ReadMaterialAnswer(const XmlElement &root)
{
    ItemPage page;
    page.totalResults = ReadTotalResults(root);
    // Only the first result_list is read; the batch is created once, so a list with no map_data
    // still yields one empty batch.
    const std::vector<XmlElement> lists = root.children("result_list");
    if (lists.empty())
        return page;
    std::vector<TDownPic> &batch = page.batches.emplace_back();
    for (const XmlElement &element : lists.front().children("map_data")) {
        // The count is taken across the page's records, so no more than kMaxAnswerItems ever enter
        // it.
        if (page.records.size() == kMaxAnswerItems)
            break;
        TTaoBaoData record;
        double incomeRate = 0;
        readFields(element, true, record, incomeRate);
        // For example, a price of "20.00" at income_rate 15 gives 20 × 15 / 100 = 3; an unreadable
        // price makes the commission 0.
        record.Commission = parseNumber(record.Price, 0) * incomeRate / 100;
        record.CashBack = CashBack(record.Commission);
        AddItem(page, batch, std::move(record), kSquarePictureSuffix);
    }
    return page;
}

ItemPage ReadAnyItemAnswer(const XmlElement &root)
{
    // Any other root, including an unexpected one, goes to the item method's reader.
    if (root.name() == kMaterialAnswerRoot)
        return ReadMaterialAnswer(root);
    return ReadItemAnswer(root);
}

}  // namespace quenbo
