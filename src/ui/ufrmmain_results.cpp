/*
 * Orders the result rows by the four sort buttons and moves between pages. A sort press is stored
 * in FPendingSort and applied at once, or, while FSession loads, when ApplyPendingSort is next
 * called. FSortShown holds the sort on screen, and the arrows follow the pending sort first. The
 * paging handlers hand the session's step to RunStep.
 */
#include "ui/ufrmmain.h"

#include "ui/application.h"
#include "ui/message_box.h"
#include "ui/page_combo_box.h"
#include "ui/picture_button.h"
#include "ui/uItemTree.h"

namespace quenbo {

void Tfrm_main::SortBy(ItemSortKey key)
{
    // Tag is one toggle shared by all four buttons: each press flips it, and 0 means ascending.
    // Pressing Price right after a descending Credit sort therefore sorts Price ascending.
    Tag = Tag == 0 ? 1 : 0;
    FPendingSort = RowSort{key, Tag == 0};
    ShowSortArrows();
    // A sort pressed while a page loads sorts that page when it arrives.
    if (!FSession->loading())
        ApplyPendingSort();
}

void Tfrm_main::ApplyPendingSort()
{
    if (FPendingSort) {
        FItemTree->SortRows(FPendingSort->key, FPendingSort->ascending);
        FSortShown = FPendingSort;
        FPendingSort.reset();
    } else {
        // A new page comes in the answer's order.
        FSortShown.reset();
    }
    ShowSortArrows();
}

void Tfrm_main::ShowSortArrows()
{
    // A pending sort is shown before its page arrives, so the arrow answers the press at once.
    const std::optional<RowSort> &sort = FPendingSort ? FPendingSort : FSortShown;
    for (const auto &[button, key] :
         {std::pair{b_xin, ItemSortKey::Credit}, std::pair{b_jiage, ItemSortKey::Price},
          std::pair{b_xiao, ItemSortKey::Sales}, std::pair{b_fan, ItemSortKey::CashBack}}) {
        const bool sorted = sort && sort->key == key;
        button->setArrow(!sorted           ? PictureButton::Arrow::None
                         : sort->ascending ? PictureButton::Arrow::Up
                                           : PictureButton::Arrow::Down);
        // What the arrow shows, for a screen reader.
        button->setAccessibleDescription(!sorted           ? QString()
                                         : sort->ascending ? QStringLiteral("从低到高")
                                                           : QStringLiteral("从高到低"));
    }
}

void Tfrm_main::b_xinClick()
{
    SortBy(ItemSortKey::Credit);
}
void Tfrm_main::b_jiageClick()
{
    SortBy(ItemSortKey::Price);
}
void Tfrm_main::b_xiaoClick()
{
    SortBy(ItemSortKey::Sales);
}
void Tfrm_main::b_fanClick()
{
    SortBy(ItemSortKey::CashBack);
}

void Tfrm_main::ShowPageMessage(const QString &text)
{
    showMessage({this, text, applicationTitle(), QMessageBox::NoIcon, QMessageBox::Ok});
}

void Tfrm_main::B_PFristClick()
{
    RunStep(FSession->previousPage());
}

void Tfrm_main::b_PnextClick()
{
    RunStep(FSession->nextPage());
}

void Tfrm_main::cbox_pagecountCloseUp()
{
    // The entry's text is passed as it stands; choosePage decides which page it names.
    RunStep(FSession->choosePage(cbox_pagecount->currentText().toStdString()));
}

}  // namespace quenbo
