/*
 * Turns one request's decoded parameters into the platform's XML answer. Gateway::answer first
 * runs checkCommon, which refuses on the first failing rule in a fixed order. It then dispatches
 * by method to one handler, which reads and bounds its own arguments into an ItemFilter or an id
 * list before searching the catalogue. Every refusal below is a thrown Refusal carrying the error
 * code and texts. answer is the only place that catches it and turns it into an error answer, so
 * the handlers never return errors themselves. The item-information and material methods take the
 * day and clock through AnswerDay, so prices and promotions follow the day counter.
 */
#include "sandbox/gateway.h"

#include "sandbox/signature.h"
#include "sandbox/xml_answers.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

namespace quenbo::sandbox {

namespace {

// Ten minutes, in seconds: a timestamp more than 600 seconds before or after now is refused unless
// lenientTime is set.
constexpr std::time_t kTimestampWindow = 10 * 60;
// page_no is bounded to 1..99 by both searches. page_size defaults to its cap of 40 in the old
// item method, and to 20 out of 100 in the material search.
constexpr int kMaxPageNo = 99;
constexpr int kMaxPageSize = 40;
constexpr int kMaxMaterialPageSize = 100;
constexpr int kDefaultMaterialPageSize = 20;
// Commission rates are in hundredths of a percent.
constexpr std::uint64_t kRateCap = 10000;

// Wraps a GatewayError so the helpers below can abandon a request from any depth. answer is the
// only catcher, so these helpers must only be called beneath it.
struct Refusal {
    GatewayError error;
};

// A refusal with only a code and a message, leaving the error's last two fields empty.
[[noreturn]] void refuse(int code, std::string msg)
{
    throw Refusal{{code, std::move(msg), {}, {}}};
}

[[noreturn]] void missingArgument(const std::string &name)
{
    throw Refusal{{40, "Missing Required Arguments:" + name, "isv.missing-parameter:" + name,
                   "缺少必选参数:" + name}};
}

// The platform's answer to an adzone_id that is missing or not the application's.
[[noreturn]] void wrongAdzone()
{
    throw Refusal{
        {15, "Remote service error", "2", "pid不正确，请检查是否输入了正确的adzoneId和siteId"}};
}

[[noreturn]] void invalidArgument(const std::string &name, const std::string &why)
{
    throw Refusal{{41, "Invalid Arguments:" + name, "isv.invalid-parameter:" + name,
                   "参数" + name + "无效: " + why}};
}

// The value of a parameter, or null when it is absent or empty: the platform treats an
// empty value as a missing one.
const std::string *valueOf(const QueryParams &params, std::string_view name)
{
    // The first entry with the name decides, so an empty first value hides a later non-empty one.
    // Repeated names are refused anyway by checkCommon.
    for (const auto &[key, value] : params) {
        if (key == name)
            return value.empty() ? nullptr : &value;
    }
    return nullptr;
}

bool parseDigits(std::string_view text, std::uint64_t &out)
{
    // At most eighteen digits keeps out below 10^18, so out * 10 + digit never overflows 64 bits.
    // Signs, spaces and an empty text are refused.
    if (text.empty() || text.size() > 18)
        return false;
    out = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + std::uint64_t(c - '0');
    }
    return true;
}

// An absent or empty value gives the fallback unchecked. A present value that is not all digits,
// or is outside low..high, refuses the request with the range in the message. For page_no with
// bounds 1..99, both "0" and "100" are refused.
std::uint64_t digitsArgument(const QueryParams &params, const char *name, std::uint64_t fallback,
                             std::uint64_t low, std::uint64_t high)
{
    const std::string *text = valueOf(params, name);
    if (!text)
        return fallback;
    std::uint64_t value = 0;
    if (!parseDigits(*text, value) || value < low || value > high)
        invalidArgument(name,
                        "需为" + std::to_string(low) + "到" + std::to_string(high) + "之间的整数");
    return value;
}

// A yuan amount ("12", "9.9", "0.05") in fen.
std::int64_t yuanArgument(const QueryParams &params, const char *name, std::int64_t fallback)
{
    const std::string *text = valueOf(params, name);
    if (!text)
        return fallback;
    // Splits at the first dot: "9.9" gives whole 9 and fraction "9". A second dot lands in the
    // fraction and fails parseDigits.
    const std::size_t dot = text->find('.');
    std::uint64_t whole = 0;
    std::uint64_t cents = 0;
    const std::string_view fraction =
        dot == std::string::npos ? std::string_view() : std::string_view(*text).substr(dot + 1);
    // Both sides must be plain digits, so "12." and ".5" are refused for their empty part. Keeping
    // whole below 10^11 keeps whole * 100 + cents within 64 bits.
    const bool valid =
        parseDigits(std::string_view(*text).substr(0, dot), whole) && whole < 100000000000ULL &&
        (dot == std::string::npos || (fraction.size() <= 2 && parseDigits(fraction, cents)));
    if (!valid)
        invalidArgument(name, "需为金额(元),最多两位小数");
    // One fraction digit means tenths: "9.9" is 9 yuan 90 fen, giving 990, while "0.05" gives 5.
    if (fraction.size() == 1)
        cents *= 10;
    return static_cast<std::int64_t>(whole * 100 + cents);
}

// "true" or "false"; absent counts as false.
bool flagArgument(const QueryParams &params, const char *name)
{
    // An empty value counts as absent too, since valueOf returns null for it. Any other spelling,
    // such as "True", is refused.
    const std::string *text = valueOf(params, name);
    if (text && *text != "true" && *text != "false")
        invalidArgument(name, "需为true或false");
    return text && *text == "true";
}

int creditArgument(const QueryParams &params, const char *name, int fallback)
{
    const std::string *text = valueOf(params, name);
    if (!text)
        return fallback;
    // creditLevel maps "1heart" to 1 up to "5goldencrown" to 20. Any other name refuses the
    // request.
    const auto level = creditLevel(*text);
    if (!level)
        invalidArgument(name, "需为1heart到5goldencrown之间的信用等级");
    return *level;
}

// Splits on every comma with no trimming, so "a,,b" yields "a", "", "b", and a trailing comma
// yields a final empty name. The views point into text, which must outlive them.
std::vector<std::string_view> splitFields(const std::string &text)
{
    std::vector<std::string_view> names;
    std::string_view rest(text);
    while (true) {
        const std::size_t comma = rest.find(',');
        names.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return names;
}

// Reads the required fields list through the method's own parser. One unknown name refuses the
// whole request, and a repeated name is kept once at its first position, so "a,b,a" gives a then
// b.
template <typename Field, typename Parse>
std::vector<Field> fieldsArgument(const QueryParams &params, Parse parse)
{
    const std::string *text = valueOf(params, "fields");
    if (!text)
        missingArgument("fields");
    std::vector<Field> fields;
    for (const std::string_view name : splitFields(*text)) {
        const std::optional<Field> field = parse(name);
        if (!field)
            invalidArgument("fields", "不支持的字段 " + std::string(name));
        if (std::find(fields.begin(), fields.end(), *field) == fields.end())
            fields.push_back(*field);
    }
    return fields;
}

// The platform's request id: 13 lower-case letters and digits, here made from the request's
// parameters, so the same request gets the same answer.
std::string requestId(const QueryParams &params)
{
    // Mixes each byte of every name=value& into a 64-bit hash by xor then multiply, in parameter
    // order. The same parameters in the same order always give the same id, while reordering them
    // changes it.
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const auto &[name, value] : params) {
        for (const char c : name + '=' + value + '&')
            hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    }
    static constexpr std::string_view kSymbols = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string id;
    // Emits the hash's base-36 digits, least significant first. After twelve divisions by 36 the
    // hash is at most 3, so the thirteenth symbol is always '0' to '3'.
    for (int i = 0; i < 13; ++i, hash /= kSymbols.size())
        id += kSymbols[hash % kSymbols.size()];
    return id;
}

// Checks run in a fixed order and the first failure decides the error, so a request with a wrong
// app key and a bad signature is refused for the key alone. Duplicate parameters are looked for
// last, only after the signature has passed.
void checkCommon(const QueryParams &params, const GatewaySettings &settings, std::time_t now)
{
    const std::string *appKey = valueOf(params, "app_key");
    if (!appKey)
        refuse(28, "Missing App Key");
    if (*appKey != settings.appKey)
        refuse(29, "Invalid App Key");

    const std::string *method = valueOf(params, "method");
    if (!method)
        refuse(21, "Missing Method");
    if (*method != kCategoriesMethod && *method != kItemsMethod && *method != kMaterialMethod &&
        *method != kItemInfoMethod)
        refuse(22, "Invalid Method");

    const std::string *timestamp = valueOf(params, "timestamp");
    if (!timestamp)
        refuse(30, "Missing Timestamp");
    std::time_t sent = 0;
    // A timestamp that does not parse is refused even when lenientTime is set; lenientTime only
    // drops the ten-minute window.
    if (!parseTimestamp(*timestamp, sent) ||
        (!settings.lenientTime &&
         std::llabs(static_cast<long long>(sent - now)) > kTimestampWindow))
        refuse(31, "Invalid Timestamp");

    const std::string *sign = valueOf(params, "sign");
    if (!sign || !signatureMatches(params, settings.appSecret, *sign))
        refuse(25, "Invalid Signature");

    const std::string *format = valueOf(params, "format");
    // format may be omitted; when it is given, xml is the only value accepted.
    if (format && *format != "xml")
        refuse(23, "Invalid Format");

    const std::string *version = valueOf(params, "v");
    if (!version)
        refuse(32, "Missing Version");
    if (*version != "2.0")
        refuse(34, "Unsupported Version");

    const std::string *signMethod = valueOf(params, "sign_method");
    // Like format, sign_method may be left out. When present only md5 passes, and any other value
    // is refused as an invalid argument rather than with a gateway code.
    if (signMethod && *signMethod != "md5")
        invalidArgument("sign_method", "只支持md5");

    // The views point into params, which outlives the set. The first repeated name refuses the
    // request, even when the values are equal.
    std::set<std::string_view> seen;
    for (const auto &[name, value] : params) {
        if (!seen.insert(name).second)
            invalidArgument(name, "参数重复");
    }
}

}  // namespace

