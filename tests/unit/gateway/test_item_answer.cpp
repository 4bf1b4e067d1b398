/*
 * Checks how item-search answers are read into records, each paired with its TDownPic job, and how
 * StripTitleMarkup removes highlight marks from titles. Each test builds answer XML and hands it
 * to the shared walker. It then compares the events that come back: "[" and "]" for each container
 * opened and closed, and one string per record made by a describe callback. Table-driven cases
 * cover text and number parsing, repeated fields, byte caps on text fields, caps on items and
 * containers, the answer's total, and the order in which title marks are deleted.
 */
#include "gateway/item_query.h"
#include "gateway/material_search.h"
#include "item_answer_walk.h"
#include "platform/xml_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>

namespace quenbo {
namespace {

using Describe = testsupport::DescribeItem;

// The page of the answer xml: "[" and "]" around each batch, each record as describe gives it.
std::vector<std::string> walk(const std::string &xml, const Describe &describe)
{
    // Every test here goes through the shared walker, so all of them see records in one event
    // format, and describe alone decides what each record contributes.
    return testsupport::walkItemAnswer(xml, describe);
}

// An answer of one item with the given children.
std::string oneItem(const std::string &children)
{
    // Wraps the children in a root, one container and one item, so a case gives exactly one batch
    // of one record: "[", the record, "]".
    return "<r><taobaoke_items><taobaoke_item>" + children +
           "</taobaoke_item></taobaoke_items></r>";
}

// A number as the shortest text of six significant digits.
std::string number(double value)
{
    // This uses default stream formatting, so 3.00 prints as "3" and 1.5 as "1.5"; the expected
    // strings below depend on that.
    std::ostringstream text;
    text << value;
    return text.str();
}

// Builds texts of exact byte lengths, and titles holding many marks, by joining copies of piece.
std::string repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The record's field that the answer element name fills, as text; "commission" gives the
// commission and the cash-back made from it.
std::string fieldOf(const TTaoBaoData &r, const TDownPic &job, std::string_view name)
{
    if (name == "click_url")
        return r.ClickUrl;
    if (name == "commission")
        return number(r.Commission) + " " + number(r.CashBack);
    if (name == "item_location")
        return r.Location;
    if (name == "nick")
        return r.Nick;
    // Fields read into both the record and its job come back as both values joined by a space, so
    // one comparison also checks that the two agree.
    if (name == "num_iid")
        return r.NumIid + " " + job.NumIid;
    if (name == "price")
        return r.Price;
    if (name == "pic_url")
        return r.PicUrl + " " + job.PicUrl;
    if (name == "seller_credit_score")
        return std::to_string(r.CreditScore);
    if (name == "shop_click_url")
        return r.ShopClickUrl;
    if (name == "title")
        return r.Title;
    if (name == "volume")
        return std::to_string(r.Volume);
    // An unknown name gives text that no expected value holds, so a misspelt field in a case fails
    // instead of passing.
    return "no such field";
}

TEST(ReadItemAnswer, ReadsWhatIsThere)
{
    // In "markup and numbers" the entities decode to "<span class=H>A</span> &amp; B<SPAN
    // class=H>". Stripping then deletes the lower-case span marks and "&amp;" but keeps the
    // upper-case tag, which leaves "A  B<SPAN class=H>". The expected commission 3 gives a
    // cash-back of 1.5. A non-numeric commission, a fractional credit score and a non-numeric
    // volume all read as 0, while the price is kept as text.
    const struct {
        const char *name;
        std::string xml;
        // Per record "id|title|commission|cashback|credit|volume|price|picUrl|hasPicture";
        // per batch "[" and "]".
        std::vector<std::string> events;
    } cases[] = {
        {"markup and numbers",
         oneItem("<num_iid>1</num_iid>"
                 "<title>&lt;span class=H&gt;A&lt;/span&gt; &amp;amp; B&lt;SPAN class=H&gt;</title>"
                 "<commission>3.00</commission><seller_credit_score>12</seller_credit_score>"
                 "<volume>7</volume><price>12.50</price><pic_url>http://p/1.jpg</pic_url>"),
         {"[", "1|A  B<SPAN class=H>|3|1.5|12|7|12.50|http://p/1.jpg|1", "]"}},
        {"numbers that are not numbers",
         oneItem("<num_iid>2</num_iid><commission>abc</commission>"
                 "<seller_credit_score>1.5</seller_credit_score><volume>x</volume>"
                 "<price>面议</price>"),
         {"[", "2||0|0|0|0|面议||0", "]"}},
        {"without num_iid or pic_url, later element wins",
         oneItem("<nick>a</nick><title>t1</title><title>t2</title>"),
         {"[", "|t2|0|0|0|0|||0", "]"}},
        {"two containers, other elements skipped",
         "<r><total_results>2</total_results><taobaoke_items/><x><taobaoke_items>"
         "<taobaoke_item><num_iid>9</num_iid></taobaoke_item></taobaoke_items></x>"
         "<taobaoke_items><item><num_iid>8</num_iid></item><taobaoke_item><NUM_IID>3</NUM_IID>"
         "</taobaoke_item></taobaoke_items></r>",
         {"[", "]", "[", "||0|0|0|0|||0", "]"}},
        {"error answer",
         "<error_response><code>40</code><msg>Missing required arguments</msg></error_response>",
         {}},
    };
    // In "two containers", a taobaoke_items nested under another element is not read, an <item>
    // child is skipped, and NUM_IID does not match num_iid. That case therefore yields one empty
    // batch and then one batch holding one empty record.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // In every case, the record's job must carry the same id and picture address as the record
        // itself.
        const auto describe = [](const TTaoBaoData &r, const TDownPic &job) {
            EXPECT_EQ(job.NumIid, r.NumIid);
            EXPECT_EQ(job.PicUrl, r.PicUrl);
            return r.NumIid + "|" + r.Title + "|" + number(r.Commission) + "|" +
                   number(r.CashBack) + "|" + std::to_string(r.CreditScore) + "|" +
                   std::to_string(r.Volume) + "|" + r.Price + "|" + r.PicUrl + "|" +
                   (r.HasPicture ? "1" : "0");
        };
        // An error answer has no containers, so it gives no events at all, not even an empty
        // batch.
        EXPECT_EQ(walk(c.xml, describe), c.events);
    }
}

TEST(ReadItemAnswer, LaterValueOfARepeatedFieldWins)
{
    // A later value that is not a number resets commission, credit and volume to 0, and a later
    // empty nick clears the earlier one.
    const struct {
        const char *name;
        std::string field;
        std::string earlier;
        std::string later;
        std::string read;  // as fieldOf gives it
    } cases[] = {
        {"click_url", "click_url", "http://c/1", "http://c/2", "http://c/2"},
        {"commission", "commission", "4.00", "3.00", "3 1.5"},
        {"commission, later not a number", "commission", "4.00", "x", "0 0"},
        {"item_location", "item_location", "上海", "浙江 杭州", "浙江 杭州"},
        {"nick", "nick", "甲", "乙", "乙"},
        {"nick, later empty", "nick", "甲", "", ""},
        {"num_iid", "num_iid", "5", "6", "6 6"},
        {"price", "price", "9.90", "12.50", "12.50"},
        {"pic_url", "pic_url", "http://p/1.jpg", "http://p/2.jpg", "http://p/2.jpg http://p/2.jpg"},
        {"seller_credit_score", "seller_credit_score", "3", "12", "12"},
        {"seller_credit_score, later not a number", "seller_credit_score", "3", "x", "0"},
        {"shop_click_url", "shop_click_url", "http://s/1", "http://s/2", "http://s/2"},
        {"title", "title", "t1", "&lt;span class=H&gt;t2&lt;/span&gt;", "t2"},
        {"volume", "volume", "7", "70", "70"},
        {"volume, later not a number", "volume", "7", "x", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each item except in the num_iid case gets an id, and <x/> sits between the two copies.
        // This shows that an unrelated element in between does not stop the later value from
        // replacing the earlier one.
        const std::string other = c.field == "num_iid" ? "" : "<num_iid>1</num_iid>";
        const std::string xml = oneItem(other + "<" + c.field + ">" + c.earlier + "</" + c.field +
                                        "><x/><" + c.field + ">" + c.later + "</" + c.field + ">");
        const auto describe = [&](const TTaoBaoData &r, const TDownPic &job) {
            return fieldOf(r, job, c.field);
        };
        EXPECT_EQ(walk(xml, describe), (std::vector<std::string>{"[", c.read, "]"}));
    }
}

TEST(ReadItemAnswer, GivesTheRecordsInAnswerOrderWithTheirJobs)
{
    // Ids out of numeric order, an item whose id repeats, and an empty container between two.
    const std::string xml =
        "<r><taobaoke_items><taobaoke_item><num_iid>5</num_iid><num_iid>6</num_iid><title>t</title>"
        "</taobaoke_item><taobaoke_item><num_iid>31</num_iid><pic_url>http://p/31.jpg</pic_url>"
        "</taobaoke_item></taobaoke_items><taobaoke_items/><taobaoke_items><taobaoke_item>"
        "<num_iid>2</num_iid></taobaoke_item></taobaoke_items></r>";
    const auto describe = [](const TTaoBaoData &r, const TDownPic &job) {
        return r.NumIid + " " + job.NumIid + " " + job.PicUrl;
    };
    EXPECT_EQ(walk(xml, describe), (std::vector<std::string>{"[", "6 6 ", "31 31 http://p/31.jpg",
                                                             "]", "[", "]", "[", "2 2 ", "]"}));
}

TEST(ReadItemAnswer, CutsLongTextFieldsOnACharacterBoundary)
{
    // Three-byte characters put the limit inside one character.
    const std::string han = "连";
    // fit is how many whole three-byte characters fit within the limit L; since L = 3·fit + 1
    // (checked next), fit characters take L − 1 bytes.
    const std::size_t fit = kMaxFieldBytes / han.size();
    // This remainder makes both cut cases land mid-character. fit + 1 characters are L + 2 bytes,
    // so the limit falls inside the last one and that character is dropped. "ab" plus fit
    // characters are L + 1 bytes, and the last character spans bytes L − 2 to L, so it is dropped
    // too, leaving fit − 1.
    static_assert(kMaxFieldBytes % 3 == 1);
    const struct {
        const char *name;
        std::string text;
        std::string kept;
    } lengths[] = {
        {"short", "连衣裙 a&b", "连衣裙 a&b"},
        {"at the limit", std::string(kMaxFieldBytes, 'a'), std::string(kMaxFieldBytes, 'a')},
        {"one byte over", std::string(kMaxFieldBytes + 1, 'a'), std::string(kMaxFieldBytes, 'a')},
        {"a character across the limit", repeated(han, fit + 1), repeated(han, fit)},
        {"the limit one byte into a character", "ab" + repeated(han, fit),
         "ab" + repeated(han, fit - 1)},
    };
    // Every text field is checked. num_iid and pic_url appear twice in fieldOf's text, once from
    // the record and once from the job, so both copies must be cut the same way.
    const char *const fields[] = {"click_url", "item_location", "nick",           "num_iid",
                                  "price",     "pic_url",       "shop_click_url", "title"};
    for (const char *field : fields) {
        for (const auto &c : lengths) {
            SCOPED_TRACE(std::string(field) + ": " + c.name);
            const auto describe = [&](const TTaoBaoData &r, const TDownPic &job) {
                return fieldOf(r, job, field);
            };
            const std::vector<std::string> seen = walk(
                oneItem("<" + std::string(field) + ">" + c.text + "</" + field + ">"), describe);
            // Stops the case before seen[1] is indexed if the walk did not give exactly one batch
            // of one record.
            ASSERT_EQ(seen.size(), 3u);
            const bool twice =
                std::string_view(field) == "num_iid" || std::string_view(field) == "pic_url";
            // Only the record line is compared; the batch markers around it are covered by the
            // size check.
            EXPECT_EQ(seen[1], twice ? c.kept + " " + c.kept : c.kept);
        }
    }
}

// An answer of containers holding the given numbers of items, their ids counting from 1.
std::string answerOf(const std::vector<std::size_t> &containers)
{
    // Ids run on across containers: {2, 1} puts items 1 and 2 in the first container and item 3 in
    // the second. This lets the kept items be compared with the sequence 1..n.
    std::string xml = "<r>";
    std::size_t id = 0;
    for (const std::size_t count : containers) {
        xml += "<taobaoke_items>";
        for (std::size_t i = 0; i < count; ++i)
            xml += "<taobaoke_item><num_iid>" + std::to_string(++id) + "</num_iid></taobaoke_item>";
        xml += "</taobaoke_items>";
    }
    return xml + "</r>";
}

TEST(ReadItemAnswer, ReadsAtMostTheCappedItemsInTheCappedContainers)
{
    const std::size_t items = kMaxAnswerItems;
    const std::size_t containers = kMaxAnswerContainers;
    // containers + 50 empty containers, with a single item in the first container past the
    // container cap.
    std::vector<std::size_t> overCap(containers + 50, 0);
    overCap[containers] = 1;
    // With {150, items − 150, 10} the item cap is met exactly at the end of the second container,
    // so the third is never opened. With {150, items − 100, items} the second container is cut
    // short but still closed. Twenty-five containers of items / 20 reach the item cap after
    // twenty, and overCap stops at the container cap before its only item. With one item per
    // container, whichever cap is smaller ends the reading.
    const struct {
        const char *name;
        std::vector<std::size_t> sizes;
        std::size_t read;     // items handed over, the first ones of the answer
        std::size_t batches;  // containers opened and closed
    } cases[] = {
        {"one container at the cap", {items}, items, 1},
        {"one container over the cap", {items + 50}, items, 1},
        {"the cap reached at a container's end", {150, items - 150, 10}, items, 2},
        {"the cap reached inside a container", {150, items - 100, items}, items, 2},
        {"many small containers", std::vector<std::size_t>(25, items / 20), items, 20},
        {"empty containers, an item in the first one over the cap", overCap, 0, containers},
        {"one item in each container", std::vector<std::size_t>(containers + 50, 1),
         std::min(items, containers), std::min(items, containers)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> seen = walk(
            answerOf(c.sizes), [](const TTaoBaoData &r, const TDownPic &) { return r.NumIid; });
        // Dropping the batch markers lets the items be compared with ids 1..read, which shows that
        // the kept items are the first ones in answer order.
        std::vector<std::string> ids;
        for (const std::string &event : seen)
            if (event != "[" && event != "]")
                ids.push_back(event);
        std::vector<std::string> expected;
        for (std::size_t id = 1; id <= c.read; ++id)
            expected.push_back(std::to_string(id));
        EXPECT_EQ(ids.size(), c.read);
        EXPECT_EQ(ids, expected);
        // Each batch must be both opened and closed, so the counts of "[" and of "]" must each
        // equal the expected batch count.
        EXPECT_EQ(std::size_t(std::count(seen.begin(), seen.end(), "[")), c.batches);
        EXPECT_EQ(std::size_t(std::count(seen.begin(), seen.end(), "]")), c.batches);
    }
}

TEST(ReadAnyItemAnswer, GivesTheTotalWhenTheAnswerSaysIt)
{
    // items and material open the response root of each method; most cases put total_results as a
    // direct child of that root.
    const std::string items = "<taobaoke_items_get_response><taobaoke_items/>";
    const std::string itemsEnd = "</taobaoke_items_get_response>";
    const std::string material = "<tbk_dg_material_optional_upgrade_response>";
    const std::string materialEnd = "<request_id>r</request_id>"
                                    "</tbk_dg_material_optional_upgrade_response>";
    const struct {
        const char *name;
        std::string xml;
        std::optional<std::int64_t> total;
    } cases[] = {
        {"item method", items + "<total_results>1234</total_results>" + itemsEnd, 1234},
        {"item method, none found", items + "<total_results>0</total_results>" + itemsEnd, 0},
        {"item method, no total", items + itemsEnd, std::nullopt},
        {"item method, not a number", items + "<total_results>12a</total_results>" + itemsEnd,
         std::nullopt},
        {"item method, empty", items + "<total_results/>" + itemsEnd, std::nullopt},
        {"item method, negative", items + "<total_results>-1</total_results>" + itemsEnd,
         std::nullopt},
        {"item method, not a whole number", items + "<total_results>2.5</total_results>" + itemsEnd,
         std::nullopt},
        {"item method, inside a container",
         "<r><taobaoke_items><total_results>9</total_results></taobaoke_items></r>", std::nullopt},
        {"item method, the later one of two",
         items + "<total_results>5</total_results><total_results>6</total_results>" + itemsEnd, 6},
        {"material search", material + "<total_results>35</total_results>" + materialEnd, 35},
        {"material search, no total", material + materialEnd, std::nullopt},
        {"material search, not a number",
         material + "<total_results>多</total_results>" + materialEnd, std::nullopt},
        {"material search, negative", material + "<total_results>-35</total_results>" + materialEnd,
         std::nullopt},
        {"a refusal", "<error_response><code>7</code><msg>App Call Limited</msg></error_response>",
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument document;
        document.loadFromText(c.xml);
        // A total is given only for whole, non-negative decimal text. Empty, fractional, negative
        // or non-digit text gives none, one placed inside a container is not taken, and of two
        // totals the later one counts.
        EXPECT_EQ(ReadAnyItemAnswer(document.documentElement()).totalResults, c.total);
    }
}

TEST(StripTitleMarkup, DeletesEachMarkInOnePassAfterTheOther)
{
    // Marks are deleted in passes, in a fixed order: "<span class=H>", then "</span>", then
    // "&amp;". Matching is exact, so "<SPAN", "&AMP;", "class=h" or a doubled blank stay. A mark
    // formed by a deletion survives if its own pass formed it, but a later pass removes it.
    // Deleting "<span class=H>" from "</sp<span class=H>an>" forms "</span>", which the next pass
    // removes.
    const struct {
        const char *title;
        const char *stripped;
    } cases[] = {
        {"", ""},
        {"连衣裙", "连衣裙"},
        {"<span class=H>连衣</span>裙", "连衣裙"},
        {"a &amp; b", "a  b"},
        {"<span class=H><span class=H>x</span></span>", "x"},
        {"<SPAN class=H>x</SPAN> &AMP;", "<SPAN class=H>x</SPAN> &AMP;"},
        {"<span class=h>x<span  class=H>", "<span class=h>x<span  class=H>"},
        {"<span class=H", "<span class=H"},
        // A mark that deleting another one forms is kept when the same pass made it ...
        {"<span <span class=H>class=H>", "<span class=H>"},
        {"</sp</span>an>", "</span>"},
        {"&amp;amp;", "amp;"},
        {"&am&amp;p;", "&amp;"},
        // ... and deleted by a later pass.
        {"</sp<span class=H>an>", ""},
        {"&a</span>mp;", ""},
        {"<span cl&amp;ass=H>", "<span class=H>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StripTitleMarkup(c.title), c.stripped) << c.title;
}

TEST(StripTitleMarkup, StripsATitleOfManyThousandsOfMarks)
{
    // Each repetition holds three marks, so 600,000 deletions must leave exactly one x per
    // repetition.
    const std::size_t marks = 200'000;
    EXPECT_EQ(StripTitleMarkup(repeated("<span class=H>x</span>&amp;", marks)),
              std::string(marks, 'x'));
}

}  // namespace
}  // namespace quenbo
