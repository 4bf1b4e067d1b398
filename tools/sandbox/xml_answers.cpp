/*
 * Writes the gateway's XML answers straight into strings: the category list, the item list, the
 * error answer, the material search and the item information. XmlText writes the XML declaration
 * and the root on creation, open, close and element append tags in the order they are called, and
 * finish closes the root and hands the text over. Each answer function closes what it opens
 * itself, so a missing close leaves the text malformed. Field names come from arrays indexed by
 * the enumerators' values, so parsing and writing share one order. Titles pass through
 * markedTitle, which wraps keyword matches in a span and writes ampersands as entities before
 * element() escapes the whole text once more.
 */
#include "sandbox/xml_answers.h"

#include "sandbox/addresses.h"
#include "sandbox/text_format.h"

#include <array>

namespace quenbo::sandbox {

namespace {

// Indexed by CategoryField's value both when a name is parsed and when an element is written, so
// the order must match the enum's.
constexpr std::array<std::string_view, 4> kCategoryFieldNames{"cid", "parent_cid", "name",
                                                              "is_parent"};
// The same rule holds for ItemField; kAllItemFields lists the enumerators in this order, so a
// request for all fields gets them in the order of these names.
constexpr std::array<std::string_view, 14> kItemFieldNames{
    "num_iid",           "title",           "nick",
    "pic_url",           "price",           "click_url",
    "commission",        "commission_rate", "commission_num",
    "commission_volume", "shop_click_url",  "seller_credit_score",
    "item_location",     "volume"};
constexpr std::array<ItemField, 14> kAllItemFields{
    ItemField::NumIid,           ItemField::Title,          ItemField::Nick,
    ItemField::PicUrl,           ItemField::Price,          ItemField::ClickUrl,
    ItemField::Commission,       ItemField::CommissionRate, ItemField::CommissionNum,
    ItemField::CommissionVolume, ItemField::ShopClickUrl,   ItemField::SellerCreditScore,
    ItemField::ItemLocation,     ItemField::Volume};

// Answers are written straight into a string: building a DOM first would cost more than the
// rest of a gateway request together.
class XmlText {
public:
    // The root is kept as a view and used again by finish(), so its text must outlive the object;
    // every caller here passes a literal. Reserving 32 KiB up front spares the string its early
    // regrowth.
    explicit XmlText(std::string_view root)
        : m_root(root)
    {
        m_text.reserve(32 * 1024);
        m_text += R"(<?xml version="1.0" encoding="utf-8"?>)";
        open(root);
    }

    // A list element gets list="true"; no other attribute is ever written.
    void open(std::string_view name, bool list = false)
    {
        m_text += '<';
        m_text += name;
        m_text += list ? R"( list="true">)" : ">";
    }

    void close(std::string_view name)
    {
        m_text += "</";
        m_text += name;
        m_text += '>';
    }

    // Escapes &, < and > in element text, where quotes need no escape. Markup already in the text,
    // such as a marked title's span, is escaped as well, so it reaches the reader as text after
    // XML decoding.
    void element(std::string_view name, std::string_view text)
    {
        open(name);
        for (const char c : text) {
            switch (c) {
            case '&':
                m_text += "&amp;";
                break;
            case '<':
                m_text += "&lt;";
                break;
            case '>':
                m_text += "&gt;";
                break;
            default:
                m_text += c;
            }
        }
        close(name);
    }