bool parseTimestamp(std::string_view text, std::time_t &out)
{
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    // The exact shape is checked character by character first, so a one-digit month or a T
    // separator is refused before any number is read.
    if (text.size() != kShape.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i])
            return false;
    }
    // Reads a run of digits the shape check has already proven, so it needs no validation.
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    std::tm parts{};
    parts.tm_year = number(0, 4) - 1900;
    parts.tm_mon = number(5, 2) - 1;
    parts.tm_mday = number(8, 2);
    parts.tm_hour = number(11, 2);
    parts.tm_min = number(14, 2);
    parts.tm_sec = number(17, 2);
    parts.tm_isdst = -1;
    // mktime works on a copy so that the fields read from the text survive for the comparison.
    // tm_isdst -1 lets mktime decide daylight saving itself.
    std::tm normalised = parts;
    const std::time_t t = std::mktime(&normalised);
    // mktime moves impossible dates (the 31st of February) along; such a text is refused.
    if (t == std::time_t(-1) || normalised.tm_mday != parts.tm_mday ||
        normalised.tm_mon != parts.tm_mon || normalised.tm_year != parts.tm_year ||
        normalised.tm_min != parts.tm_min || normalised.tm_sec != parts.tm_sec)
        return false;
    out = t;
    return true;
}

