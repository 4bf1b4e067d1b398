#include "session/search_session.h"

#include "core/text_util.h"
#include "core/ucommon.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace quenbo {

namespace {

// The longest run of the text without blanks; the first of equal length.
std::string longestWord(const std::string &text)
{
    std::string longest;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find(' ', begin);
        if (end == std::string::npos)
            end = text.size();
        if (end - begin > longest.size())
            longest = text.substr(begin, end - begin);
        begin = end + 1;
    }
    return longest;
}

}  // namespace

SearchSession::Step SearchSession::startupList(const std::string &indexUrl)
{
    return startSearch(ItemQuery::listAt(indexUrl));
}

SearchSession::Step SearchSession::keywordSearch(std::string_view text)
{
    if (text.empty())
        return {};
    return startSearch(ItemQuery::keywordSearch(std::string(trimBlanks(text))));
}

SearchSession::Step SearchSession::categorySearch(const std::string &cid)
{
    return startSearch(ItemQuery::categorySearch(cid));
}

SearchSession::Step SearchSession::startSearch(ItemQuery query)
{
    // The sort box offers no order while the rows are sorted on screen, so a new search then
    // asks for the platform's own and sorts its rows the same way.
    query.sort = m_query.rowSort ? MaterialSort::Platform : m_query.sort;
    query.rowSort = m_query.rowSort;
    query.filters = m_query.filters;
    return load(std::move(query));
}

SearchSession::Step SearchSession::load(ItemQuery query)
{
    m_favourites = false;
    return ask(std::move(query));
}

SearchSession::Step SearchSession::ask(ItemQuery query)
{
    // Rows of another list are taken away as it is asked for, so nothing of it shows any more.
    if (!keepsRows(query)) {
        m_shown.reset();
        m_lastPage = kLastPage;
    }
    m_query = std::move(query);
    return {Step::Kind::Load, m_query, {}};
}

SearchSession::Step SearchSession::previousPage()
{
    if (!pagingEnabled())
        return {};
    if (pageNo() <= kFirstPage)
        return {Step::Kind::Refuse, {}, "第一页"};
    return ask(m_query.atPage(pageNo() - 1));
}

SearchSession::Step SearchSession::nextPage()
{
    if (!pagingEnabled())
        return {};
    if (pageNo() >= m_lastPage)
        return {Step::Kind::Refuse, {}, "最后一页"};
    return ask(m_query.atPage(pageNo() + 1));
}

SearchSession::Step SearchSession::choosePage(std::string_view text)
{
    if (!pagingEnabled())
        return {};
    std::int32_t page = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), page);
    const bool whole = error == std::errc() && end == text.data() + text.size();
    return ask(
        m_query.atPage(whole && page >= kFirstPage && page <= m_lastPage ? page : kFirstPage));
}

SearchSession::Step SearchSession::reload()
{
    // A gateway address carries the moment it was signed, and the platform refuses one older
    // than ten minutes: the query is signed anew when it is asked for again.
    if (!m_query.isSearch() && m_query.address.empty())
        return {};
    return ask(m_query);
}

SearchSession::Step SearchSession::orderBy(MaterialSort sort)
{
    if (m_query.sort == sort && !m_query.rowSort)
        return {};
    ItemQuery query = m_query.atPage(kFirstPage);
    query.sort = sort;
    query.rowSort.reset();
    if (m_favourites || (!query.isSearch() && query.address.empty())) {
        m_query = std::move(query);
        return {};
    }
    // The start-up list takes no order, but is asked for again, so that its rows come back in
    // the answer's order as the box now says.
    return ask(std::move(query));
}

SearchSession::Step SearchSession::filterBy(const ItemFilters &filters)
{
    if (m_query.filters == filters)
        return {};
    ItemQuery query = m_query.atPage(kFirstPage);
    query.filters = filters;
    if (m_favourites || !query.isSearch()) {
        m_query = std::move(query);
        return {};
    }
    return ask(std::move(query));
}

void SearchSession::sortRows(RowSort sort)
{
    m_query.rowSort = sort;
}

void SearchSession::enterFavourites()
{
    m_favourites = true;
    m_shown.reset();
    ++m_ticket;
    m_loading = false;
}

SearchSession::Step SearchSession::leaveFavourites()
{
    m_favourites = false;
    return reload();
}

std::uint64_t SearchSession::beginLoad()
{
    m_loading = true;
    return ++m_ticket;
}

bool SearchSession::finishLoad(std::uint64_t ticket, bool loaded,
                               std::optional<std::int64_t> totalResults)
{
    if (ticket != m_ticket)
        return false;
    m_loading = false;
    if (!loaded)
        return true;
    m_shown = m_query;
    // The start-up list is no page of a search and says nothing of its pages.
    m_lastPage = m_query.isSearch() ? LastPageOf(totalResults) : kLastPage;
    return true;
}

bool SearchSession::keepsRows(const ItemQuery &query) const
{
    return !m_favourites && m_shown && m_shown->sameList(query);
}

std::optional<std::int32_t> SearchSession::pageShown() const
{
    if (!m_query.isSearch() || !keepsRows(m_query))
        return std::nullopt;
    return m_shown->pageNo;
}

std::int32_t SearchSession::pageNo() const
{
    if (m_loading && m_query.isSearch())
        return m_query.pageNo;
    return pageShown().value_or(kFirstPage);
}

bool SearchSession::pagingEnabled() const
{
    return pageShown().has_value();
}

std::int32_t SearchSession::LastPageOf(std::optional<std::int64_t> totalResults)
{
    if (!totalResults)
        return kLastPage;
    const std::int64_t pages = (*totalResults + kItemsPerPage - 1) / kItemsPerPage;
    return std::int32_t(std::clamp<std::int64_t>(pages, kFirstPage, kLastPage));
}

std::string SimilarItemsKeyword(const std::string &title)
{
    return longestWord(TCommon::SimilarKeyword(title));
}

}  // namespace quenbo
