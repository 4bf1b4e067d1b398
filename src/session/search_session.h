#pragma once

#include "gateway/search_query.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenbo {

// The item list's search and its rules: the query asked for last (the search in progress, with
// its order and filters), the query of the list on screen, how many pages the search has,
// whether the favourites are listed, whether the page strip can be used, and which item page
// load is the current one. Each command says what is to be loaded or refused; its owner only
// carries it out. No widgets; one thread (the window's).
class SearchSession {
public:
    static constexpr std::int32_t kFirstPage = 1;
    static constexpr std::int32_t kLastPage = 99;

    // What a command asks of the list's owner.
    struct Step {
        enum class Kind {
            Nothing,  // nothing changes
            Load,     // load query as the item list
            Refuse,   // show message and change nothing
        };
        Kind kind = Kind::Nothing;
        ItemQuery query;
        std::string message;
    };

    // The first loading: the start-up list at indexUrl, used as it is.
    Step startupList(const std::string &indexUrl);
    // A keyword search for text without its leading and trailing blanks and control characters,
    // page 1, in the order and with the filters of the query before; nothing for an empty text.
    Step keywordSearch(std::string_view text);
    // A category search for cid, page 1, in the order and with the filters of the query before.
    Step categorySearch(const std::string &cid);
    // Query as the list asked for, as it is (its page included); it leaves the favourites.
    Step load(ItemQuery query);
    // The page before or after the one shown, refused with "第一页" and "最后一页" at the ends
    // (the last page the search has, see lastPage).
    Step previousPage();
    Step nextPage();
    // The page whose number text was chosen in the page list (page 1 for a text that is not a
    // page of the search); loaded also when it is the page shown.
    Step choosePage(std::string_view text);
    // The query asked for last, asked for again with a fresh signature: the page shown, or the
    // page or search that failed; before anything was asked, nothing.
    Step reload();
    // The platform is asked for the list in the sort box's order: the search asked for last
    // starts again from page 1 in it, with the rows in that order (the start-up list, which
    // takes no order, is asked for again in the answer's order); while the favourites are
    // listed the order is kept for the list after them. Nothing when the order is the one asked
    // for already.
    Step orderBy(MaterialSort sort);
    // The filters change: as orderBy does for an order, but the start-up list, which takes no
    // filters, is not asked for again.
    Step filterBy(const ItemFilters &filters);
    // The rows on screen are put in order, and every page of the search after them: the
    // platform's order of the search stays, so its pages still follow each other.
    void sortRows(RowSort sort);
    // The favourites are listed: the page strip goes off and any item page load out is
    // dropped.
    void enterFavourites();
    // Back from the favourites: the query asked for last is asked for again (a search with a
    // fresh signature); nothing before anything was asked.
    Step leaveFavourites();

    // Marks a new item page load of query() as out and returns its ticket; every earlier load
    // is superseded.
    std::uint64_t beginLoad();
    // True when ticket is the current load, whose answer is then to be shown; it is no longer
    // out afterwards. False for a superseded or dropped load, whose answer is to be dropped. A
    // page that loaded becomes the list shown, and the search's item count (totalResults, when
    // the answer says it) sets its last page; a page that failed leaves the list shown as it
    // was, and query() stays what a retry asks for.
    bool finishLoad(std::uint64_t ticket, bool loaded,
                    std::optional<std::int64_t> totalResults = std::nullopt);
    // Whether an item page load is out.
    bool loading() const { return m_loading; }
    // Whether a load of query would replace rows of the same list (another page of the search
    // shown, or the list shown again): its rows then stay until the new ones arrive.
    bool keepsRows(const ItemQuery &query) const;

    // The query asked for last: the search in progress, whose order and filters a new search
    // takes; SearchMode::None with an empty address before anything was asked.
    const ItemQuery &query() const { return m_query; }
    // The query whose answer the list shows; none before the first answer, after a search
    // failed on its first page, and while the favourites are listed.
    const std::optional<ItemQuery> &shown() const { return m_shown; }
    // Whether the favourites are listed.
    bool favourites() const { return m_favourites; }
    // The page the page list shows: the page being loaded, or else the page shown of the
    // search asked for last (1 when none of its pages has arrived), 1 to lastPage().
    std::int32_t pageNo() const;
    // The last page of the search shown: as many pages of kItemsPerPage as its item count fills,
    // at least 1 and at most 99; 99 while the count is not known.
    std::int32_t lastPage() const { return m_lastPage; }
    // The last page of totalResults items (none: not known).
    static std::int32_t LastPageOf(std::optional<std::int64_t> totalResults);
    // Whether the page strip (上一页, the page list, 下一页) can be used: a page of the search
    // asked for last is shown, and the favourites are not listed.
    bool pagingEnabled() const;

private:
    // A new list: query with the order and filters of the query before, page 1.
    Step startSearch(ItemQuery query);
    Step ask(ItemQuery query);
    // The page the search asked for last shows, when one of its pages is on screen.
    std::optional<std::int32_t> pageShown() const;

    ItemQuery m_query;
    std::optional<ItemQuery> m_shown;
    std::int32_t m_lastPage = kLastPage;
    bool m_favourites = false;
    std::uint64_t m_ticket = 0;
    bool m_loading = false;
};

// The keyword of the "相近商品" search for an item's title: the longest blank-free run of the
// title's last ten characters, since the gateway drops blanks and a joined end would match no
// title, not even the item's own. Empty when there is none.
std::string SimilarItemsKeyword(const std::string &title);

}  // namespace quenbo