// The catalogue is held by reference and must outlive the gateway; settings and baseUrl are kept
// as owned values.
Gateway::Gateway(const Catalogue &catalogue, GatewaySettings settings, std::string baseUrl)
    : m_catalogue(catalogue)
    , m_settings(std::move(settings))
    , m_baseUrl(std::move(baseUrl))
{
}

std::string Gateway::answer(const QueryParams &params, std::time_t now, int day) const
{
    try {
        checkCommon(params, m_settings, now);
        // checkCommon has already refused any request without one of the four methods. So this
        // dereference is never null, and the final fallthrough can only be the old item method.
        const std::string &method = *valueOf(params, "method");
        if (method == kCategoriesMethod)
            return categories(params);
        // Only the material and item-information methods use the day and clock; categories and the
        // old item method ignore them.
        const AnswerDay when{day, now};
        if (method == kMaterialMethod)
            return materialItems(params, when);
        if (method == kItemInfoMethod)
            return itemInfo(params, when);
        return items(params);
    } catch (const Refusal &refusal) {
        return errorAnswer(refusal.error);
    }
}

std::string Gateway::categories(const QueryParams &params) const
{
    const auto fields = fieldsArgument<CategoryField>(params, parseCategoryField);
    std::vector<const Category *> found;
    // cids wins over parent_cid when both are given. Unknown category numbers are skipped rather
    // than refused, so a list of only unknown ids gives an empty answer.
    if (const std::string *cids = valueOf(params, "cids")) {
        for (const std::string_view text : splitFields(*cids)) {
            std::uint64_t cid = 0;
            if (!parseDigits(text, cid))
                invalidArgument("cids", "需为逗号分隔的类目编号");
            if (const Category *category = m_catalogue.category(cid))
                found.push_back(category);
        }
    } else if (const std::string *parent = valueOf(params, "parent_cid")) {
        std::uint64_t parentCid = 0;
        if (!parseDigits(*parent, parentCid))
            invalidArgument("parent_cid", "需为类目编号");
        for (const std::uint32_t index : m_catalogue.children(parentCid))
            found.push_back(&m_catalogue.categories()[index]);
    } else {
        // When neither is given, the error names parent_cid, not cids.
        missingArgument("parent_cid");
    }
    return categoriesAnswer(found, fields);
}