    // Moves the text out, so the object is left empty and must not be used again.
    std::string finish()
    {
        close(m_root);
        return std::move(m_text);
    }

private:
    std::string_view m_root;
    std::string m_text;
};

std::string fieldText(const Catalogue &catalogue, std::uint32_t index, ItemField field,
                      std::string_view baseUrl, std::string_view foldedKeyword)
{
    const Item &item = catalogue.items()[index];
    // item.seller is used unchecked as an index into the sellers list.
    const Seller &seller = catalogue.sellers()[item.seller];
    switch (field) {
    case ItemField::NumIid:
        return item.numIid;
    case ItemField::Title:
        return markedTitle(item.title, catalogue.foldedTitle(index), foldedKeyword);
    case ItemField::Nick:
        return seller.nick;
    case ItemField::PicUrl:
        return pictureUrl(baseUrl, item.numIid);
    case ItemField::Price:
        return yuanText(item.priceFen);
    case ItemField::ClickUrl:
        return clickUrl(baseUrl, item.numIid);
    case ItemField::Commission:
        return yuanText(item.commissionFen);
    case ItemField::CommissionRate:
        // The rate is written as a whole number with ".00" after it, so 15 gives "15.00", while
        // the material answer reads the same field as hundredths through yuanText.
        return std::to_string(item.commissionRate) + ".00";
    case ItemField::CommissionNum:
        return std::to_string(item.commissionNum);
    case ItemField::CommissionVolume:
        return yuanText(item.commissionVolumeFen);
    case ItemField::ShopClickUrl:
        return shopUrl(baseUrl, item.seller);
    case ItemField::SellerCreditScore:
        return std::to_string(seller.credit);
    case ItemField::ItemLocation:
        return seller.location;
    case ItemField::Volume:
        return std::to_string(item.volume);
    }
    // Only reached for a value outside the enumerators, which leaves the element empty.
    return {};
}

// The promotion lists of a price_promotion_info; an empty list is left out, and so is the fee
// of a promotion without one.
void writePromotions(XmlText &xml, const Item &item, const ItemPromotions &promotions,
                     const AnswerDay &when)
{
    const auto list = [&](std::string_view listName, std::string_view entryName,
                          const std::vector<Promotion> &entries) {
        if (entries.empty())
            return;
        xml.open(listName, true);
        for (const Promotion &promotion : entries) {
            xml.open(entryName);
            xml.element("promotion_title", promotionTitle(promotion));
            xml.element("promotion_desc", promotionDesc(promotion));
            if (promotion.feeFen > 0)
                xml.element("promotion_fee", promotionFeeText(promotion));
            // Start and end are milliseconds, derived from the answer day and the promotion.
            xml.element("promotion_start_time", std::to_string(promotionStartMs(when, promotion)));
            xml.element("promotion_end_time", std::to_string(promotionEndMs(when, promotion)));
            // This id is also what the coupon link carries and what the coupon page compares with
            // the activity id it receives.
            xml.element("promotion_id", promotionId(item, promotion));
            xml.close(entryName);
        }
        xml.close(listName);
    };
    list("final_promotion_path_list", "final_promotion_path_map_data", promotions.path);
    list("more_promotion_list", "more_promotion_map_data", promotions.more);
}

void writePrices(XmlText &xml, const Item &item, std::int64_t priceFen,
                 const ItemPromotions &promotions, const AnswerDay &when)
{
    xml.open("price_promotion_info");
    // The platform's original prices stand a quarter above the catalogue's.
    xml.element("reserve_price", yuanText(item.priceFen + item.priceFen / 4));
    // priceFen is the caller's price: itemInfoAnswer passes the day's price, materialAnswer the
    // catalogue's.
    xml.element("zk_final_price", yuanText(priceFen));
    xml.element("final_promotion_price", yuanText(promotions.finalPriceFen));
    writePromotions(xml, item, promotions, when);
    xml.close("price_promotion_info");
}

// Only ampersands are escaped; < and > are left as they are.
void appendEscapingAmpersands(std::string &out, std::string_view text)
{
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
}

}  // namespace

std::optional<CategoryField> parseCategoryField(std::string_view name)
{
    return enumeratorNamed<CategoryField>(kCategoryFieldNames, name);
}

std::optional<ItemField> parseItemField(std::string_view name)
{
    return enumeratorNamed<ItemField>(kItemFieldNames, name);
}

std::span<const ItemField> allItemFields()
{
    return kAllItemFields;
}

std::string categoriesAnswer(std::span<const Category *const> categories,
                             std::span<const CategoryField> fields)
{
    XmlText xml("itemcats_get_response");
    // With no categories the item_cats list is left out and the root stays empty.
    if (!categories.empty()) {
        xml.open("item_cats", true);
        for (const Category *category : categories) {
            xml.open("item_cat");
            // One element per entry of fields, in the caller's order, so a field named twice is
            // written twice.
            for (const CategoryField field : fields) {
                const auto name = kCategoryFieldNames[static_cast<std::size_t>(field)];
                switch (field) {
                case CategoryField::Cid:
                    xml.element(name, std::to_string(category->cid));
                    break;
                case CategoryField::ParentCid:
                    xml.element(name, std::to_string(category->parentCid));
                    break;
                case CategoryField::Name:
                    xml.element(name, category->name);
                    break;
                case CategoryField::IsParent:
                    xml.element(name, category->isParent ? "true" : "false");
                    break;
                }
            }
            xml.close("item_cat");
        }
        xml.close("item_cats");
    }
    return xml.finish();
}

std::string itemsAnswer(const Catalogue &catalogue, const ItemPage &page,
                        std::span<const ItemField> fields, std::string_view baseUrl,
                        std::string_view foldedKeyword)
{
    XmlText xml("taobaoke_items_get_response");
    if (!page.items.empty()) {
        xml.open("taobaoke_items", true);
        for (const std::uint32_t index : page.items) {
            xml.open("taobaoke_item");
            for (const ItemField field : fields) {
                xml.element(kItemFieldNames[static_cast<std::size_t>(field)],
                            fieldText(catalogue, index, field, baseUrl, foldedKeyword));
            }
            xml.close("taobaoke_item");
        }
        xml.close("taobaoke_items");
    }
    // Written even for an empty page, so the total is always reported.
    xml.element("total_results", std::to_string(page.total));
    return xml.finish();
}

std::string errorAnswer(const GatewayError &error)
{
    XmlText xml("error_response");
    xml.element("code", std::to_string(error.code));
    xml.element("msg", error.msg);
    // code and msg always appear; sub_code and sub_msg only when they are not empty.
    if (!error.subCode.empty())
        xml.element("sub_code", error.subCode);
    if (!error.subMsg.empty())
        xml.element("sub_msg", error.subMsg);
    return xml.finish();
}

std::string materialAnswer(const Catalogue &catalogue, const ItemPage &page,
                           std::string_view baseUrl, std::string_view foldedKeyword,
                           std::string_view requestId, const AnswerDay &when)
{
    XmlText xml("tbk_dg_material_optional_upgrade_response");
    if (!page.items.empty()) {
        xml.open("result_list", true);
        for (const std::uint32_t index : page.items) {
            const Item &item = catalogue.items()[index];
            const Seller &seller = catalogue.sellers()[item.seller];
            // Promotions follow the answer day but start from the catalogue price, not from
            // priceFenOnDay as in the item information.
            const ItemPromotions promotions = promotionsOf(item, item.priceFen, when.day);
            xml.open("map_data");
            xml.element("item_id", item.opaqueId);
            xml.open("item_basic_info");
            xml.element("title",
                        markedTitle(item.title, catalogue.foldedTitle(index), foldedKeyword));
            xml.element("pict_url", pictureUrl(baseUrl, item.opaqueId));
            xml.element("shop_title", seller.nick);
            xml.element("seller_id", std::to_string(item.seller));
            xml.element("user_type", isTmallShop(seller) ? "1" : "0");
            xml.element("volume", std::to_string(item.volume));
            xml.element("provcity", seller.location);
            xml.close("item_basic_info");
            writePrices(xml, item, item.priceFen, promotions, when);
            xml.open("publish_info");
            // The platform writes these without a scheme, for the client to open as https;
            // the sandbox answers plain HTTP only, so it writes its own base address in full.
            xml.element("click_url", clickUrl(baseUrl, item.opaqueId));
            // Written only when the item has a coupon on that day.
            if (const Promotion *coupon = promotions.coupon())
                xml.element("coupon_share_url",
                            couponUrl(baseUrl, item.opaqueId, promotionId(item, *coupon)));
            // Hundredths of a percent, shown as a percentage with two decimals: "15.50".
            const std::string rate = yuanText(item.commissionRate);
            xml.element("income_rate", rate);
            xml.open("income_info");
            xml.element("commission_amount", yuanText(item.commissionFen));
            xml.element("commission_rate", rate);
            xml.close("income_info");
            xml.close("publish_info");
            xml.close("map_data");
        }
        xml.close("result_list");
    }
    xml.element("total_results", std::to_string(page.total));
    xml.element("request_id", requestId);
    // Appended after finish(), so this comment follows the closed root element.
    return xml.finish() + "<!--top010sandbox.quenbo-->";
}

std::string itemInfoAnswer(const Catalogue &catalogue, std::span<const Item *const> items,
                           std::span<const std::string> inputIds, const AnswerDay &when,
                           std::string_view baseUrl, std::string_view requestId)
{
    const int day = when.day;
    XmlText xml("tbk_item_info_upgrade_get_response");
    if (!items.empty()) {
        xml.open("results", true);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item &item = *items[i];
            const Seller &seller = catalogue.sellers()[item.seller];
            // Price and volume are the answer day's, and the promotions are computed from that
            // day's price.
            const std::int64_t priceFen = priceFenOnDay(item, day);
            xml.open("tbk_item_detail");
            xml.element("item_id", item.opaqueId);
            // inputIds runs parallel to items and needs at least items.size() entries; entry i is
            // echoed back as given.
            xml.element("input_item_iid", inputIds[i]);
            xml.open("item_basic_info");
            std::string title;
            // The title gets no keyword marks, only ampersands written as entities, the same text
            // markedTitle gives when nothing matches.
            appendEscapingAmpersands(title, item.title);
            xml.element("title", title);
            xml.element("pict_url", pictureUrl(baseUrl, item.opaqueId));
            xml.element("shop_title", seller.nick);
            xml.element("user_type", isTmallShop(seller) ? "1" : "0");
            xml.element("volume", std::to_string(volumeOnDay(item, day)));
            xml.close("item_basic_info");
            writePrices(xml, item, priceFen, promotionsOf(item, priceFen, day), when);
            xml.open("publish_info");
            xml.element("income_rate", yuanText(item.commissionRate));
            xml.close("publish_info");
            xml.close("tbk_item_detail");
        }
        xml.close("results");
    }
    xml.element("request_id", requestId);
    return xml.finish();
}

std::string markedTitle(std::string_view title, std::string_view foldedTitle,
                        std::string_view foldedKeyword)
{
    std::string out;
    std::size_t pos = 0;
    // Matches are searched in the folded title but cut from the original, so the two must line up
    // byte for byte; each search resumes after the previous match, so matches never overlap.
    // Example: a match reported at 4 with a 4-byte keyword turns "Red Shoe" into "Red <span
    // class=H>Shoe</span>".
    for (std::size_t at = findKeyword(foldedTitle, foldedKeyword, 0); at != std::string_view::npos;
         at = findKeyword(foldedTitle, foldedKeyword, pos)) {
        appendEscapingAmpersands(out, title.substr(pos, at - pos));
        out += "<span class=H>";
        appendEscapingAmpersands(out, title.substr(at, foldedKeyword.size()));
        out += "</span>";
        pos = at + foldedKeyword.size();
    }
    // The text after the last match, or the whole title when there was none.
    appendEscapingAmpersands(out, title.substr(pos));
    return out;
}

}  // namespace quenbo::sandbox
