/*
 * Builds the sandbox's HTML pages as strings: fixed pages, and pages looked up in the catalogue
 * for an item, a shop, a cash-back code and a coupon. Every page goes through page(), which writes
 * the escaped title around a ready-made body, so each piece of catalogue text is escaped before it
 * joins a body. Links are made absolute with the base address given at construction. The lookup
 * pages give nothing when their argument names nothing in the catalogue, leaving the caller to
 * choose the answer then.
 */
#include "sandbox/site.h"

#include "sandbox/addresses.h"
#include "sandbox/text_format.h"

#include <algorithm>

namespace quenbo::sandbox {

namespace {

// The double quote is escaped as well, since link() puts its text inside a double-quoted href
// attribute.
std::string escapeHtml(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The title is escaped for both <title> and <h1>, but the body goes in as it is, so callers must
// escape any catalogue text in it.
std::string page(std::string_view title, std::string_view body)
{
    std::string html = "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                       "<title>";
    html += escapeHtml(title);
    html += "</title></head><body><h1>";
    html += escapeHtml(title);
    html += "</h1>\n";
    html += body;
    html += "\n</body></html>\n";
    return html;
}

std::string link(std::string_view href, std::string_view text)
{
    return "<a href=\"" + escapeHtml(href) + "\">" + escapeHtml(text) + "</a>";
}

// The local date of a moment in milliseconds: "2011-11-11".
std::string localDate(std::int64_t ms)
{
    // The division drops the milliseconds below a second; localtime_r uses the process's time
    // zone, so the same moment can give another date elsewhere.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// An empty text is refused, so an empty seller number or amount code gives no page.
bool allDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// m_baseUrl is declared before m_versionFile, so it is already built when "{base}" is replaced;
// swapping the two members would read it before construction. The catalogue is held by reference
// and must outlive the Site.
Site::Site(const Catalogue &catalogue, std::string baseUrl, std::string_view versionText)
    : m_catalogue(catalogue)
    , m_baseUrl(std::move(baseUrl))
    , m_versionFile(replaceAll(versionText, "{base}", m_baseUrl))
{
}

std::string Site::homePage() const
{
    return page("Quenbo 本地试用服务",
                "<p>这里是 Quenbo 的本地试用服务,提供商品类目、淘宝客商品、商品图片和帮助页面。</p>"
                "<ul><li>" +
                    link(m_baseUrl + std::string(kHelpPath), "在线帮助") + "</li><li>" +
                    link(m_baseUrl + std::string(kFeedbackPath), "意见反馈") + "</li><li>" +
                    link(m_baseUrl + std::string(kIndexPath), "推荐商品") + "</li></ul>");
}

std::string Site::helpPage() const
{
    return page("Quenbo 在线帮助",
                "<h2>搜索商品</h2><p>在搜索框输入关键词,按“搜索”即可列出相关的淘宝客商品。"
                "双击左侧类目可以列出该类目下的全部商品。</p>"
                "<h2>翻页与排序</h2><p>每页显示40件商品,可以翻到第99页。"
                "点击排序按钮可按价格、信用、返现或销量排列本页商品。</p>"
                "<h2>返现</h2><p>点击商品的“返现”按钮,在打开的页面中完成购买即可获得返现。</p>"
                "<h2>收藏</h2><p>点击商品的收藏按钮把商品加入收藏夹,以后无需联网即可查看。</p>");
}

std::string Site::feedbackPage() const
{
    return page("意见反馈",
                "<p>感谢您使用 Quenbo!如果您在使用中遇到问题或有任何建议,"
                "请在下面留言,我们会尽快回复。</p>"
                "<form method=\"post\"><p><textarea name=\"content\" rows=\"6\" cols=\"60\">"
                "</textarea></p><p>联系方式:<input name=\"contact\"></p>"
                "<p><input type=\"submit\" value=\"提交\"></p></form>");
}

std::string Site::downloadPage() const
{
    return page("Quenbo 下载", "<p>最新版本的 Quenbo 安装程序可以在这里下载。</p>");
}

std::string Site::notFoundPage() const
{
    return page("页面不存在", "<p>您访问的页面不存在或已被删除。</p>");
}

std::string Site::faultPage() const
{
    return page("服务器繁忙", "<p>服务器繁忙,请稍后再试。</p>");
}

std::optional<std::string> Site::clickPage(std::string_view id) const
{
    const Item *item = m_catalogue.findAnyItem(id);
    if (!item)
        return std::nullopt;
    // item->seller is used unchecked as an index into the sellers list, so every item must name an
    // existing seller.
    const Seller &seller = m_catalogue.sellers()[item->seller];
    return page(item->title, "<p>商品编号:" + escapeHtml(item->numIid) +
                                 "</p><p>价格:" + yuanText(item->priceFen) + " 元</p><p>卖家:" +
                                 link(shopUrl(m_baseUrl, item->seller), seller.nick) +
                                 "</p><p>所在地:" + escapeHtml(seller.location) +
                                 "</p><p>30天销量:" + std::to_string(item->volume) + " 件</p>");
}

std::optional<std::string> Site::shopPage(std::string_view sellerText) const
{
    // The six-digit limit rejects long numbers before std::stoul could overflow; leading zeros
    // pass, so "007" names seller 7.
    if (!allDigits(sellerText) || sellerText.size() > 6)
        return std::nullopt;
    const auto seller = static_cast<std::uint32_t>(std::stoul(std::string(sellerText)));
    if (seller >= m_catalogue.sellers().size())
        return std::nullopt;
    const Seller &shop = m_catalogue.sellers()[seller];
    std::string body = "<p>掌柜:" + escapeHtml(shop.nick) +
                       "</p><p>所在地:" + escapeHtml(shop.location) + "</p><h2>店内宝贝</h2><ul>";
    for (const std::uint32_t index : m_catalogue.itemsOfSeller(seller)) {
        const Item &item = m_catalogue.items()[index];
        body += "<li>" + link(clickUrl(m_baseUrl, item.numIid), item.title) + " " +
                yuanText(item.priceFen) + " 元</li>";
    }
    body += "</ul>";
    return page(shop.nick + " 的店铺", body);
}

std::optional<std::string> Site::cashBackPage(std::string_view idAndCode) const
{
    constexpr std::size_t kCodeLength = 6;
    // The text must be longer than the code so at least one character of id is left. Example:
    // "987654001250" splits into id "987654" and code "001250", read as 1250 fen and shown as
    // "12.50".
    if (idAndCode.size() <= kCodeLength ||
        !allDigits(idAndCode.substr(idAndCode.size() - kCodeLength)))
        return std::nullopt;
    const std::string_view id = idAndCode.substr(0, idAndCode.size() - kCodeLength);
    const Item *item = m_catalogue.findAnyItem(id);
    if (!item)
        return std::nullopt;
    // After the digit check, six digits always fit a long long, so std::stoll cannot fail here.
    const std::int64_t fen = std::stoll(std::string(idAndCode.substr(id.size())));
    return page("返现购买", "<p>商品:" + link(clickUrl(m_baseUrl, item->numIid), item->title) +
                                "</p><p>通过本页购买可获得返现 " + yuanText(fen) + " 元。</p>");
}

std::optional<std::string> Site::couponPage(std::string_view id, std::string_view activityId,
                                            const AnswerDay &when) const
{
    const Item *item = m_catalogue.findAnyItem(id);
    if (!item)
        return std::nullopt;
    const std::string itemLine =
        "<p>商品:" + link(clickUrl(m_baseUrl, item->opaqueId), item->title) + "</p>";
    // Promotions are computed from the catalogue price on the answer's day, as materialAnswer
    // does, so the activity id can match the coupon_share_url that answer wrote.
    const ItemPromotions promotions = promotionsOf(*item, item->priceFen, when.day);
    const Promotion *coupon = promotions.coupon();
    // Each of these cases still gives a page, the expired-coupon one: no coupon for the item,
    // another activity id, or a coupon not active that day.
    if (!coupon || promotionId(*item, *coupon) != activityId ||
        !promotions.couponActiveOn(when.day))
        return page("优惠券已失效", itemLine + "<p>该优惠券已过期或已领完。</p>");
    // Start and end are the same moments materialAnswer writes in milliseconds, shown here as
    // local dates.
    return page("领取优惠券", itemLine + "<p>优惠券:" + escapeHtml(promotionDesc(*coupon)) +
                                  "</p><p>有效期:" + localDate(promotionStartMs(when, *coupon)) +
                                  " 至 " + localDate(promotionEndMs(when, *coupon)) +
                                  "</p><p>已领取,下单时自动抵扣。券后价 " +
                                  yuanText(promotions.finalPriceFen) + " 元。</p>");
}

}  // namespace quenbo::sandbox