std::string Gateway::items(const QueryParams &params) const
{
    const auto fields = fieldsArgument<ItemField>(params, parseItemField);

    ItemFilter filter;
    const std::string *keyword = valueOf(params, "keyword");
    const std::string *cid = valueOf(params, "cid");
    // Either keyword or cid is enough, but when both are missing the error names keyword. Likewise
    // nick or pid is needed and the error names nick. Neither nick nor pid is read further.
    if (!keyword && !cid)
        missingArgument("keyword");
    if (!valueOf(params, "nick") && !valueOf(params, "pid"))
        missingArgument("nick");
    if (keyword)
        filter.foldedKeyword = foldAscii(*keyword);
    if (cid) {
        std::uint64_t value = 0;
        if (!parseDigits(*cid, value))
            invalidArgument("cid", "需为类目编号");
        filter.cids.push_back(value);
    }

    // A missing page_no means the first page and a missing page_size means the cap of 40; each is
    // refused outside its range.
    const int pageNo = static_cast<int>(digitsArgument(params, "page_no", 1, 1, kMaxPageNo));
    const int pageSize =
        static_cast<int>(digitsArgument(params, "page_size", kMaxPageSize, 1, kMaxPageSize));

    // Each bound keeps the filter's default when absent, so only the bounds given narrow the
    // search. A start above its end is not refused; it simply matches nothing.
    filter.minPriceFen = yuanArgument(params, "start_price", filter.minPriceFen);
    filter.maxPriceFen = yuanArgument(params, "end_price", filter.maxPriceFen);
    filter.minCredit = creditArgument(params, "start_credit", filter.minCredit);
    filter.maxCredit = creditArgument(params, "end_credit", filter.maxCredit);
    filter.minCommissionRate =
        static_cast<int>(digitsArgument(params, "start_commissionRate", 0, 0, kRateCap));
    filter.maxCommissionRate =
        static_cast<int>(digitsArgument(params, "end_commissionRate", kRateCap, 0, kRateCap));
    // Commission counts are capped at 10^9, which fits in int for the casts below.
    constexpr std::uint64_t kCountCap = 1000000000;
    filter.minCommissionNum =
        static_cast<int>(digitsArgument(params, "start_commissionNum", 0, 0, kCountCap));
    filter.maxCommissionNum =
        static_cast<int>(digitsArgument(params, "end_commissionNum", kCountCap, 0, kCountCap));
    // Uses the old method's own sort names; an unknown one refuses the request.
    if (const std::string *sort = valueOf(params, "sort")) {
        const auto order = parseItemSort(*sort);
        if (!order)
            invalidArgument("sort", "不支持的排序方式");
        filter.sort = *order;
    }

    const ItemPage page = searchItems(m_catalogue, filter, pageNo, pageSize);
    return itemsAnswer(m_catalogue, page, fields, m_baseUrl, filter.foldedKeyword);
}

