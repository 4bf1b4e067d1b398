/*
 * Builds the parameters of the keyword or category item search and reads an item answer into an
 * ItemPage. fieldText caps each field's text at kMaxFieldBytes without cutting a UTF-8 character,
 * and ReadItemAnswer uses it for text fields while numbers are parsed from the full text.
 * ReadItemAnswer walks the answer's containers and their items within kMaxAnswerContainers and
 * kMaxAnswerItems, cleaning titles with StripTitleMarkup and adding each record with its picture
 * job through AddItem. ItemQueryAddress hands the built elements to the signer.
 */
#include "gateway/item_query.h"

#include "core/number_format.h"
#include "core/text_util.h"
#include "core/ucommon.h"
#include "platform/xml_document.h"

namespace quenbo {

namespace {

// Deletes every occurrence of what in one pass: an occurrence is looked for only where the
// text not yet copied starts, as a search that resumes at the place of each deletion would.
void deleteAll(std::string &text, std::string_view what)
{
    // Copying into a new string makes the pass single: with text "aabb" and what "ab", the "ab"
    // found at 1 is dropped and "ab" is left, whereas deleting again from the start would leave
    // "".
    std::string kept;
    kept.reserve(text.size());
    const std::string_view rest(text);
    for (std::size_t at = 0; at < rest.size();) {
        const std::size_t found = rest.find(what, at);
        const std::size_t end = found == std::string_view::npos ? rest.size() : found;
        // Copies the text before the match, or the whole remainder when nothing more is found.
        kept.append(rest.substr(at, end - at));
        at = found == std::string_view::npos ? rest.size() : found + what.size();
    }
    text = std::move(kept);
}

}  // namespace

std::string fieldText(const XmlElement &field)
{
    std::string text = field.text();
    if (text.size() <= kMaxFieldBytes)
        return text;
    // Walks whole characters and stops before the first that would end past the cap, so a
    // multi-byte character straddling the limit is dropped entirely.
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + decodeUtf8At(text, end).second;
        if (next > kMaxFieldBytes)
            break;
        end = next;
    }
    text.resize(end);
    return text;
}

std::optional<std::int64_t> ReadTotalResults(const XmlElement &root)
{
    // With several total_results children, the last one counts.
    const std::vector<XmlElement> totals = root.children("total_results");
    if (totals.empty())
        return std::nullopt;
    const std::optional<std::int32_t> total = parseWholeNumber(totals.back().text());
    // Text that does not read as a 32-bit whole number, or a negative total, gives no total rather
    // than a wrong one.
    if (!total || *total < 0)
        return std::nullopt;
    return *total;
}

std::string RemoveBlanks(std::string_view keyword)
{
    std::string kept;
    kept.reserve(keyword.size());
    // Only the space character is removed; tabs and other blanks stay.
    for (const char c : keyword)
        if (c != ' ')
            kept += c;
    return kept;
}

std::vector<std::string> ItemQueryElements(const ItemQueryInput &input)
{
    std::string searched;
    // For any other mode the searched element is an empty string that still takes its slot in the
    // list.
    if (input.mode == SearchMode::Keyword)
        searched = "&keyword=" + input.keyword;
    else if (input.mode == SearchMode::Category)
        searched = "&cid=" + input.cid;
    // Elements keep this order, with the keyword or cid slot between format and method.
    return {"app_key=" + input.appKey,
            "&end_commissionRate=9500",
            "&end_credit=5goldencrown",
            "&end_price=500000",
            "&fields=num_iid,title,nick,pic_url,price,click_url,commission,commission_rate,"
            "commission_num,commission_volume,shop_click_url,seller_credit_score,item_location,"
            "volume",
            "&format=xml",
            std::move(searched),
            "&method=taobao.taobaoke.items.get",
            "&nick=" + input.nick,
            "&page_no=" + std::to_string(input.pageNo),
            "&page_size=" + std::to_string(kItemsPerPage),
            "&sign=",
            "&sort=credit_desc",
            "&start_commissionNum=5",
            "&start_commissionRate=1000",
            "&start_credit=1heart",
            "&start_price=1",
            "&timestamp=" + input.timestamp,
            "&v=2.0"};
}

std::string ItemQueryAddress(const TCommon &common, const ItemQueryInput &input)
{
    return common.Signer().signedAddress(ItemQueryElements(input), {"keyword"});
}

std::string StripTitleMarkup(std::string title)
{
    // "<span class=H>red</span> coat" becomes "red coat"; "&amp;" is deleted outright, not turned
    // into "&".
    deleteAll(title, "<span class=H>");
    deleteAll(title, "</span>");
    deleteAll(title, "&amp;");
    return title;
}

ItemPage ReadItemAnswer(const XmlElement &root)
{
    ItemPage page;
    page.totalResults = ReadTotalResults(root);
    std::size_t containers = 0;
    for (const XmlElement &container : root.children("taobaoke_items")) {
        // The counter rises on every container, so the loop stops before a batch is made once the
        // container cap or the item cap is reached.
        if (containers++ == kMaxAnswerContainers || page.records.size() == kMaxAnswerItems)
            break;
        // Made before the items are read, so a container without items still gives an empty batch
        // and batches stay aligned with containers.
        std::vector<TDownPic> &batch = page.batches.emplace_back();
        for (const XmlElement &element : container.children("taobaoke_item")) {
            // The item cap can stop in the middle of a container, leaving that batch short.
            if (page.records.size() == kMaxAnswerItems)
                break;
            TTaoBaoData record;
            // A field that appears twice is read twice, and the later one wins.
            for (const XmlElement &field : element.children()) {
                const std::string_view name = field.name();
                if (name == "click_url")
                    record.ClickUrl = fieldText(field);
                if (name == "commission") {
                    // Commission that does not parse is 0, and CashBack is derived from that
                    // value.
                    record.Commission = parseNumber(field.text(), 0);
                    record.CashBack = CashBack(record.Commission);
                }
                if (name == "item_location")
                    record.Location = fieldText(field);
                if (name == "nick")
                    record.Nick = fieldText(field);
                if (name == "num_iid")
                    record.NumIid = fieldText(field);
                if (name == "price")
                    record.Price = fieldText(field);
                if (name == "pic_url") {
                    record.PicUrl = fieldText(field);
                    // Set whenever the field is present, even if its text is empty.
                    record.HasPicture = true;
                }
                if (name == "seller_credit_score")
                    record.CreditScore = parseWholeNumber(field.text()).value_or(0);
                if (name == "shop_click_url")
                    record.ShopClickUrl = fieldText(field);
                if (name == "title")
                    record.Title = StripTitleMarkup(fieldText(field));
                if (name == "volume")
                    record.Volume = parseWholeNumber(field.text()).value_or(0);
            }
            // Every item element gives a record and a picture job, even one with no known fields,
            // which keeps the i-th job matched to the i-th record.
            AddItem(page, batch, std::move(record), kLargePictureSuffix);
        }
    }
    return page;
}

}  // namespace quenbo
