/*
 * Checks the material-search method on the gateway side: its query elements and their fixed slots,
 * the address as the platform's md5 signature check takes it, and the reading of its answer.
 * Answers are built from small XML helpers. They are read either through the shared walker, which
 * turns each record into a pipe-separated line between batch markers, or directly through
 * ReadMaterialAnswer to inspect a record's fields. Caps on items, on promotions per list and on
 * text field bytes are each checked at their limits.
 */
#include "core/ucommon.h"
#include "gateway/gateway.h"
#include "gateway/material_search.h"
#include "gateway_test_support.h"
#include "item_answer_walk.h"
#include "platform/xml_document.h"
#include "sandbox/query_string.h"
#include "sandbox/signature.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quenbo {
namespace {

constexpr const char *kOpaqueId = "e3R0dpHDtdmy9egpXuXoBFzt0-wKgkm2tQZ6kpryRf9";

// The value of the first parameter with this name; empty when there is none.
std::string value(const sandbox::QueryParams &params, std::string_view name)
{
    // Only the first match is returned, so a repeated parameter shows its first value.
    for (const auto &[key, text] : params)
        if (key == name)
            return text;
    return {};
}

TEST(MaterialQueryElements, CarryTheSearchAndTheItemMethodsFiltersInTheirOrder)
{
    MaterialQueryInput input{
        {"K", "nick", SearchMode::Keyword, "ab", "77", 3, "2026-12-11 08:00:00"},
        "321",
        MaterialSort::Platform,
        {}};
    // Twenty slots in name order, with unset options left as empty strings so each element keeps
    // its index. Slot 2 holds the category and slot 12 the keyword, and with Platform ordering the
    // sort slot (15) is empty.
    const std::vector<std::string> expected = {"adzone_id=321",
                                               "&app_key=K",
                                               "",
                                               "&end_price=500000",
                                               "&end_tk_rate=9500",
                                               "&format=xml",
                                               "",
                                               "",
                                               "&method=taobao.tbk.dg.material.optional.upgrade",
                                               "",
                                               "&page_no=3",
                                               "&page_size=40",
                                               "&q=ab",
                                               "&sign=",
                                               "&sign_method=md5",
                                               "",
                                               "&start_price=1",
                                               "&start_tk_rate=1000",
                                               "&timestamp=2026-12-11 08:00:00",
                                               "&v=2.0"};
    EXPECT_EQ(MaterialQueryElements(input), expected);

    // Each order and each filter has its row in the search query's table.
    const struct {
        SearchMode mode;
        std::string category, keyword;
    } cases[] = {
        {SearchMode::Category, "&cat=77", ""},
        {SearchMode::Keyword, "", "&q=ab"},
        {SearchMode::None, "", ""},
    };
    for (const auto &c : cases) {
        // The mode is traced as its number.
        SCOPED_TRACE(int(c.mode));
        input.search.mode = c.mode;
        const std::vector<std::string> elements = MaterialQueryElements(input);
        EXPECT_EQ(elements[2], c.category);
        EXPECT_EQ(elements[12], c.keyword);
    }
}

TEST(MaterialQueryAddress, IsSignedAsThePlatformChecksIt)
{
    // Sets the method to the material one, which the test then expects in the built address.
    const testsupport::ProgramCommon program(
        {{"App_Key", "10000001"},
         {"ItemMethod", "taobao.tbk.dg.material.optional.upgrade"},
         {"AdzoneId", "10001"}});
    const TCommon &common = program.common();
    const Gateway gateway(common);
    for (ItemQuery query :
         {ItemQuery::keywordSearch("连衣 裙&x=1"), ItemQuery::categorySearch("50010")}) {
        query.pageNo = 2;
        query.sort = MaterialSort::SalesDescending;
        const std::string address = gateway.itemQueryAddress(query);
        ASSERT_TRUE(address.starts_with(common.Signer().gatewayUrl())) << address;
        const sandbox::QueryParams params = sandbox::parseQuery(sandbox::queryOf(address));
        // The sandbox recomputes the md5 signature from the decoded parameters and the app secret,
        // then compares it with the sign that was sent.
        EXPECT_TRUE(
            sandbox::signatureMatches(params, common.Settings.AppSecret, value(params, "sign")))
            << address;
        EXPECT_EQ(value(params, "method"), "taobao.tbk.dg.material.optional.upgrade");
        EXPECT_EQ(value(params, "adzone_id"), "10001");
        // SalesDescending is expected on the wire as "total_sales_des".
        EXPECT_EQ(value(params, "sort"), "total_sales_des");
        EXPECT_EQ(value(params, "page_no"), "2");
        EXPECT_EQ(value(params, "sign_method"), "md5");
        if (query.mode == SearchMode::Keyword)
            EXPECT_EQ(value(params, "q"), "连衣裙&x=1");
        else
            EXPECT_EQ(value(params, "cat"), "50010");
    }
}

// The page of a material answer: "[" and "]" around the batch, each record as
// "id|title|nick|price|commission|cashback|credit|volume|location|click|shop|picUrl+suffix|hasPicture".
std::vector<std::string> walk(const std::string &xml)
{
    // Each record's job must carry the record's id and picture address; the line shows the picture
    // with the job's suffix appended.
    return testsupport::walkItemAnswer(xml, [](const TTaoBaoData &r, const TDownPic &job) {
        EXPECT_EQ(job.NumIid, r.NumIid);
        EXPECT_EQ(job.PicUrl, r.PicUrl);
        std::ostringstream text;
        text << r.NumIid << '|' << r.Title << '|' << r.Nick << '|' << r.Price << '|' << r.Commission
             << '|' << r.CashBack << '|' << r.CreditScore << '|' << r.Volume << '|' << r.Location
             << '|' << r.ClickUrl << '|' << r.ShopClickUrl << '|' << job.PicUrl + job.PicSuffix
             << '|' << r.HasPicture;
        return text.str();
    });
}

std::string answer(const std::string &items)
{
    // Items sit in result_list, followed by a total and a request id, and an XML comment follows
    // the root element.
    return "<tbk_dg_material_optional_upgrade_response><result_list list=\"true\">" + items +
           "</result_list><total_results>1</total_results><request_id>r</request_id>"
           "</tbk_dg_material_optional_upgrade_response><!--top011-->";
}

TEST(ReadMaterialAnswer, MapsTheNestedFieldsToTheListsRecords)
{
    const std::string full =
        std::string("<map_data><item_id>") + kOpaqueId +
        "</item_id><item_basic_info><title>&lt;span class=H&gt;连衣裙&lt;/span&gt; 新款</title>"
        "<pict_url>//img.example/i/1.jpg</pict_url><shop_title>某某旗舰店</shop_title>"
        "<seller_id>9</seller_id><user_type>1</user_type><volume>1234</volume>"
        "<provcity>浙江 杭州</provcity></item_basic_info><price_promotion_info>"
        "<reserve_price>199.00</reserve_price><zk_final_price>88.00</zk_final_price>"
        "<final_promotion_price>78.00</final_promotion_price></price_promotion_info>"
        "<publish_info><click_url>//s.click.example/t?e=1</click_url>"
        "<coupon_share_url>//uland.example/c</coupon_share_url><income_rate>15.5</income_rate>"
        "<income_info><commission_amount>13.64</commission_amount></income_info>"
        "</publish_info></map_data>";
    // In the full item the title is decoded and stripped of its span marks, nick takes shop_title,
    // and price is zk_final_price. The commission is commission_amount 13.64, with a cash-back of
    // 6.82, half of it, and credit is not read, so 0. Location is provcity, and addresses starting
    // with "//" gain "https:". The shop link stays empty, the picture gets "_310x310.jpg", and a
    // picture address sets HasPicture.
    const struct {
        const char *name;
        std::string xml;
        std::vector<std::string> events;
    } cases[] = {
        {"every field",
         answer(full),
         {"[",
          std::string(kOpaqueId) +
              "|连衣裙 新款|某某旗舰店|88.00|13.64|6.82|0|1234|浙江 杭州|https://s.click.example/"
              "t?e=1||https://img.example/i/1.jpg_310x310.jpg|1",
          "]"}},
        {"no income rate, full addresses, a price that is no number",
         answer("<map_data><item_id>7</item_id><item_basic_info><pict_url>http://p/7</pict_url>"
                "</item_basic_info><price_promotion_info><zk_final_price>面议</zk_final_price>"
                "</price_promotion_info><publish_info><click_url>http://c/7</click_url>"
                "</publish_info></map_data>"),
         {"[", "7|||面议|0|0|0|0||http://c/7||http://p/7_310x310.jpg|1", "]"}},
        {"an id of other bytes is kept as text",
         answer("<map_data><item_id>../a b</item_id></map_data>"),
         {"[", "../a b||||0|0|0|0||||_310x310.jpg|0", "]"}},
        {"a group within a group is not read",
         answer("<map_data><item_basic_info><item_basic_info><title>deep</title>"
                "</item_basic_info></item_basic_info></map_data>"),
         {"[", "||||0|0|0|0||||_310x310.jpg|0", "]"}},
        {"an empty result leaves the list out",
         "<tbk_dg_material_optional_upgrade_response><total_results>0</total_results>"
         "<request_id>r</request_id></tbk_dg_material_optional_upgrade_response>",
         {}},
        {"a refusal",
         "<error_response><code>15</code><msg>Remote service error</msg><sub_code>2</sub_code>"
         "<sub_msg>pid不正确，请检查是否输入了正确的adzoneId和siteId</sub_msg></error_response>",
         {}},
    };
    // Full http addresses are kept as given, and a price that is no number stays as text. Without
    // a picture the suffix is still appended to an empty address and HasPicture is 0. A group
    // nested in a group is ignored, and an answer without result_list, or a refusal, gives no
    // events.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(walk(c.xml), c.events);
    }
}