std::string Gateway::materialItems(const QueryParams &params, const AnswerDay &when) const
{
    const std::string *adzone = valueOf(params, "adzone_id");
    // An absent adzone_id and a wrong one get the same remote-service refusal. The value must
    // equal the settings' adzoneId exactly.
    if (!adzone || *adzone != m_settings.adzoneId)
        wrongAdzone();

    ItemFilter filter;
    const std::string *keyword = valueOf(params, "q");
    const std::string *cat = valueOf(params, "cat");
    if (!keyword && !cat)
        missingArgument("q");
    if (keyword)
        filter.foldedKeyword = foldAscii(*keyword);
    if (cat) {
        for (const std::string_view text : splitFields(*cat)) {
            std::uint64_t cid = 0;
            if (!parseDigits(text, cid))
                invalidArgument("cat", "需为逗号分隔的类目编号");
            filter.cids.push_back(cid);
        }
    }

    const int pageNo = static_cast<int>(digitsArgument(params, "page_no", 1, 1, kMaxPageNo));
    const int pageSize = static_cast<int>(
        digitsArgument(params, "page_size", kDefaultMaterialPageSize, 1, kMaxMaterialPageSize));

    // Whole yuan, on the final price.
    constexpr std::uint64_t kYuanCap = 100000000;
    // Unlike the old method, the price bounds here are whole yuan on the final price: start_price
    // 15 gives 1500 fen, while "9.9" is refused by digitsArgument.
    filter.minFinalPriceFen =
        static_cast<std::int64_t>(digitsArgument(params, "start_price", 0, 0, kYuanCap)) * 100;
    // Without end_price the final-price ceiling stays at its maximum. The 0 fallback below is
    // never used, since this branch runs only when the value is present.
    if (valueOf(params, "end_price"))
        filter.maxFinalPriceFen =
            static_cast<std::int64_t>(digitsArgument(params, "end_price", 0, 0, kYuanCap)) * 100;
    filter.tmallOnly = flagArgument(params, "is_tmall");
    filter.activeCouponOnly = flagArgument(params, "has_coupon");
    filter.freeShippingOnly = flagArgument(params, "need_free_shipment");
    // The day decides which promotions and coupons hold, for both the filtering and the
    // final-price sort.
    filter.day = when.day;
    filter.minCommissionRate =
        static_cast<int>(digitsArgument(params, "start_tk_rate", 0, 0, kRateCap));
    filter.maxCommissionRate =
        static_cast<int>(digitsArgument(params, "end_tk_rate", kRateCap, 0, kRateCap));
    if (const std::string *sort = valueOf(params, "sort")) {
        const auto order = parseMaterialSort(*sort);
        if (!order)
            invalidArgument("sort", "不支持的排序方式");
        filter.sort = *order;
    }

    // minPriceFen and maxPriceFen keep their defaults here, so in this method only the final price
    // is bounded.
    const ItemPage page = searchItems(m_catalogue, filter, pageNo, pageSize);
    return materialAnswer(m_catalogue, page, m_baseUrl, filter.foldedKeyword, requestId(params),
                          when);
}

std::string Gateway::itemInfo(const QueryParams &params, const AnswerDay &when) const
{
    const int day = when.day;
    const std::string *ids = valueOf(params, "item_id");
    if (!ids)
        missingArgument("item_id");
    const std::vector<std::string_view> asked = splitFields(*ids);
    // Entries are counted before any is checked, so a list of more than kMaxItemInfoIds entries is
    // refused even if some are empty.
    if (asked.size() > kMaxItemInfoIds)
        invalidArgument("item_id", "最多" + std::to_string(kMaxItemInfoIds) + "个商品ID");
    std::vector<const Item *> found;
    std::vector<std::string> inputIds;
    for (const std::string_view id : asked) {
        if (id.empty())
            invalidArgument("item_id", "需为逗号分隔的商品ID");
        // The numeric ids of the old item method are refused, the whole call with them.
        std::uint64_t numeric = 0;
        if (parseDigits(id, numeric))
            throw Refusal{{15, "Remote service error", "-4003",
                           "您输入的商品ID不合法，请使用升级后的新商品ID"}};
        // An item the platform does not know, or no longer promotes, is left out.
        const Item *item = m_catalogue.findOpaqueItem(id);
        if (item && promotedOnDay(*item, day)) {
            // found and inputIds stay parallel: each kept item is paired with the id text the
            // caller sent, in request order, and an id sent twice is kept twice.
            found.push_back(item);
            inputIds.emplace_back(id);
        }
    }
    // An answer with no items is still a success, as when every id is unknown or no longer
    // promoted.
    return itemInfoAnswer(m_catalogue, found, inputIds, when, m_baseUrl, requestId(params));
}

std::string Gateway::featuredAnswer() const
{
    ItemPage page;
    // The featured items in their stored order, all on one page, with total equal to their count
    // and no keyword.
    page.items.assign(m_catalogue.featured().begin(), m_catalogue.featured().end());
    page.total = page.items.size();
    return itemsAnswer(m_catalogue, page, allItemFields(), m_baseUrl, {});
}

std::string Gateway::featuredMaterialAnswer(const AnswerDay &when) const
{
    ItemPage page;
    page.items.assign(m_catalogue.featured().begin(), m_catalogue.featured().end());
    page.total = page.items.size();
    // Uses a fixed request id instead of one hashed from parameters, since there are none.
    return materialAnswer(m_catalogue, page, m_baseUrl, {}, "startuplist00", when);
}

}  // namespace quenbo::sandbox
