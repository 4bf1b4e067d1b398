// The menu commands, the shop command and the version check.
#include "ui/ufrmmain.h"

#include "core/ucommon.h"
#include "gateway/gateway_exchanges.h"
#include "gateway/version_check.h"
#include "ui/application.h"
#include "ui/browser_opener.h"
#include "ui/message_box.h"
#include "ui/picture_button.h"
#include "ui/uleftTree.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>

#include <string_view>

namespace quenbo {

namespace {

// Paths that SiteAddress joins to the settings' SiteUrl for the help and feedback pages.
constexpr std::string_view kHelpPagePath = "/blog/post/1.html";
constexpr std::string_view kFeedbackPagePath = "/blog/post/3.html";

}  // namespace

void Tfrm_main::ConnectCommands()
{
    connect(N2, &QAction::triggered, this, &Tfrm_main::N2Click);
    // Refresh and the status line's retry run inside runHandler; the other menu items connect
    // straight to their handlers.
    connect(N_Refresh, &QAction::triggered, this,
            [this] { runHandler([this] { N_RefreshClick(); }); });
    connect(N4, &QAction::triggered, this, &Tfrm_main::N4Click);
    connect(N_CheckPrices, &QAction::triggered, this, &Tfrm_main::N_CheckPricesClick);
    connect(N_DropAlert, &QAction::triggered, this, &Tfrm_main::N_DropAlertClick);
    connect(N7, &QAction::triggered, this, &Tfrm_main::N7Click);
    connect(N8, &QAction::triggered, this, &Tfrm_main::N8Click);
    connect(N_Goshop, &QAction::triggered, this, &Tfrm_main::N_GoshopClick);
    connect(N_Cashback, &QAction::triggered, this, &Tfrm_main::N_CashbackClick);
    connect(N_CopyLink, &QAction::triggered, this, &Tfrm_main::N_CopyLinkClick);
    connect(N_CopyTitle, &QAction::triggered, this, &Tfrm_main::N_CopyTitleClick);
}

void Tfrm_main::N2Click()
{
    close();
}

void Tfrm_main::N_RefreshClick()
{
    // The top-level categories are asked again before the list is reloaded.
    FLeftTree->RetryTopLevel();
    ReloadList();
}

void Tfrm_main::RetryShownFailure()
{
    // Only a failure is retried: a press on a loading or informational line does nothing.
    if (!FStatus.alarming())
        return;
    // The retry follows the topic the line currently shows, so only that one failure is asked
    // again.
    switch (FStatus.shownTopic()) {
    case StatusLine::Topic::Categories:
        FLeftTree->RetryTopLevel();
        break;
    case StatusLine::Topic::Prices:
        // The whole check runs again as if the user asked, so the status line reports how it went.
        StartPriceCheck(true, true);
        break;
    case StatusLine::Topic::Items:
        ReloadList();
        break;
    }
}

void Tfrm_main::ReloadList()
{
    // 返回 shows exactly while the favourites are listed; isHidden does not depend on whether
    // the window itself is on screen.
    if (!b_fshop->isHidden())
        b_scClick();
    else
        RunStep(FSession->reload());
}

bool Tfrm_main::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the status line is taken. It is consumed here, and every other
    // event goes on to QWidget.
    if (watched == L_Status && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        runHandler([this] { RetryShownFailure(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Tfrm_main::N4Click()
{
    FCommon->Settings.DataCache = N4->isChecked();
}

void Tfrm_main::N7Click()
{
    openInBrowser(SiteAddress(FCommon->Settings.SiteUrl, kHelpPagePath));
}

void Tfrm_main::N8Click()
{
    openInBrowser(SiteAddress(FCommon->Settings.SiteUrl, kFeedbackPagePath));
}

void Tfrm_main::N_GoshopClick()
{
    // The material search's items carry no shop address: the status line says so.
    if (!FSelectedItem.NumIid.empty() && FSelectedItem.ShopClickUrl.empty()) {
        FStatus.set(StatusLine::Topic::Items, "这个商品没有店铺地址");
        ShowProgress();
        return;
    }
    openInBrowser(FSelectedItem.ShopClickUrl);
}

void Tfrm_main::N_CashbackClick()
{
    // The cash-back address is derived by the core object from the whole selected record.
    openInBrowser(FCommon->CashBackUrl(FSelectedItem));
}

void Tfrm_main::N_CopyLinkClick()
{
    // OpenShopMenu disables this item and the title item when their text is empty.
    QGuiApplication::clipboard()->setText(QString::fromStdString(FSelectedItem.ClickUrl));
}

void Tfrm_main::N_CopyTitleClick()
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(FSelectedItem.Title));
}

void Tfrm_main::CheckForUpdate()
{
    // The answer is applied later on this thread, so the window keeps working while the version
    // file is fetched.
    FExchanges->checkForUpdate(FCommon->Settings.SiteUrl, [this](UpdateAnswer &answer) {
        // No connection, a time-out or an error status: the check ends without a word.
        if (answer.failure.failed() || !answer.offer.askToUpgrade)
            return;
        const auto choice = showMessage({nullptr, QStringLiteral("检查到有新版本,是否现在进行升级"),
                                         QStringLiteral("提示"), QMessageBox::NoIcon,
                                         QMessageBox::Ok | QMessageBox::Cancel});
        // Cancel, or an offer without an address, opens nothing.
        if (choice == QMessageBox::Ok && !answer.offer.address.empty())
            openInBrowser(answer.offer.address);
    });
}

}  // namespace quenbo
