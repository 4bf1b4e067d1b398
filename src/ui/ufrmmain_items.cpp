// The item query, the shop menu and the preview popup's placement.
#include "ui/ufrmmain.h"

#include "core/number_format.h"
#include "core/ucommon.h"
#include "gateway/gateway_exchanges.h"
#include "ui/uItemTree.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMoveEvent>
#include <QPushButton>
#include <QTimer>

#include <iterator>

namespace quenbo {

std::string Tfrm_main::BuildItemQuery(SearchMode mode, const std::string &keyword,
                                      const std::string &cid, int pageNo)
{
    // The sort box's entries in their order: 默认排序, 价格从低到高, 价格从高到低, 信用从高到低,
    // 销量成高到低. The material search has no credit, so that entry keeps the platform's order;
    // the item method's request has an order of its own and ignores the box.
    static constexpr MaterialSort kSortOfEntry[] = {
        MaterialSort::Platform, MaterialSort::PriceAscending, MaterialSort::PriceDescending,
        MaterialSort::Platform, MaterialSort::SalesDescending};
    const int entry = cb_paixu->currentIndex();
    const MaterialSort sort = entry >= 0 && entry < int(std::size(kSortOfEntry))
                                  ? kSortOfEntry[entry]
                                  : MaterialSort::Platform;
    return FExchanges->itemQueryAddress(mode, keyword, cid, pageNo, sort);
}

void Tfrm_main::LoadItemPage(const std::string &address)
{
    const std::uint64_t ticket = FSession->beginLoad();
    const bool startupList = address == FCommon->Settings.IndexUrl;
    FExchanges->loadItems(address, [this, ticket, startupList](ItemPageAnswer &answer) {
        ApplyItemPage(ticket, startupList, answer);
    });
    // The page's pictures most likely come from the host the last ones came from: its
    // connection is opened while the answer is awaited, so the first pictures do not wait for
    // a handshake.
    FCommon->PictureTransfers.warm();
    // The answer comes back through this thread's event loop, so the list is empty before it
    // arrives, stays empty while it is awaited and when it fails; emptying it after the request
    // is on its way lets the two overlap.
    FItemTree->Clear();
    FStatus.set(StatusLine::Topic::Items, startupList ? "正在载入推荐商品 …" : "正在搜索 …");
    ShowProgress();
}

void Tfrm_main::ApplyItemPage(std::uint64_t ticket, bool startupList, ItemPageAnswer &answer)
{
    // The price watch starts once the first list has come back, whether it shows or a search
    // overtook it, so its calls never hold up the first screen.
    if (!FPriceWatchStarted) {
        FPriceWatchStarted = true;
        trm_prices->start();
        StartPriceCheck(false, false);
    }
    const std::optional<std::int64_t> total = answer.page.totalResults;
    if (!FSession->finishLoad(ticket, !answer.failure.failed(), total))
        return;
    const bool found = !answer.page.records.empty();
    FItemTree->ShowPage(std::move(answer.page));
    ApplyPendingSort();
    if (answer.failure.failed())
        FStatus.set(StatusLine::Topic::Items,
                    FailureLine(startupList ? "推荐商品载入失败" : "搜索失败", answer.failure),
                    true);
    else if (!found)
        FStatus.set(StatusLine::Topic::Items, "没有找到商品");
    else if (total && !startupList)
        FStatus.set(StatusLine::Topic::Items, "共 " + formatGrouped(*total) + " 件");
    else
        FStatus.clear(StatusLine::Topic::Items);
    ShowPaging();
    ShowProgress();
    CheckForUpdateWhenLoaded();
}

void Tfrm_main::ShowPaging()
{
    // The page list offers the pages the search has; 下一页 goes off on the last of them.
    // While its list is open the user is choosing in it: an answer arriving then leaves it as
    // it is, and the choice, when made, loads a page that shows it again.
    const int pages = FSession->lastPage();
    if (!cbox_pagecount->view()->isVisible()) {
        if (cbox_pagecount->count() != pages) {
            cbox_pagecount->clear();
            for (int page = SearchSession::kFirstPage; page <= pages; ++page)
                cbox_pagecount->addItem(QString::number(page));
        }
        cbox_pagecount->setCurrentIndex(FSession->pageNo() - 1);
    }
    b_Pnext->setEnabled(FSession->pageNo() < pages);
    pnl_PageControls->setEnabled(FSession->pagingEnabled());
}

void Tfrm_main::RunStep(const SearchSession::Step &step)
{
    switch (step.kind) {
    case SearchSession::Step::Kind::Nothing:
        break;
    case SearchSession::Step::Kind::Load:
        // The page list shows the page being loaded; should it fail, the page that loaded last.
        ShowPaging();
        LoadItemPage(step.address);
        break;
    case SearchSession::Step::Kind::Refuse:
        ShowPageMessage(QString::fromStdString(step.message));
        break;
    }
}

void Tfrm_main::ShowProgress()
{
    L_Status->setText(QString::fromStdString(FStatus.text()));
    QPalette palette = L_Status->palette();
    palette.setColor(QPalette::WindowText,
                     FStatus.alarming() ? QColor(192, 0, 0) : QColor(76, 76, 76));
    L_Status->setPalette(palette);
    // Every failure still standing, newest first, for the tooltip and a screen reader; a press
    // on a failure asks again.
    QStringList failures;
    for (const std::string &failure : FStatus.failures())
        failures << QString::fromStdString(failure);
    L_Status->setToolTip(failures.join(u'\n'));
    L_Status->setAccessibleDescription(failures.join(u'\n'));
    if (FStatus.alarming())
        L_Status->setCursor(Qt::PointingHandCursor);
    else
        L_Status->unsetCursor();
    // The busy cursor shows over the list while a page loads (the category tree's presenter
    // sets its own); the rest of the window works as ever.
    if (FSession->loading())
        itemTree->setCursor(Qt::BusyCursor);
    else
        itemTree->unsetCursor();
}

void Tfrm_main::OpenShopMenu(const TTaoBaoData *item, QPoint at)
{
    // The shop menu acts on the item of the row; over empty space it keeps the last one.
    if (item)
        FSelectedItem = *item;
    N_Cashback->setEnabled(!FSelectedItem.NumIid.empty());
    N_Db->setEnabled(!FSelectedItem.Title.empty());
    N_CopyLink->setEnabled(!FSelectedItem.ClickUrl.empty());
    N_CopyTitle->setEnabled(!FSelectedItem.Title.empty());
    Pop_MShop->popup(at);
}

void Tfrm_main::WindowMoved()
{
    if (!FItemTree)
        return;
    // itemTree's place in its panel is taken as if it were a place in the window's client area.
    FItemTree->SetPreviewLeft(mapToGlobal(itemTree->pos()).x() + 290);
}

void Tfrm_main::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    WindowMoved();
}

}  // namespace quenbo
