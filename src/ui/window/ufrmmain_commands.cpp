// The commands' wiring: the menus, the search, the shop menu and the status line.
#include "ui/window/ufrmmain.h"

#include "core/price_promotion.h"
#include "core/ucommon.h"
#include "gateway/version_check.h"
#include "session/search_session.h"
#include "ui/categories/uleftTree.h"
#include "ui/favourites/price_watcher.h"
#include "ui/items/filter_strip.h"
#include "ui/items/item_search.h"
#include "ui/widgets/application.h"
#include "ui/widgets/browser_opener.h"
#include "ui/widgets/page_combo_box.h"
#include "ui/widgets/picture_button.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <string_view>

namespace quenbo {

namespace {

// Paths on the maker's site, joined by SiteAddress to the site address from the settings when N7
// (help) or N8 (feedback) is chosen.
constexpr std::string_view kHelpPagePath = "/blog/post/1.html";
constexpr std::string_view kFeedbackPagePath = "/blog/post/3.html";

}  // namespace

// Commands wired through wire run inside runHandler; the ones connected directly (exit, the cache
// toggle, the drop alert, the links, the clipboard and 进入店铺) run outside it.
void Tfrm_main::ConnectCommands()
{
    // Every command runs through runHandler, which shows what it raises.
    const auto wire = [this](auto *sender, auto signal, auto command) {
        // command is copied into the slot, so it lives after wire returns; the window is the
        // receiver, so each connection ends with it.
        connect(sender, signal, this, [command] { runHandler(command); });
    };
    // Turns a member handler into a callable without arguments, the form wire's command takes; it
    // copies this and handler.
    const auto member = [this](void (Tfrm_main::*handler)()) {
        return [this, handler] { (this->*handler)(); };
    };
    wire(b_Srech, &QAbstractButton::clicked, member(&Tfrm_main::b_SrechClick));
    // Enter in the keyword box searches, as the search button does.
    wire(E_Serch, &QLineEdit::returnPressed, member(&Tfrm_main::b_SrechClick));
    wire(b_xin, &QAbstractButton::clicked, member(&Tfrm_main::b_xinClick));
    wire(b_jiage, &QAbstractButton::clicked, member(&Tfrm_main::b_jiageClick));
    wire(b_xiao, &QAbstractButton::clicked, member(&Tfrm_main::b_xiaoClick));
    wire(b_fan, &QAbstractButton::clicked, member(&Tfrm_main::b_fanClick));
    wire(B_PFrist, &QAbstractButton::clicked, member(&Tfrm_main::B_PFristClick));
    wire(b_Pnext, &QAbstractButton::clicked, member(&Tfrm_main::b_PnextClick));
    wire(cbox_pagecount, &PageComboBox::closeUp, member(&Tfrm_main::cbox_pagecountCloseUp));
    wire(b_sc, &QAbstractButton::clicked, member(&Tfrm_main::b_scClick));
    wire(b_fshop, &QAbstractButton::clicked, member(&Tfrm_main::b_fshopClick));
    // A choice in the sort box (never a change the window makes to show the order) starts the
    // search shown again in that order.
    connect(cb_paixu, &QComboBox::activated, this, [this](int entry) {
        // entry is the box's index, taken as a MaterialSort as it is, so the box's five entries
        // must stay in that enumeration's order.
        runHandler([this, entry] { FItemSearch->orderBy(MaterialSort(entry)); });
    });

    connect(pnl_filter, &FilterStrip::filtersChanged, this, [this](const ItemFilters &filters) {
        runHandler([this, &filters] { FItemSearch->filterBy(filters); });
    });

    // F5 asks again for the top-level categories and reloads the item list as it stands.
    wire(N_Refresh, &QAction::triggered, [this] {
        FLeftTree->RetryTopLevel();
        FItemSearch->reload();
    });
    connect(N2, &QAction::triggered, this, &QWidget::close);
    // N4 is checkable, so its checked state after the trigger is the new cache setting.
    connect(N4, &QAction::triggered, this,
            [this] { FCommon->Settings.DataCache = N4->isChecked(); });
    // The same check a press on a price failure in the status line asks for.
    wire(N_CheckPrices, &QAction::triggered, [this] { FPriceWatcher->check(true, true); });
    connect(N_DropAlert, &QAction::triggered, this,
            [this] { FPriceWatcher->askDropPercent(this); });
    connect(N7, &QAction::triggered, this,
            [this] { openInBrowser(SiteAddress(FCommon->Settings.SiteUrl, kHelpPagePath)); });
    connect(N8, &QAction::triggered, this,
            [this] { openInBrowser(SiteAddress(FCommon->Settings.SiteUrl, kFeedbackPagePath)); });

    wire(N_Db, &QAction::triggered, member(&Tfrm_main::N_DbClick));
    connect(N_Goshop, &QAction::triggered, this, &Tfrm_main::N_GoshopClick);
    connect(N_Cashback, &QAction::triggered, this,
            [this] { openInBrowser(FCommon->CashBackUrl(FSelectedItem)); });
    // Does nothing for an item HasCoupon rejects.
    connect(N_Coupon, &QAction::triggered, this, [this] {
        if (HasCoupon(FSelectedItem))
            openInBrowser(FSelectedItem.CouponUrl);
    });
    // The copy items put the selected item's click address or title on the clipboard as text.
    connect(N_CopyLink, &QAction::triggered, this, [this] {
        QGuiApplication::clipboard()->setText(QString::fromStdString(FSelectedItem.ClickUrl));
    });
    connect(N_CopyTitle, &QAction::triggered, this, [this] {
        QGuiApplication::clipboard()->setText(QString::fromStdString(FSelectedItem.Title));
    });
}

bool Tfrm_main::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the status line is handled here; every other event goes on to
    // QWidget's filter.
    if (watched != L_Status || event->type() != QEvent::MouseButtonRelease ||
        static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return QWidget::eventFilter(watched, event);
    // A press on a failure asks again for what failed.
    runHandler([this] {
        // A status that is not a failure ignores the press; otherwise its topic picks what is
        // asked again, e.g. Topic::Prices runs the price check.
        if (!FStatus.alarming())
            return;
        switch (FStatus.shownTopic()) {
        case StatusLine::Topic::Categories:
            FLeftTree->RetryTopLevel();
            break;
        case StatusLine::Topic::Prices:
            FPriceWatcher->check(true, true);
            break;
        case StatusLine::Topic::Items:
            FItemSearch->reload();
            break;
        }
    });
    // True even when nothing was asked again, so the status label never gets left-button releases.
    return true;
}

void Tfrm_main::b_SrechClick()
{
    // A refused text, such as an empty one, returns the focus to the keyword box so it can be
    // typed again.
    if (!FItemSearch->keywordSearch(E_Serch->text().toStdString())) {
        E_Serch->setFocus();
        return;
    }
    // Categories that could not be loaded at start-up are asked for again with a search.
    FLeftTree->RetryTopLevel();
}

void Tfrm_main::N_DbClick()
{
    // An empty keyword leaves the box and the list as they were.
    const std::string keyword = SimilarItemsKeyword(FSelectedItem.Title);
    if (keyword.empty())
        return;
    // The keyword goes into the box first, so the search runs as if it had been typed and the box
    // shows what was searched.
    E_Serch->setText(QString::fromStdString(keyword));
    b_SrechClick();
}

void Tfrm_main::N_GoshopClick()
{
    // The material search's items carry no shop address: the status line says so.
    if (!FSelectedItem.NumIid.empty() && FSelectedItem.ShopClickUrl.empty()) {
        FStatus.set(StatusLine::Topic::Items, "这个商品没有店铺地址");
        ShowState();
        return;
    }
    openInBrowser(FSelectedItem.ShopClickUrl);
}

}  // namespace quenbo
