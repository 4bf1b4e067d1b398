// Sorting, paging and the favourites view, and the search's state on screen.
#include "ui/window/ufrmmain.h"

#include "session/search_session.h"
#include "ui/items/item_search.h"
#include "ui/widgets/page_combo_box.h"
#include "ui/widgets/picture_button.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QPushButton>

namespace quenbo {

namespace {

// The shared direction toggle: 0 becomes 1, any other value 0. True when the new value asks
// for ascending order.
bool flip(std::int32_t &tag)
{
    tag = tag == 0 ? 1 : 0;
    return tag == 0;
}

}  // namespace

void Tfrm_main::b_xinClick()
{
    FItemSearch->sortRows(ItemSortKey::Credit, flip(Tag));
}

void Tfrm_main::b_jiageClick()
{
    FItemSearch->sortRows(ItemSortKey::Price, flip(Tag));
}

void Tfrm_main::b_xiaoClick()
{
    FItemSearch->sortRows(ItemSortKey::Sales, flip(Tag));
}

void Tfrm_main::b_fanClick()
{
    FItemSearch->sortRows(ItemSortKey::CashBack, flip(Tag));
}

void Tfrm_main::B_PFristClick()
{
    FItemSearch->previousPage();
}

void Tfrm_main::b_PnextClick()
{
    FItemSearch->nextPage();
}

void Tfrm_main::cbox_pagecountCloseUp()
{
    FItemSearch->choosePage(cbox_pagecount->currentText().toStdString());
}

void Tfrm_main::b_scClick()
{
    FItemSearch->showFavourites();
    // The start-up list this view dropped no longer holds back the version check.
    CheckForUpdateWhenLoaded();
}

void Tfrm_main::b_fshopClick()
{
    FItemSearch->leaveFavourites();
}

void Tfrm_main::ShowState()
{
    // The status line: the newest line, and every failure still standing, newest first, for
    // the tooltip and a screen reader; a press on a failure asks again.
    L_Status->setText(QString::fromStdString(FStatus.text()));
    QPalette palette = L_Status->palette();
    palette.setColor(QPalette::WindowText,
                     FStatus.alarming() ? QColor(192, 0, 0) : QColor(76, 76, 76));
    L_Status->setPalette(palette);
    QStringList failures;
    for (const std::string &failure : FStatus.failures())
        failures << QString::fromStdString(failure);
    L_Status->setToolTip(failures.join(u'\n'));
    L_Status->setAccessibleDescription(failures.join(u'\n'));
    if (FStatus.alarming())
        L_Status->setCursor(Qt::PointingHandCursor);
    else
        L_Status->unsetCursor();
    if (!FItemSearch)
        return;
    const SearchSession &session = FItemSearch->session();

    // The page list offers the pages the search has; 下一页 goes off on the last of them.
    // While its list is open the user is choosing in it: an answer arriving then leaves it as
    // it is, and the choice, when made, loads a page that shows it again.
    const int pages = session.lastPage();
    if (!cbox_pagecount->view()->isVisible()) {
        if (cbox_pagecount->count() != pages) {
            cbox_pagecount->clear();
            for (int page = SearchSession::kFirstPage; page <= pages; ++page)
                cbox_pagecount->addItem(QString::number(page));
        }
        cbox_pagecount->setCurrentIndex(session.pageNo() - 1);
    }
    b_Pnext->setEnabled(session.pageNo() < pages);
    pnl_PageControls->setEnabled(session.pagingEnabled());

    // One order shows: the sort box's while the rows come in the platform's order, the arrow of
    // a sort button (and no entry of the box) while they are sorted on screen.
    const ItemQuery &query = session.query();
    cb_paixu->setCurrentIndex(query.rowSort ? -1 : int(query.sort));
    for (const auto &[button, key] :
         {std::pair{b_xin, ItemSortKey::Credit}, std::pair{b_jiage, ItemSortKey::Price},
          std::pair{b_xiao, ItemSortKey::Sales}, std::pair{b_fan, ItemSortKey::CashBack}}) {
        const std::optional<RowSort> &sort = query.rowSort;
        const bool sorted = sort && sort->key == key;
        button->setArrow(!sorted           ? PictureButton::Arrow::None
                         : sort->ascending ? PictureButton::Arrow::Up
                                           : PictureButton::Arrow::Down);
        // What the arrow shows, for a screen reader.
        button->setAccessibleDescription(!sorted           ? QString()
                                         : sort->ascending ? QStringLiteral("从低到高")
                                                           : QStringLiteral("从高到低"));
    }

    // 返回 shows exactly while the favourites are listed; the keys move on to the list when it
    // goes.
    if (!session.favourites() && b_fshop->hasFocus())
        itemTree->setFocus();
    b_fshop->setVisible(session.favourites());
}

}  // namespace quenbo
