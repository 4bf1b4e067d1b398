/*
 * Builds the item-information request and reads its answer into PriceReading records.
 * ItemInfoBatches keeps only ids that pass IsTodaysItemId, drops repeats and splits the rest into
 * calls of at most kMaxItemInfoIds; ItemInfoQueryElements joins one batch into the parameter list
 * that ItemInfoQueryAddress signs. ReadItemInfoAnswer walks the answer's detail elements and fills
 * each reading through readFields, which also looks inside the named groups.
 */
#include "gateway/item_info.h"

#include "core/number_format.h"
#include "core/text_util.h"
#include "core/ucommon.h"
#include "gateway/item_query.h"
#include "platform/xml_document.h"

#include <unordered_set>

namespace quenbo {

namespace {

// A price as the answer wrote it when it reads as a number of 0 or more; empty otherwise.
std::string priceText(const XmlElement &field)
{
    std::string text(trimBlanks(fieldText(field)));
    // "12.50" is kept as written; "-3" or "abc" give an empty string, the same as a missing price.
    return parseNumber(text, -1) >= 0 ? text : std::string();
}

// The three group elements are entered one level deep only: the recursive call passes false, so a
// group inside a group is skipped. The item_id goes to itemId rather than item.id so that
// input_item_iid can win whatever the field order.
void readFields(const XmlElement &element, bool withGroups, PriceReading &item, std::string &itemId)
{
    for (const XmlElement &field : element.children()) {
        const std::string_view name = field.name();
        if (name == "item_basic_info" || name == "price_promotion_info" || name == "publish_info") {
            if (withGroups)
                readFields(field, false, item, itemId);
        } else if (name == "input_item_iid") {
            item.id = trimBlanks(fieldText(field));
        } else if (name == "item_id") {
            itemId = trimBlanks(fieldText(field));
        } else if (name == "zk_final_price") {
            item.price = priceText(field);
        } else if (name == "final_promotion_price") {
            item.finalPrice = priceText(field);
        } else if (name == "volume") {
            // A volume that is negative or does not read as a whole number becomes 0.
            item.volume = std::max(0, parseWholeNumber(field.text()).value_or(0));
        }
    }
}

}  // namespace

bool IsTodaysItemId(std::string_view id)
{
    // "" and "12345" fail here; "a1b2" passes on to the character check.
    if (id.empty() || id.find_first_not_of("0123456789") == std::string_view::npos)
        return false;
    // Spaces, control bytes, bytes above '~' and ',' each reject the id, so "ab,cd" fails.
    for (const char c : id)
        if (c <= ' ' || c > '~' || c == ',')
            return false;
    return true;
}

std::vector<std::vector<std::string>> ItemInfoBatches(const std::vector<std::string> &ids)
{
    std::vector<std::vector<std::string>> batches;
    std::unordered_set<std::string> seen;
    for (const std::string &id : ids) {
        // An invalid id or a repeat of one already taken is skipped, so ["x","123","x"] gives the
        // single batch ["x"].
        if (!IsTodaysItemId(id) || !seen.insert(id).second)
            continue;
        // A new batch starts when the last one is full: 45 valid distinct ids give batches of 20,
        // 20 and 5.
        if (batches.empty() || batches.back().size() == kMaxItemInfoIds)
            batches.emplace_back();
        batches.back().push_back(id);
    }
    return batches;
}

std::vector<std::string> ItemInfoQueryElements(std::string_view appKey,
                                               const std::vector<std::string> &ids,
                                               std::string_view timestamp)
{
    std::string joined;
    for (const std::string &id : ids)
        joined.append(joined.empty() ? "" : ",").append(id);
    return {"app_key=" + std::string(appKey),          "&format=xml", "&item_id=" + joined,
            "&method=" + std::string(kItemInfoMethod), "&sign=",      "&sign_method=md5",
            "&timestamp=" + std::string(timestamp),    "&v=2.0"};
}

std::string ItemInfoQueryAddress(const TCommon &common, const std::vector<std::string> &ids,
                                 std::string_view timestamp)
{
    // Signed over the ids as they are; the "," between them is sent percent-encoded.
    return common.Signer().signedAddress(
        ItemInfoQueryElements(common.Settings.AppKey, ids, timestamp), {"item_id"});
}

std::vector<PriceReading> ReadItemInfoAnswer(const XmlElement &root)
{
    std::vector<PriceReading> items;
    const std::vector<XmlElement> results = root.children("results");
    // Only the first "results" element is read; a missing one gives no readings.
    if (results.empty())
        return items;
    for (const XmlElement &element : results.front().children("tbk_item_detail")) {
        // Stops at kMaxItemInfoIds readings, however many details the answer holds.
        if (items.size() == kMaxItemInfoIds)
            break;
        PriceReading item;
        std::string itemId;
        readFields(element, true, item, itemId);
        // input_item_iid is preferred; item_id is used only when it is missing or blank, and a
        // detail with neither is dropped.
        if (item.id.empty())
            item.id = std::move(itemId);
        if (!item.id.empty())
            items.push_back(std::move(item));
    }
    return items;
}

}  // namespace quenbo
