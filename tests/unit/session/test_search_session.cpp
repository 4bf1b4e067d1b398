/*
 * Tests SearchSession, which turns the window's commands into steps: load a query, refuse with a
 * message, or do nothing. Scripts play commands in order and end each Load step with beginLoad and
 * then finishLoad, either loaded or failed. After each step they check the page number, the paging
 * switch and the list shown. Separate tests cover newer loads superseding older ones, the last
 * page set by the item count, failed pages, when rows are kept, and the similar-items keyword.
 * describe turns each query into text, so expectations compare as strings.
 */
#include "session/search_session.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenbo {
namespace {

using Kind = SearchSession::Step::Kind;

// The names the scripts give the platform's orders and the orders of the rows on screen.
const std::pair<MaterialSort, std::string_view> kSortNames[] = {
    {MaterialSort::Platform, "platform"},          {MaterialSort::PriceAscending, "price-asc"},
    {MaterialSort::PriceDescending, "price-desc"}, {MaterialSort::CreditDescending, "credit-desc"},
    {MaterialSort::SalesDescending, "sales-desc"},
};
const std::pair<ItemSortKey, std::string_view> kRowKeyNames[] = {
    {ItemSortKey::Credit, "credit"},
    {ItemSortKey::Price, "price"},
    {ItemSortKey::Sales, "sales"},
    {ItemSortKey::CashBack, "cashback"},
};

// Unknown values print "?", and that text matches no expectation.
std::string sortName(MaterialSort sort)
{
    for (const auto &[value, name] : kSortNames)
        if (value == sort)
            return std::string(name);
    return "?";
}

MaterialSort sortNamed(std::string_view text)
{
    for (const auto &[value, name] : kSortNames)
        if (name == text)
            return value;
    // An unknown script name fails the test but returns Platform, so the script still runs to its
    // end.
    ADD_FAILURE() << "no order " << text;
    return MaterialSort::Platform;
}

// The key's name plus a direction, e.g. {Sales, false} gives "sales-desc".
std::string rowSortName(const RowSort &sort)
{
    for (const auto &[key, name] : kRowKeyNames)
        if (key == sort.key)
            return std::string(name) + (sort.ascending ? "-asc" : "-desc");
    return "?";
}

RowSort rowSortNamed(std::string_view text)
{
    // Tries every key in both directions through rowSortName, so parsing always agrees with
    // printing.
    for (const auto &[key, name] : kRowKeyNames)
        for (const bool ascending : {true, false})
            if (rowSortName({key, ascending}) == text)
                return {key, ascending};
    ADD_FAILURE() << "no row order " << text;
    return {};
}

// A search as mode/keyword/category/page, the start-up list as "list" and its address; then the
// platform's order when it is not its own, and the order of the rows on screen when there is one.
std::string describe(const ItemQuery &query)
{
    std::string text;
    // For example, a keyword search "a" at page 2 in price-asc order gives "keyword/a//2 by
    // price-asc". The empty category id leaves the double slash.
    if (query.isSearch())
        text = std::string(query.mode == SearchMode::Keyword ? "keyword" : "category") + "/" +
               query.keyword + "/" + query.categoryId + "/" + std::to_string(query.pageNo);
    else
        text = "list " + query.address;
    if (query.sort != MaterialSort::Platform)
        text += " by " + sortName(query.sort);
    if (query.rowSort)
        text += " rows " + rowSortName(*query.rowSort);
    return text;
}

// Each command of a script, how the window's load of a Load step ends, what the session must
// ask of the window, and the state once the load has ended.
struct Command {
    enum Kind {
        Startup,
        Keyword,
        Category,
        Previous,
        Next,
        Choose,
        Reload,
        OrderBy,
        SortRows,
        Favourites,
        Back
    } kind;
    // Keyword, category id, chosen page text, start-up address, or the name of an order.
    std::string text;
    // How the window's load ends; only Load steps use it.
    enum class Outcome { Loads, Fails } outcome = Outcome::Loads;
};

constexpr Command::Outcome kFails = Command::Outcome::Fails;

struct Expected {
    SearchSession::Step::Kind step;
    std::string queryOrMessage;  // the query loaded, described, or the refusal's message
    std::int32_t pageNo;
    bool paging;
    // Matches the session's shown() query, described.
    std::string shown;  // the query of the list shown, described; "" for none
};

struct Script {
    const char *name;
    std::vector<std::pair<Command, Expected>> steps;
};

// SortRows and Favourites return no step of their own. Their default-built Step is what the
// scripts expect as Nothing.
SearchSession::Step run(SearchSession &session, const Command &command)
{
    switch (command.kind) {
    case Command::Startup:
        return session.startupList(command.text);
    case Command::Keyword:
        return session.keywordSearch(command.text);
    case Command::Category:
        return session.categorySearch(command.text);
    case Command::Previous:
        return session.previousPage();
    case Command::Next:
        return session.nextPage();
    case Command::Choose:
        return session.choosePage(command.text);
    case Command::Reload:
        return session.reload();
    case Command::OrderBy:
        return session.orderBy(sortNamed(command.text));
    case Command::SortRows:
        session.sortRows(rowSortNamed(command.text));
        return {};
    case Command::Favourites:
        session.enterFavourites();
        return {};
    case Command::Back:
        return session.leaveFavourites();
    }
    return {};
}

const std::string kStartup = "http://host/index.xml";
const std::string kStartupList = "list " + kStartup;

// Each pair is a command and what must hold after it. The scripts show, among other things: page
// 99 is the last page without an item count; a chosen page past it, or a non-number, loads page 1;
// a failed first page turns paging off until a reload succeeds; a failed page leaves the last good
// page as the one to go on from.
const std::vector<Script> kScripts = {
    {"the start-up list is loaded as it is and has no pages",
     {{{Command::Startup, kStartup}, {Kind::Load, kStartupList, 1, false, kStartupList}},
      {{Command::Next, ""}, {Kind::Nothing, "", 1, false, kStartupList}},
      {{Command::Choose, "3"}, {Kind::Nothing, "", 1, false, kStartupList}}}},
    {"a keyword search trims the text and asks for page 1",
     {{{Command::Keyword, " \t连衣 裙\r\n"},
       {Kind::Load, "keyword/连衣 裙//1", 1, true, "keyword/连衣 裙//1"}}}},
    {"an empty text searches nothing; blanks only search an empty keyword",
     {{{Command::Keyword, ""}, {Kind::Nothing, "", 1, false, ""}},
      {{Command::Keyword, "   "}, {Kind::Load, "keyword///1", 1, true, "keyword///1"}}}},
    {"the ends of the page list are refused without a request",
     {{{Command::Keyword, "a"}, {Kind::Load, "keyword/a//1", 1, true, "keyword/a//1"}},
      {{Command::Previous, ""}, {Kind::Refuse, "第一页", 1, true, "keyword/a//1"}},
      {{Command::Choose, "99"}, {Kind::Load, "keyword/a//99", 99, true, "keyword/a//99"}},
      {{Command::Next, ""}, {Kind::Refuse, "最后一页", 99, true, "keyword/a//99"}},
      {{Command::Previous, ""}, {Kind::Load, "keyword/a//98", 98, true, "keyword/a//98"}}}},
    {"a new search starts at page 1 and paging goes on from there",
     {{{Command::Keyword, "T恤"}, {Kind::Load, "keyword/T恤//1", 1, true, "keyword/T恤//1"}},
      {{Command::Next, ""}, {Kind::Load, "keyword/T恤//2", 2, true, "keyword/T恤//2"}},
      {{Command::Next, ""}, {Kind::Load, "keyword/T恤//3", 3, true, "keyword/T恤//3"}},
      {{Command::Keyword, "连衣裙"},
       {Kind::Load, "keyword/连衣裙//1", 1, true, "keyword/连衣裙//1"}},
      {{Command::Next, ""}, {Kind::Load, "keyword/连衣裙//2", 2, true, "keyword/连衣裙//2"}},
      {{Command::Category, "16"}, {Kind::Load, "category//16/1", 1, true, "category//16/1"}},
      {{Command::Next, ""}, {Kind::Load, "category//16/2", 2, true, "category//16/2"}}}},
    {"a category search pages through its category",
     {{{Command::Category, "50010850"},
       {Kind::Load, "category//50010850/1", 1, true, "category//50010850/1"}},
      {{Command::Next, ""},
       {Kind::Load, "category//50010850/2", 2, true, "category//50010850/2"}}}},
    {"the page list loads the page chosen, also the one shown; a bad text is page 1",
     {{{Command::Keyword, "a"}, {Kind::Load, "keyword/a//1", 1, true, "keyword/a//1"}},
      {{Command::Choose, "7"}, {Kind::Load, "keyword/a//7", 7, true, "keyword/a//7"}},
      {{Command::Choose, "7"}, {Kind::Load, "keyword/a//7", 7, true, "keyword/a//7"}},
      {{Command::Choose, "x"}, {Kind::Load, "keyword/a//1", 1, true, "keyword/a//1"}},
      {{Command::Choose, "100"}, {Kind::Load, "keyword/a//1", 1, true, "keyword/a//1"}}}},
    {"leaving the favourites asks for the last search page again",
     {{{Command::Category, "16"}, {Kind::Load, "category//16/1", 1, true, "category//16/1"}},
      {{Command::Next, ""}, {Kind::Load, "category//16/2", 2, true, "category//16/2"}},
      {{Command::Favourites, ""}, {Kind::Nothing, "", 1, false, ""}},
      {{Command::Back, ""}, {Kind::Load, "category//16/2", 2, true, "category//16/2"}}}},
    {"leaving the favourites before any search reloads the start-up list, paging off",
     {{{Command::Startup, kStartup}, {Kind::Load, kStartupList, 1, false, kStartupList}},
      {{Command::Favourites, ""}, {Kind::Nothing, "", 1, false, ""}},
      {{Command::Back, ""}, {Kind::Load, kStartupList, 1, false, kStartupList}}}},
    {"a reload asks again for the list asked for last, and for nothing before it",
     {{{Command::Reload, ""}, {Kind::Nothing, "", 1, false, ""}},
      {{Command::Startup, kStartup}, {Kind::Load, kStartupList, 1, false, kStartupList}},
      {{Command::Reload, ""}, {Kind::Load, kStartupList, 1, false, kStartupList}},
      {{Command::Keyword, "a"}, {Kind::Load, "keyword/a//1", 1, true, "keyword/a//1"}},
      {{Command::Next, ""}, {Kind::Load, "keyword/a//2", 2, true, "keyword/a//2"}},
      {{Command::Reload, ""}, {Kind::Load, "keyword/a//2", 2, true, "keyword/a//2"}}}},
    // Nothing of the failed search is on screen, so there is no page to go on from.
    {"a search that fails on its first page leaves paging off, and a reload asks for it again",
     {{{Command::Keyword, "T恤"}, {Kind::Load, "keyword/T恤//1", 1, true, "keyword/T恤//1"}},
      {{Command::Next, ""}, {Kind::Load, "keyword/T恤//2", 2, true, "keyword/T恤//2"}},
      {{Command::Keyword, "毛巾", kFails}, {Kind::Load, "keyword/毛巾//1", 1, false, ""}},
      {{Command::Next, ""}, {Kind::Nothing, "", 1, false, ""}},
      {{Command::Previous, ""}, {Kind::Nothing, "", 1, false, ""}},
      {{Command::Choose, "2"}, {Kind::Nothing, "", 1, false, ""}},
      {{Command::Reload, ""}, {Kind::Load, "keyword/毛巾//1", 1, true, "keyword/毛巾//1"}}}},
    {"a page that fails leaves the page shown to go on from, and a reload retries it",
     {{{Command::Keyword, "毛巾"}, {Kind::Load, "keyword/毛巾//1", 1, true, "keyword/毛巾//1"}},
      {{Command::Choose, "13"}, {Kind::Load, "keyword/毛巾//13", 13, true, "keyword/毛巾//13"}},
      {{Command::Next, "", kFails}, {Kind::Load, "keyword/毛巾//14", 13, true, "keyword/毛巾//13"}},
      {{Command::Reload, "", kFails},
       {Kind::Load, "keyword/毛巾//14", 13, true, "keyword/毛巾//13"}},
      {{Command::Reload, ""}, {Kind::Load, "keyword/毛巾//14", 14, true, "keyword/毛巾//14"}}}},
    {"a new order starts the search shown again from page 1, its rows in that order",
     {{{Command::Keyword, "a"}, {Kind::Load, "keyword/a//1", 1, true, "keyword/a//1"}},
      {{Command::Next, ""}, {Kind::Load, "keyword/a//2", 2, true, "keyword/a//2"}},
      {{Command::OrderBy, "price-asc"},
       {Kind::Load, "keyword/a//1 by price-asc", 1, true, "keyword/a//1 by price-asc"}},
      {{Command::OrderBy, "price-asc"}, {Kind::Nothing, "", 1, true, "keyword/a//1 by price-asc"}},
      {{Command::SortRows, "sales-desc"},
       {Kind::Nothing, "", 1, true, "keyword/a//1 by price-asc"}},
      {{Command::OrderBy, "sales-desc"},
       {Kind::Load, "keyword/a//1 by sales-desc", 1, true, "keyword/a//1 by sales-desc"}},
      {{Command::Next, ""},
       {Kind::Load, "keyword/a//2 by sales-desc", 2, true, "keyword/a//2 by sales-desc"}}}},
    {"a new order on the start-up list asks for it again and is kept for the next search",
     {{{Command::Startup, kStartup}, {Kind::Load, kStartupList, 1, false, kStartupList}},
      {{Command::SortRows, "sales-desc"}, {Kind::Nothing, "", 1, false, kStartupList}},
      {{Command::OrderBy, "price-desc"},
       {Kind::Load, kStartupList + " by price-desc", 1, false, kStartupList + " by price-desc"}},
      {{Command::Keyword, "b"},
       {Kind::Load, "keyword/b//1 by price-desc", 1, true, "keyword/b//1 by price-desc"}},
      {{Command::Favourites, ""}, {Kind::Nothing, "", 1, false, ""}},
      {{Command::OrderBy, "sales-desc"}, {Kind::Nothing, "", 1, false, ""}},
      {{Command::Back, ""},
       {Kind::Load, "keyword/b//1 by sales-desc", 1, true, "keyword/b//1 by sales-desc"}}}},
    // The pages of a search follow each other only in the platform's order they were asked in.
    {"sorted rows keep the platform's order of the search, and every later page is sorted",
     {{{Command::Keyword, "a"}, {Kind::Load, "keyword/a//1", 1, true, "keyword/a//1"}},
      {{Command::OrderBy, "price-asc"},
       {Kind::Load, "keyword/a//1 by price-asc", 1, true, "keyword/a//1 by price-asc"}},
      {{Command::SortRows, "sales-desc"},
       {Kind::Nothing, "", 1, true, "keyword/a//1 by price-asc"}},
      {{Command::Next, ""},
       {Kind::Load, "keyword/a//2 by price-asc rows sales-desc", 2, true,
        "keyword/a//2 by price-asc rows sales-desc"}},
      {{Command::Keyword, "b"},
       {Kind::Load, "keyword/b//1 rows sales-desc", 1, true, "keyword/b//1 rows sales-desc"}}}},
};

class SearchSessionRules : public ::testing::TestWithParam<Script> {};

TEST_P(SearchSessionRules, EachCommandAsksWhatItShould)
{
    SearchSession session;
    int number = 0;
    for (const auto &[command, expected] : GetParam().steps) {
        // Steps are numbered from 1, and the command text is added to the trace.
        SCOPED_TRACE("step " + std::to_string(++number) + " " + command.text);
        const SearchSession::Step step = run(session, command);
        EXPECT_EQ(step.kind, expected.step);
        const std::string said = step.kind == Kind::Load     ? describe(step.query)
                                 : step.kind == Kind::Refuse ? step.message
                                                             : std::string();
        EXPECT_EQ(said, expected.queryOrMessage);
        // Every Load must leave session.query() equal to the step's query. Being the only load
        // out, it must be accepted by finishLoad, with the script's outcome.
        if (step.kind == Kind::Load) {
            EXPECT_EQ(session.query(), step.query);
            EXPECT_TRUE(session.finishLoad(session.beginLoad(),
                                           command.outcome == Command::Outcome::Loads));
        }
        EXPECT_EQ(session.pageNo(), expected.pageNo);
        EXPECT_EQ(session.pagingEnabled(), expected.paging);
        EXPECT_EQ(session.shown() ? describe(*session.shown()) : std::string(), expected.shown);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, SearchSessionRules, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<Script> &info) {
                             std::string name;
                             // Bytes that are not letters or digits become '_', since test names
                             // may hold only those. The cast avoids passing isalnum a negative
                             // char.
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Runs step as the window does: a load that is answered, loaded or failed, with the search's
// item count.
void answer(SearchSession &session, const SearchSession::Step &step, bool loaded,
            std::optional<std::int64_t> total = std::nullopt)
{
    // These ASSERTs return only from this helper. The caller's later checks still run and then
    // fail on their own.
    ASSERT_EQ(step.kind, Kind::Load);
    ASSERT_TRUE(session.finishLoad(session.beginLoad(), loaded, total));
}

TEST(SearchSession, AQueryIsAskedAsItIsAndANewSearchTakesItsOrderAndFilters)
{
    SearchSession session;
    // A new session has the default query, shows nothing, and has no search to return to from the
    // favourites.
    EXPECT_EQ(session.query(), ItemQuery{});
    EXPECT_FALSE(session.shown());
    EXPECT_EQ(session.leaveFavourites().kind, Kind::Nothing);

    session.enterFavourites();
    ItemQuery asked = ItemQuery::categorySearch("16").atPage(5);
    asked.sort = MaterialSort::PriceDescending;
    asked.filters.minPrice = 20;
    asked.filters.tmallOnly = true;
    // load hands back the query as asked, page, order and filters included, and leaves the
    // favourites.
    const SearchSession::Step step = session.load(asked);
    EXPECT_EQ(step.kind, Kind::Load);
    EXPECT_EQ(step.query, asked);
    EXPECT_FALSE(session.favourites());

    ItemQuery next = ItemQuery::keywordSearch("衬衫");
    next.sort = asked.sort;
    next.filters = asked.filters;
    // A new keyword search keeps the order and filters of the query before it but starts at page
    // 1, with the keyword trimmed.
    EXPECT_EQ(session.keywordSearch(" 衬衫 ").query, next);
    EXPECT_EQ(session.query(), next);
}

TEST(SearchSession, OnlyTheNewestLoadIsShown)
{
    SearchSession session;
    EXPECT_FALSE(session.loading());
    // Each beginLoad returns a new token. Only the newest one's finishLoad counts and ends
    // loading.
    const std::uint64_t first = session.beginLoad();
    const std::uint64_t second = session.beginLoad();
    EXPECT_TRUE(session.loading());
    // The superseded answer arrives late and is dropped; the newer one still counts.
    EXPECT_FALSE(session.finishLoad(first, true));
    EXPECT_TRUE(session.loading());
    EXPECT_TRUE(session.finishLoad(second, true));
    EXPECT_FALSE(session.loading());

    // The favourites view drops the load that is out.
    const std::uint64_t third = session.beginLoad();
    session.enterFavourites();
    EXPECT_TRUE(session.favourites());
    EXPECT_FALSE(session.loading());
    EXPECT_FALSE(session.finishLoad(third, true));
}

TEST(SearchSession, TheSearchsItemCountSetsItsLastPage)
{
    const struct {
        std::optional<std::int64_t> total;
        std::int32_t lastPage;
    } cases[] = {{30, 1},
                 {40, 1},
                 {41, 2},
                 {4000, 99},
                 {3961, 99},
                 {3920, 98},
                 {0, 1},
                 {std::nullopt, 99},
                 {std::int64_t(1) << 40, 99}};
    for (const auto &c : cases) {
        SearchSession session;
        answer(session, session.keywordSearch("毛巾"), true, c.total);
        EXPECT_EQ(session.lastPage(), c.lastPage) << c.total.value_or(-1);
        // Pages up to the last one, so Next past it must be refused without a request.
        for (std::int32_t page = 2; page <= c.lastPage; ++page)
            answer(session, session.nextPage(), true, c.total);
        EXPECT_EQ(session.pageNo(), c.lastPage);
        const SearchSession::Step past = session.nextPage();
        EXPECT_EQ(past.kind, Kind::Refuse);
        EXPECT_EQ(past.message, "最后一页");
        // A page the search does not have is no choice either.
        EXPECT_EQ(session.choosePage(std::to_string(c.lastPage + 1)).query,
                  ItemQuery::keywordSearch("毛巾"));
    }
}

TEST(SearchSession, AFailedPageKeepsThePageShownAndTheSearchsCount)
{
    SearchSession session;
    // 400 items is 10 pages.
    answer(session, session.keywordSearch("毛巾"), true, 400);
    answer(session, session.nextPage(), true, 400);
    // Page 3 fails: paging goes on from page 2, and the count still holds.
    answer(session, session.nextPage(), false);
    EXPECT_EQ(session.pageNo(), 2);
    EXPECT_EQ(session.lastPage(), 10);
    EXPECT_EQ(session.nextPage().query, ItemQuery::keywordSearch("毛巾").atPage(3));
    answer(session, session.choosePage("9"), false);
    EXPECT_EQ(session.pageNo(), 2);
    EXPECT_EQ(session.lastPage(), 10);
    // A new search that fails has no page shown and no count.
    answer(session, session.categorySearch("16"), false);
    EXPECT_EQ(session.pageNo(), 1);
    EXPECT_EQ(session.lastPage(), 99);
    EXPECT_EQ(session.nextPage().kind, Kind::Nothing);
}

TEST(SearchSession, RowsStayOnlyForAnotherPageOfTheListShown)
{
    SearchSession session;
    // Before anything is loaded, no query keeps the rows.
    EXPECT_FALSE(session.keepsRows(ItemQuery::keywordSearch("a")));
    answer(session, session.keywordSearch("a"), true);
    answer(session, session.nextPage(), true);
    const ItemQuery shown = session.query();
    ItemQuery sorted = shown;
    sorted.rowSort = RowSort{ItemSortKey::Price, false};
    ItemQuery ordered = shown.atPage(1);
    ordered.sort = MaterialSort::SalesDescending;
    const struct {
        const char *name;
        ItemQuery query;
        bool keeps;
    } cases[] = {
        {"another page", shown.atPage(3), true},
        {"the page shown again", shown, true},
        {"the rows sorted on screen", sorted, true},
        {"another search", ItemQuery::keywordSearch("b"), false},
        {"the search in another order", ordered, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(session.keepsRows(c.query), c.keeps) << c.name;

    // In the favourites view, no query keeps the rows.
    session.enterFavourites();
    EXPECT_FALSE(session.keepsRows(shown.atPage(3)));
    EXPECT_FALSE(session.keepsRows(shown));
}

TEST(SearchSession, SimilarItemsKeywordIsTheLongestWordOfTheTitlesEnd)
{
    const struct {
        const char *title;
        const char *keyword;
    } cases[] = {
        {"简约百搭的纯棉短袖 宽松圆领T恤", "宽松圆领T恤"},
        {"标题开头的长词 夏季 新品 连衣裙", "连衣裙"},
        {"short", "short"},
        {"", ""},
        {"          ", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SimilarItemsKeyword(c.title), c.keyword) << c.title;
}

}  // namespace
}  // namespace quenbo