TEST(ReadMaterialAnswer, NamesTheShopsKind)
{
    // Only user_type 1 and 0 name a kind; any other number, non-digit text or a missing element
    // gives Unknown.
    const std::pair<const char *, ShopKind> cases[] = {
        {"<user_type>1</user_type>", ShopKind::Tmall},
        {"<user_type>0</user_type>", ShopKind::Taobao},
        {"<user_type>3</user_type>", ShopKind::Unknown},
        {"<user_type>天猫</user_type>", ShopKind::Unknown},
        {"", ShopKind::Unknown}};
    for (const auto &[field, kind] : cases) {
        XmlDocument document;
        document.loadFromText(
            answer(std::string("<map_data><item_id>1</item_id><item_basic_info>") + field +
                   "</item_basic_info></map_data>"));
        // Read directly, because the walker's line does not show the Shop field.
        const ItemPage page = ReadMaterialAnswer(document.documentElement());
        ASSERT_EQ(page.records.size(), 1u) << field;
        EXPECT_EQ(page.records[0].Shop, kind) << field;
    }
}

// One promotion as "title/desc/fee/start/end/id".
std::string describe(const TPromotion &p)
{
    // Start and End are printed as numbers of seconds, 0 when the answer gave none that could be
    // read.
    return p.Title + '/' + p.Desc + '/' + p.Fee + '/' + std::to_string(p.Start) + '/' +
           std::to_string(p.End) + '/' + p.Id;
}

