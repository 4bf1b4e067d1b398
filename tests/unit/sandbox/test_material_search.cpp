// The material search (taobao.tbk.dg.material.optional.upgrade) beside the old item method:
// its answer shape, its checks, its paging and orders, and the pictures and pages behind its
// opaque item ids.
#include "sandbox/gateway.h"
#include "sandbox/text_format.h"
#include "sandbox_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <set>

namespace quenbo::sandbox::test {
namespace {

const std::string kMaterial(kMaterialMethod);
// The whole body expected byte for byte when the adzone does not match; unlike a successful
// answer, it ends at the document element with no trailing comment.
const std::string kWrongAdzone =
    R"(<?xml version="1.0" encoding="utf-8"?><error_response><code>15</code>)"
    "<msg>Remote service error</msg><sub_code>2</sub_code>"
    "<sub_msg>pid不正确，请检查是否输入了正确的adzoneId和siteId</sub_msg></error_response>";

// The old method's query with the same bounds.
Params itemQuery(const Params &changes)
{
    // The old method with the bounds of the material query: page 1 of 40, price 1 to 500000,
    // commission rate 1000 to 9500. Changes are applied last, so they override these defaults.
    Params params = commonParams(std::string(kItemsMethod));
    params = with(std::move(params), {{"fields", "num_iid,title"},
                                      {"nick", "推广者"},
                                      {"page_no", "1"},
                                      {"page_size", "40"},
                                      {"start_price", "1"},
                                      {"end_price", "500000"},
                                      {"start_commissionRate", "1000"},
                                      {"end_commissionRate", "9500"}});
    return with(std::move(params), changes);
}

const char *const kRoot = kMaterialRoot;

int errorCode(const std::string &body)
{
    // pugixml's as_int gives 0 when there is no error_response or code, so 0 here means an
    // ordinary answer.
    return parseXml(body).child("error_response").child("code").text().as_int();
}

TEST(MaterialSearch, AnswerHasThePlatformShape)
{
    RunningSandbox sandbox;
    const std::string target = signedTarget(materialQuery({{"q", "包"}}));
    const auto answer = sandbox.get(target);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.get_header_value("Content-Type"), "text/xml; charset=utf-8");
    // The body must begin with the XML declaration exactly as written here, double quotes and
    // lower-case utf-8.
    EXPECT_EQ(answer.body.rfind(R"(<?xml version="1.0" encoding="utf-8"?>)", 0), 0u);
    // The platform writes a comment after its document element.
    const std::string close = std::string("</") + kRoot + "><!--";
    ASSERT_NE(answer.body.find(close), std::string::npos);
    EXPECT_TRUE(answer.body.ends_with("-->"));
    // The first "-->" is the body's last three bytes, so exactly one comment closes the answer and
    // nothing follows it.
    EXPECT_EQ(answer.body.find("-->"), answer.body.size() - 3);
    // A second identical request returns an identical body, request_id included, so answers are
    // deterministic per target.
    EXPECT_EQ(sandbox.get(target).body, answer.body);

    const pugi::xml_document doc = parseXml(answer.body);
    const pugi::xml_node root = doc.child(kRoot);
    // Element order is checked, not just presence; result_list comes first.
    EXPECT_EQ(childNames(root),
              (std::vector<std::string>{"result_list", "total_results", "request_id"}));
    EXPECT_STREQ(root.child("result_list").attribute("list").value(), "true");
    EXPECT_GT(totalOf(doc), 40);
    EXPECT_FALSE(std::string(root.child("request_id").text().get()).empty());

