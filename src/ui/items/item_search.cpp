#include "ui/items/item_search.h"

#include "core/number_format.h"
#include "core/ucommon.h"
#include "gateway/gateway_exchanges.h"
#include "ui/widgets/application.h"
#include "ui/widgets/message_box.h"

#include <QListView>

#include <utility>

namespace quenbo {

ItemSearch::ItemSearch(QListView *view, TCommon &common, const TZipFile &zip,
                       GatewayExchanges &exchanges, StatusLine &status,
                       TItemTree::ShopMenuHandler shopMenu)
    : m_view(view)
    , m_common(common)
    , m_exchanges(exchanges)
    , m_status(status)
    , m_model(common.Favourites)
    , m_pictures(common, m_model)
    , m_presenter(view, common, zip, m_model, m_pictures, m_session, std::move(shopMenu))
{
}

ItemSearch::~ItemSearch()
{
    m_pictures.stop();
}

void ItemSearch::startupList()
{
    run(m_session.startupList(m_common.Settings.IndexUrl));
}

bool ItemSearch::keywordSearch(std::string_view text)
{
    const SearchSession::Step step = m_session.keywordSearch(text);
    if (step.kind == SearchSession::Step::Kind::Nothing) {
        m_status.set(StatusLine::Topic::Items, "请输入关键字");
        showProgress();
        return false;
    }
    run(step);
    return true;
}

void ItemSearch::categorySearch(const std::string &cid)
{
    run(m_session.categorySearch(cid));
}

void ItemSearch::load(const ItemQuery &query)
{
    run(m_session.load(query));
}

void ItemSearch::previousPage()
{
    run(m_session.previousPage());
}

void ItemSearch::nextPage()
{
    run(m_session.nextPage());
}

void ItemSearch::choosePage(std::string_view text)
{
    run(m_session.choosePage(text));
}

void ItemSearch::reload()
{
    if (m_session.favourites())
        showFavourites();
    else
        run(m_session.reload());
}

void ItemSearch::orderBy(MaterialSort sort)
{
    run(m_session.orderBy(sort));
}

void ItemSearch::filterBy(const ItemFilters &filters)
{
    if (filters.minPrice && filters.maxPrice && *filters.minPrice > *filters.maxPrice) {
        m_status.set(StatusLine::Topic::Items, "最低价不能高于最高价");
        m_filtersRefused = true;
        showProgress();
        return;
    }
    // Mended filters that ask nothing new take the refusal back.
    if (std::exchange(m_filtersRefused, false))
        m_status.clear(StatusLine::Topic::Items);
    run(m_session.filterBy(filters));
}

void ItemSearch::sortRows(ItemSortKey key, bool ascending)
{
    m_session.sortRows({key, ascending});
    m_presenter.SortRows(key, ascending);
    emit changed();
}

std::string ItemSearch::address(const ItemQuery &query) const
{
    return m_exchanges.itemQueryAddress(query);
}

void ItemSearch::run(const SearchSession::Step &step)
{
    switch (step.kind) {
    case SearchSession::Step::Kind::Nothing:
        // An order kept for the next search, or a paging command while paging is off.
        emit changed();
        return;
    case SearchSession::Step::Kind::Refuse:
        showMessage({m_view->window(), QString::fromStdString(step.message), applicationTitle(),
                     QMessageBox::NoIcon, QMessageBox::Ok});
        return;
    case SearchSession::Step::Kind::Load:
        break;
    }
    const std::uint64_t ticket = m_session.beginLoad();
    m_exchanges.loadItems(step.query,
                          [this, ticket](ItemPageAnswer &answer) { apply(ticket, answer); });
    // The page's pictures most likely come from the host the last ones came from: its
    // connection is opened while the answer is awaited, so the first pictures do not wait for
    // a handshake.
    m_common.PictureTransfers.warm();
    // Another page of the search shown keeps its rows until the new ones arrive; rows of
    // another list go now, while the request is on its way.
    if (!m_session.keepsRows(step.query))
        showPage({});
    m_status.set(StatusLine::Topic::Items,
                 step.query.isSearch() ? "正在搜索 …" : "正在载入推荐商品 …");
    showProgress();
}

void ItemSearch::apply(std::uint64_t ticket, ItemPageAnswer &answer)
{
    const std::optional<std::int64_t> total = answer.page.totalResults;
    const bool failed = answer.failure.failed();
    if (!m_session.finishLoad(ticket, !failed, total)) {
        emit answered();
        return;
    }
    const bool search = answer.query.isSearch();
    if (failed) {
        // The rows on screen, if any, stay: they are the page the strip goes on from.
        m_status.set(StatusLine::Topic::Items,
                     FailureLine(search ? "搜索失败" : "推荐商品载入失败", answer.failure), true);
    } else {
        const bool found = !answer.page.records.empty();
        showPage(std::move(answer.page));
        sortShownRows();
        if (!found)
            m_status.set(StatusLine::Topic::Items, "没有找到商品");
        else if (total && search)
            m_status.set(StatusLine::Topic::Items, "共 " + formatGrouped(*total) + " 件");
        else
            m_status.clear(StatusLine::Topic::Items);
    }
    showProgress();
    emit answered();
}

void ItemSearch::showPage(ItemPage page, ItemListModel::WatchSource watch)
{
    m_presenter.RowsChanged();
    m_pictures.drop();
    m_model.setPage(std::move(page.records), std::move(watch));
    m_pictures.start(std::move(page.batches));
}

void ItemSearch::sortShownRows()
{
    if (const std::optional<RowSort> &sort = m_session.query().rowSort)
        m_presenter.SortRows(sort->key, sort->ascending);
}

void ItemSearch::showFavourites()
{
    // A page still loading would fill the favourites listing with its rows: it is dropped.
    m_session.enterFavourites();
    m_exchanges.cancelItems();
    m_status.clear(StatusLine::Topic::Items);
    showPage({});
    std::vector<TTaoBaoData> records = m_common.Favourites.records();
    // The list's picture as the item search in use asks for it.
    const std::string_view suffix =
        m_common.Settings.todaysItemMethod() ? kSquarePictureSuffix : kLargePictureSuffix;
    ItemPage page;
    std::vector<TDownPic> &batch = page.batches.emplace_back();
    for (TTaoBaoData &record : records) {
        record.HasPicture = true;
        AddItem(page, batch, std::move(record), suffix);
    }
    showPage(std::move(page), m_watch);
    sortShownRows();
    if (m_model.rowCount() == 0)
        m_status.set(StatusLine::Topic::Items, "还没有收藏的商品");
    showProgress();
}

void ItemSearch::leaveFavourites()
{
    const SearchSession::Step step = m_session.leaveFavourites();
    if (step.kind == SearchSession::Step::Kind::Nothing)
        showPage({});
    run(step);
}

void ItemSearch::refreshWatch()
{
    m_model.refreshWatch();
}

void ItemSearch::showProgress()
{
    // The busy cursor shows over the list while a page loads; the rest of the window works
    // as ever.
    if (m_session.loading())
        m_view->setCursor(Qt::BusyCursor);
    else
        m_view->unsetCursor();
    emit changed();
}

}  // namespace quenbo