// The page of a material answer as what its records say of the price: for each record
// "final|coupon address|promotions|further promotions", the promotions joined by ";".
std::vector<std::string> walkPrices(const std::string &xml)
{
    return testsupport::walkItemAnswer(xml, [](const TTaoBaoData &r, const TDownPic &) {
        const auto join = [](const std::vector<TPromotion> &promotions) {
            std::string text;
            for (const TPromotion &p : promotions)
                text += (text.empty() ? "" : ";") + describe(p);
            return text;
        };
        return r.FinalPrice + '|' + r.CouponUrl + '|' + join(r.Promotions) + '|' +
               join(r.MorePromotions);
    });
}

// One item whose price_promotion_info holds prices and whose publish_info holds publish.
std::string priced(const std::string &prices, const std::string &publish = "")
{
    // Both groups are always present, even when empty, so only the given contents vary between
    // cases.
    return answer("<map_data><item_id>1</item_id><price_promotion_info>" + prices +
                  "</price_promotion_info><publish_info>" + publish + "</publish_info></map_data>");
}

// The list whose entries fill Promotions.
std::string pathList(const std::string &entries)
{
    return "<final_promotion_path_list>" + entries + "</final_promotion_path_list>";
}

std::string pathEntry(const std::string &fields)
{
    return "<final_promotion_path_map_data>" + fields + "</final_promotion_path_map_data>";
}