    const Catalogue &catalogue = sandbox.server().catalogue();
    const std::string base = sandbox.server().baseUrl();
    const std::regex opaque("[0-9A-Za-z]{25}-[0-9A-Za-z]{17}");
    const auto items = mapData(doc);
    // More than 40 matches exist, so the first page is full at 40 items.
    ASSERT_EQ(items.size(), 40u);
    for (const pugi::xml_node item : items) {
        EXPECT_EQ(childNames(item),
                  (std::vector<std::string>{"item_id", "item_basic_info", "price_promotion_info",
                                            "publish_info"}));
        EXPECT_EQ(childNames(item.child("item_basic_info")),
                  (std::vector<std::string>{"title", "pict_url", "shop_title", "seller_id",
                                            "user_type", "volume", "provcity"}));
        // The promotion lists and the coupon's address only where an item has them.
        std::vector<std::string> prices{"reserve_price", "zk_final_price", "final_promotion_price"};
        for (const char *list : {"final_promotion_path_list", "more_promotion_list"}) {
            if (item.child("price_promotion_info").child(list))
                prices.push_back(list);
        }
        EXPECT_EQ(childNames(item.child("price_promotion_info")), prices);
        std::vector<std::string> publish{"click_url", "coupon_share_url", "income_rate",
                                         "income_info"};
        // coupon_share_url is the second publish field and is removed from the expected names when
        // the item has no coupon.
        if (!item.child("publish_info").child("coupon_share_url"))
            publish.erase(publish.begin() + 1);
        EXPECT_EQ(childNames(item.child("publish_info")), publish);
        EXPECT_EQ(childNames(item.child("publish_info").child("income_info")),
                  (std::vector<std::string>{"commission_amount", "commission_rate"}));

        const std::string id = at(item, {"item_id"});
        ASSERT_TRUE(std::regex_match(id, opaque)) << id;
        const Item *found = catalogue.findOpaqueItem(id);
        ASSERT_NE(found, nullptr) << id;
        const Seller &seller = catalogue.sellers()[found->seller];
        // The keyword appears in the title wrapped in a span of class H, as the platform
        // highlights matches.
        EXPECT_NE(at(item, {"item_basic_info", "title"}).find("<span class=H>包</span>"),
                  std::string::npos);
        EXPECT_EQ(at(item, {"item_basic_info", "pict_url"}), base + "/pic/" + id);
        EXPECT_EQ(at(item, {"item_basic_info", "shop_title"}), seller.nick);
        // seller_id is the item's index into sellers(), written in decimal.
        EXPECT_EQ(at(item, {"item_basic_info", "seller_id"}), std::to_string(found->seller));
        EXPECT_EQ(at(item, {"item_basic_info", "volume"}), std::to_string(found->volume));
        EXPECT_EQ(at(item, {"item_basic_info", "provcity"}), seller.location);
        EXPECT_EQ(at(item, {"price_promotion_info", "zk_final_price"}), yuanText(found->priceFen));
        const double reserve = std::stod(at(item, {"price_promotion_info", "reserve_price"}));
        const double price = std::stod(at(item, {"price_promotion_info", "zk_final_price"}));
        const double promotion =
            std::stod(at(item, {"price_promotion_info", "final_promotion_price"}));
        // Prices must not rise along the chain final_promotion_price ≤ zk_final_price ≤
        // reserve_price.
        EXPECT_TRUE(promotion <= price && price <= reserve) << promotion << " " << reserve;
        EXPECT_EQ(at(item, {"publish_info", "click_url"}), base + "/click?id=" + id);
        // income_rate is the catalogue's commissionRate divided by 100, so a rate of 1500 reads as
        // 15.
        EXPECT_DOUBLE_EQ(std::stod(at(item, {"publish_info", "income_rate"})),
                         found->commissionRate / 100.0);
        EXPECT_EQ(at(item, {"publish_info", "income_info", "commission_rate"}),
                  at(item, {"publish_info", "income_rate"}));
    }
}

TEST(MaterialSearch, FindsTheOldMethodsItemsInTheSameOrder)
{
    RunningSandbox sandbox;
    const std::string top = std::to_string(sandbox.server().catalogue().categories().front().cid);
    const struct {
        Params material;
        Params old;
    } cases[] = {
        {{{"q", "鞋"}}, {{"keyword", "鞋"}}},
        {{{"q", "mini"}, {"page_no", "2"}, {"page_size", "10"}},
         {{"keyword", "mini"}, {"page_no", "2"}, {"page_size", "10"}}},
        {{{"q", "&"}}, {{"keyword", "&"}}},
        {{{"cat", top}, {"page_no", "3"}}, {{"cid", top}, {"page_no", "3"}}},
        {{{"cat", "50010000"}, {"q", "新款"}}, {{"cid", "50010000"}, {"keyword", "新款"}}},
    };
    for (const auto &c : cases) {
        // Labels each case by the value of its first change, a keyword or a category id.
        const std::string label = c.material.front().second;
        const pugi::xml_document material =
            parseXml(sandbox.get(signedTarget(materialQuery(c.material))).body);
        const pugi::xml_document old = parseXml(sandbox.get(signedTarget(itemQuery(c.old))).body);
        std::vector<std::pair<std::string, std::string>> expected;
        // The old answer's numeric ids are mapped to opaque ids, so both lists must hold the same
        // items, with the same titles, in the same order.
        for (const pugi::xml_node item : old.child("taobaoke_items_get_response")
                                             .child("taobaoke_items")
                                             .children("taobaoke_item"))
            expected.emplace_back(opaqueItemId(at(item, {"num_iid"})), at(item, {"title"}));
        std::vector<std::pair<std::string, std::string>> found;
        for (const pugi::xml_node item : mapData(material))
            found.emplace_back(at(item, {"item_id"}), at(item, {"item_basic_info", "title"}));
        EXPECT_FALSE(found.empty()) << label;
        EXPECT_EQ(found, expected) << label;
        // The totals must match too, not just the page shown.
        EXPECT_EQ(totalOf(material),
                  old.child("taobaoke_items_get_response").child("total_results").text().as_int())
            << label;
    }
}

TEST(MaterialSearch, CategoriesListPageByPageAndAPagePastTheEndHasNoList)
{
    RunningSandbox sandbox;
    const auto pageText = [&](const std::string &cat, int number) {
        return sandbox
            .get(signedTarget(materialQuery(
                {{"cat", cat}, {"page_no", std::to_string(number)}, {"page_size", "100"}})))
            .body;
    };
    const auto page = [&](const std::string &cat, int number) {
        return parseXml(pageText(cat, number));
    };
    const auto tops = sandbox.server().catalogue().children(0);
    const std::string first =
        std::to_string(sandbox.server().catalogue().categories()[tops[0]].cid);
    const std::string second =
        std::to_string(sandbox.server().catalogue().categories()[tops[1]].cid);
    // The first top category must hold more than one page of 100.
    const int total = totalOf(page(first, 1));
    ASSERT_GT(total, 100);
    // The page count rounds up: a total of 250 gives 3 pages of 100, 100 and 50.
    const int lastPage = (total + 99) / 100;
    std::set<std::string> seen;
    for (int number = 1; number <= lastPage; ++number) {
        const pugi::xml_document doc = page(first, number);
        const auto items = mapData(doc);
        EXPECT_EQ(items.size(),
                  number < lastPage ? 100u : std::size_t(total - 100 * (lastPage - 1)));
        for (const pugi::xml_node item : items)
            EXPECT_TRUE(seen.insert(at(item, {"item_id"})).second);
    }
    EXPECT_EQ(seen.size(), std::size_t(total));

    const std::string past = pageText(first, lastPage + 1);
    const pugi::xml_document pastDoc = parseXml(past);
    // A page past the end has no result_list at all, not an empty one, yet still reports the total
    // and ends with the comment.
    EXPECT_EQ(childNames(pastDoc.child(kRoot)),
              (std::vector<std::string>{"total_results", "request_id"}));
    EXPECT_EQ(totalOf(pastDoc), total);
    EXPECT_TRUE(past.ends_with("-->"));

    // Several categories, comma separated, list the items of each.
    EXPECT_EQ(totalOf(page(first + "," + second, 1)), total + totalOf(page(second, 1)));
}

TEST(MaterialSearch, SortsByPriceSalesAndRate)
{
    RunningSandbox sandbox;
    const struct {
        std::string sort;
        const char *group;
        const char *field;
        bool descending;
    } orders[] = {
        {"final_promotion_price_asc", "price_promotion_info", "final_promotion_price", false},
        {"final_promotion_price_des", "price_promotion_info", "final_promotion_price", true},
        {"total_sales_des", "item_basic_info", "volume", true},
        {"tk_rate_des", "publish_info", "income_rate", true},
    };
    const pugi::xml_document plain =
        parseXml(sandbox.get(signedTarget(materialQuery({{"q", "裙"}}))).body);
    for (const auto &order : orders) {
        const pugi::xml_document doc = parseXml(
            sandbox.get(signedTarget(materialQuery({{"q", "裙"}, {"sort", order.sort}}))).body);
        const auto items = mapData(doc);
        ASSERT_GT(items.size(), 10u) << order.sort;
        // Sorting reorders the matches without changing how many there are.
        EXPECT_EQ(totalOf(doc), totalOf(plain));
        std::vector<double> values;
        for (const pugi::xml_node item : items)
            values.push_back(std::stod(at(item, {order.group, order.field})));
        // Descending orders are reversed so that one ascending check serves every order; front <
        // back then rules out a list of equal values passing.
        if (order.descending)
            std::reverse(values.begin(), values.end());
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << order.sort;
        EXPECT_LT(values.front(), values.back()) << order.sort;
    }
}

TEST(MaterialSearch, ChecksKeySignatureAdzoneAndArguments)
{
    RunningSandbox sandbox;
    const Params good = materialQuery({{"q", "连衣裙"}});
    // The signature of the good query, computed once and reused after the query is changed, so
    // each altered query carries a stale sign and must get code 25.
    const std::string goodSign = clientSignature(good, std::string(kDefaultAppSecret));
    const struct {
        std::string label;
        std::string target;
        int code;  // 0: an answer
        std::string subCode;
    } cases[] = {
        {"awkward keyword", signedTarget(materialQuery({{"q", "T恤 a=b&c 100%+1"}})), 0, ""},
        {"keyword and category", signedTarget(materialQuery({{"q", "裙"}, {"cat", "50010000"}})), 0,
         ""},
        {"no sort", signedTarget(good), 0, ""},
        {"other secret", targetWithSign(good, clientSignature(good, "other")), 25, ""},
        {"value changed after signing", targetWithSign(with(good, "page_no", "2"), goodSign), 25,
         ""},
        {"filter added after signing", targetWithSign(with(good, "has_coupon", "true"), goodSign),
         25, ""},
        {"price with cents", signedTarget(with(good, "start_price", "9.9")), 41,
         "isv.invalid-parameter:start_price"},
        {"flag neither true nor false", signedTarget(with(good, "is_tmall", "1")), 41,
         "isv.invalid-parameter:is_tmall"},
        {"unknown app key", signedTarget(with(good, "app_key", "99999999")), 29, ""},
        {"neither q nor cat", signedTarget(materialQuery()), 40, "isv.missing-parameter:q"},
        {"empty q", signedTarget(materialQuery({{"q", ""}})), 40, "isv.missing-parameter:q"},
        {"page_size 101", signedTarget(with(good, "page_size", "101")), 41,
         "isv.invalid-parameter:page_size"},
        {"page_no 0", signedTarget(with(good, "page_no", "0")), 41,
         "isv.invalid-parameter:page_no"},
        {"unknown sort", signedTarget(with(good, "sort", "credit_desc")), 41,
         "isv.invalid-parameter:sort"},
        {"bad cat", signedTarget(materialQuery({{"cat", "1,x"}})), 41, "isv.invalid-parameter:cat"},
    };
    for (const auto &c : cases) {
        const pugi::xml_document doc = parseXml(sandbox.get(c.target).body);
        // Code 0 marks a case that must get a search answer; for the others, sub_code must match
        // exactly, empty included.
        if (c.code == 0) {
            EXPECT_TRUE(doc.child(kRoot)) << c.label;
            continue;
        }
        EXPECT_EQ(doc.child("error_response").child("code").text().as_int(), c.code) << c.label;
        EXPECT_EQ(std::string(doc.child("error_response").child("sub_code").text().get()),
                  c.subCode)
            << c.label;
    }

    // A wrong adzone, an empty one and none at all each get the same fixed body.
    for (const std::optional<std::string> &adzone :
         {std::optional<std::string>("10002"), std::optional<std::string>(""),
          std::optional<std::string>()})
        EXPECT_EQ(sandbox.get(signedTarget(with(good, "adzone_id", adzone))).body, kWrongAdzone)
            << adzone.value_or("(absent)");
}

TEST(MaterialSearch, TheAdzoneIdIsTheSandboxsOwn)
{
    SandboxConfig config;
    config.adzoneId = "4242";
    // With the sandbox's adzone set to 4242, the default query's adzone no longer matches; adding
    // 4242 makes errorCode 0, meaning no error_response.
    RunningSandbox sandbox(config);
    const Params query = materialQuery({{"q", "包"}});
    EXPECT_EQ(sandbox.get(signedTarget(query)).body, kWrongAdzone);
    EXPECT_EQ(errorCode(sandbox.get(signedTarget(with(query, "adzone_id", "4242"))).body), 0);
}

// The search asks for items with coupons, so every item should have a coupon_share_url to follow.
TEST(MaterialSearch, EveryAddressOfAnItemIsServedByTheSandbox)
{
    RunningSandbox sandbox;
    const pugi::xml_document doc =
        parseXml(sandbox
                     .get(signedTarget(
                         materialQuery({{"q", "包"}, {"page_size", "3"}, {"has_coupon", "true"}})))
                     .body);
    const auto items = mapData(doc);
    ASSERT_EQ(items.size(), 3u);
    const std::string base = sandbox.server().baseUrl();
    for (const pugi::xml_node item : items) {
        const std::string id = at(item, {"item_id"});
        const Item *found = sandbox.server().catalogue().findOpaqueItem(id);
        ASSERT_NE(found, nullptr);
        // Each address as the client takes it from the answer (the picture with the size the
        // list asks for), and the cash-back and shop addresses made from the item's fields with
        // the prefixes the demo packs; every one is the sandbox's own and answers over its
        // plain HTTP.
        const struct {
            const char *kind;
            std::string address;
            std::string contentType;
            std::string shows;
        } addresses[] = {
            {"picture", at(item, {"item_basic_info", "pict_url"}) + "_310x310.jpg", "image/jpeg",
             ""},
            {"item page", at(item, {"publish_info", "click_url"}), "text/html; charset=utf-8",
             found->numIid},
            {"coupon page", at(item, {"publish_info", "coupon_share_url"}),
             "text/html; charset=utf-8", at(pathCoupon(item), {"promotion_desc"})},
            {"cash-back page", base + "/fanxian?id=" + id + "000150", "text/html; charset=utf-8",
             "1.50"},
            {"shop page", base + "/shop?sid=" + at(item, {"item_basic_info", "seller_id"}),
             "text/html; charset=utf-8",
             sandbox.server().catalogue().sellers()[found->seller].nick},
        };
        for (const auto &a : addresses) {
            SCOPED_TRACE(std::string(a.kind) + " " + a.address);
            // Every address must start with the sandbox's base URL; stripping it leaves the target
            // for the test's own client.
            ASSERT_TRUE(a.address.starts_with(base + "/"));
            const auto answer = sandbox.get(a.address.substr(base.size()));
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(answer.get_header_value("Content-Type"), a.contentType);
            EXPECT_NE(answer.body.find(a.shows), std::string::npos);
        }
        const auto picture = sandbox.get("/pic/" + id + "_310x310.jpg");
        // The picture is a real JPEG whose header gives 310 by 310, and it has the same bytes as
        // the numeric id's _b.jpg picture.
        EXPECT_EQ(jpegSize(picture.body), std::make_pair(310, 310));
        EXPECT_EQ(picture.body, sandbox.get("/pic/" + found->numIid + "_b.jpg").body);
    }

    const std::string id = at(items.front(), {"item_id"});
    const std::string numIid = sandbox.server().catalogue().findOpaqueItem(id)->numIid;
    // Each mismatch answers 404: a numeric id with the list size, an opaque id with _b, a damaged
    // id, no size suffix, and a click on an unknown id.
    for (const std::string &bad :
         {"/pic/" + numIid + "_310x310.jpg", "/pic/" + id + "_b.jpg",
          "/pic/" + id + "x_310x310.jpg", "/pic/" + id, "/click?id=" + id + "x"})
        EXPECT_EQ(sandbox.get(bad).status, 404) << bad;
}

}  // namespace
}  // namespace quenbo::sandbox::test