// An entry of more_promotion_list, whose entries fill MorePromotions.
std::string moreEntry(const std::string &fields)
{
    return "<more_promotion_map_data>" + fields + "</more_promotion_map_data>";
}

TEST(ReadMaterialAnswer, ReadsThePromotionsOnTheWayToTheFinalPrice)
{
    // The times are in milliseconds: 1798646400000 reads as 1798646400 seconds.
    const std::string coupon =
        "<promotion_title>商品券</promotion_title><promotion_desc>满129减30</promotion_desc>"
        "<promotion_fee>30</promotion_fee><promotion_start_time>1798646400000"
        "</promotion_start_time><promotion_end_time>1798732799000</promotion_end_time>"
        "<promotion_id>c1</promotion_id>";
    // The coupon address gains "https:", and more_promotion_list entries fill the second list. A
    // promotion lacking fee, description, times or id reads those as empty text or 0, and an end
    // time given as a bare day reads as that day's last second. Entries other than
    // final_promotion_path_map_data, elements nested inside an entry, and a coupon_share_url
    // inside coupon_info are not read.
    const struct {
        const char *name;
        std::string xml;
        std::string record;
    } cases[] = {
        {"a coupon",
         priced("<zk_final_price>129.00</zk_final_price><final_promotion_price>99.00"
                "</final_promotion_price>" +
                    pathList(pathEntry(coupon)),
                "<coupon_share_url>//uland.example/c?e=1</coupon_share_url>"),
         "99.00|https://uland.example/c?e=1|商品券/满129减30/30/1798646400/1798732799/c1|"},
        {"two discounts, one without a fee, and a further one",
         priced("<final_promotion_price>89.00</final_promotion_price>" +
                pathList(pathEntry("<promotion_title>跨店满减</promotion_title><promotion_desc>"
                                   "每满200减10</promotion_desc><promotion_fee>10.00"
                                   "</promotion_fee>") +
                         pathEntry("<promotion_title>单品直降</promotion_title>")) +
                "<more_promotion_list>" +
                moreEntry("<promotion_title>淘金币</promotion_title><promotion_id>m"
                          "</promotion_id>") +
                "</more_promotion_list>"),
         "89.00||跨店满减/每满200减10/10.00/0/0/;单品直降///0/0/|淘金币///0/0/m"},
        {"an expired coupon is read as it is",
         priced(pathList(pathEntry("<promotion_title>商品券</promotion_title>"
                                   "<promotion_end_time>2020-01-01</promotion_end_time>"))),
         "||商品券///0/1577894399/|"},
        {"unknown elements are ignored",
         priced("<promotion_tag_list><promotion_tag>新</promotion_tag></promotion_tag_list>" +
                    pathList("<other_map_data><promotion_title>x</promotion_title>"
                             "</other_map_data>" +
                             pathEntry("<promotion_title>商品券</promotion_title><promotion_level>"
                                       "<id>9</id></promotion_level><sub_fee>1</sub_fee>")),
                "<coupon_info><coupon_share_url>//deep</coupon_share_url></coupon_info>"),
         "||商品券///0/0/|"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(walkPrices(c.xml), (std::vector<std::string>{"[", c.record, "]"}));
    }
}

TEST(ReadMaterialAnswer, ReadsEachFormOfAPromotionsTimes)
{
    // 2026-12-31 23:59:59 and 00:00:00 in China time.
    const std::string last = "1798732799", first = "1798646400";
    const struct {
        std::string text, start, end;
    } cases[] = {
        {"1798732799000", last, last},
        {"1798732799999", last, last},
        {"1798732799", last, last},
        {" 1798732799 ", last, last},
        {"2026-12-31 23:59:59", last, last},
        {"2026-12-31", first, last},
        {"1970-01-01 08:00:01", "1", "1"},
        {"", "0", "0"},
        {"179873279", "0", "0"},
        {"17987327990", "0", "0"},
        {"1798732799.0", "0", "0"},
        {"-798732799", "0", "0"},
        {"2026-02-29", "0", "0"},
        {"2026-12-31 24:00:00", "0", "0"},
        {"2026-12-31T23:59:59", "0", "0"},
        {"2026/12/31", "0", "0"},
        {"1969-12-31", "0", "0"},
        {"2026年12月31日", "0", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Start and end get the same text, so each case shows how one form reads both as a start
        // and as an end.
        const std::string xml = priced(pathList(pathEntry("<promotion_start_time>" + c.text +
                                                          "</promotion_start_time>"
                                                          "<promotion_end_time>" +
                                                          c.text + "</promotion_end_time>")));
        EXPECT_EQ(walkPrices(xml),
                  (std::vector<std::string>{"[", "||///" + c.start + "/" + c.end + "/|", "]"}));
    }
}

TEST(ReadMaterialAnswer, HoldsAtMostTheCappedPromotionsOfEachList)
{
    // The first entry also has a description above the cap of every text field.
    const std::string longDesc(kMaxFieldBytes + 10, 'x');
    // Each list gets three entries more than the cap, with ids counting from 0.
    std::string path = pathEntry("<promotion_id>0</promotion_id><promotion_desc>" + longDesc +
                                 "</promotion_desc>");
    std::string more = moreEntry("<promotion_id>0</promotion_id>");
    for (std::size_t i = 1; i < kMaxPromotionsPerList + 3; ++i) {
        const std::string id = "<promotion_id>" + std::to_string(i) + "</promotion_id>";
        path += pathEntry(id);
        more += moreEntry(id);
    }
    XmlDocument document;
    document.loadFromText(
        priced(pathList(path) + "<more_promotion_list>" + more + "</more_promotion_list>"));
    const ItemPage page = ReadMaterialAnswer(document.documentElement());
    ASSERT_EQ(page.records.size(), 1u);
    const TTaoBaoData &record = page.records[0];
    // The first entries, in the answer's order.
    for (const std::vector<TPromotion> *list : {&record.Promotions, &record.MorePromotions}) {
        // Only the first kMaxPromotionsPerList entries are kept, in answer order, so the ids run
        // from 0 to the cap minus 1.
        ASSERT_EQ(list->size(), kMaxPromotionsPerList);
        EXPECT_EQ(list->front().Id, "0");
        EXPECT_EQ(list->back().Id, std::to_string(kMaxPromotionsPerList - 1));
    }
    // The over-long all-ASCII description is cut to exactly kMaxFieldBytes bytes.
    EXPECT_EQ(record.Promotions[0].Desc, longDesc.substr(0, kMaxFieldBytes));
}

TEST(ReadMaterialAnswer, ReadsAtMostTheCappedItems)
{
    std::string items;
    // Five items more than the cap, with ids from 0.
    for (std::size_t i = 0; i < kMaxAnswerItems + 5; ++i)
        items += "<map_data><item_id>" + std::to_string(i) + "</item_id></map_data>";
    const std::vector<std::string> seen = walk(answer(items));
    // The capped number of records, plus one "[" and one "]".
    ASSERT_EQ(seen.size(), kMaxAnswerItems + 2);
    // The first items of the answer, in its order.
    EXPECT_TRUE(seen[1].starts_with("0|")) << seen[1];
    // seen[kMaxAnswerItems] is the last record before "]", holding id kMaxAnswerItems − 1.
    EXPECT_TRUE(seen[kMaxAnswerItems].starts_with(std::to_string(kMaxAnswerItems - 1) + "|"))
        << seen[kMaxAnswerItems];
}

}  // namespace
}  // namespace quenbo
