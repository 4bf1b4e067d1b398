/*
 * Qt Test suite that drives the real main window through its menus, context menu and keyboard
 * against a sandbox HTTP server, and checks what each command opens, asks or stores. For every
 * test, init swaps the browser opener for a recorder that fills m_opened and starts the fixture's
 * sandbox and test; cleanup puts the old opener back and finishes the test. Tests build the window
 * through the fixture, send clicks and keys with QTest, then compare the recorded addresses, the
 * message boxes the fixture recorded and the requests the sandbox received. Tests that expect
 * message boxes clear the recorded list once they have checked it.
 */
#include "core/ucommon.h"
#include "gateway/version_check.h"
#include "gui_test_support.h"
#include "interface_pictures.h"
#include "platform/http_client.h"
#include "received_requests.h"
#include "sandbox/sandbox_server.h"
#include "ui/items/uItemTree.h"
#include "ui/widgets/application.h"
#include "ui/widgets/browser_opener.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/skin.h"
#include "ui/window/ufrmmain.h"
#include "window_controls.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

using namespace quenbo;
using namespace quenbo::testsupport;

namespace {

// Replaces every "{base}" in text with base, so table rows can name sandbox addresses before the
// port is known: "{base}/download" with base "B" gives "B/download".
std::string replaceBase(std::string text, const std::string &base)
{
    const std::string marker = "{base}";
    // Each search starts again from the front of the text, since the earlier text has already been
    // replaced.
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker))
        text.replace(at, marker.size(), base);
    return text;
}

// Lists the names of the entries directly inside folder, without descending into subfolders;
// callers only use the count, because the order is not fixed.
std::vector<std::string> filesIn(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Chooses an item of a menu of the window's menu bar by keyboard, as a user does: Alt and the
// menu's access key open it at its first item, Down moves on by downs items and Return
// chooses. True when the menu opened and closed again with the choice.
bool chooseFromMenuBar(Tfrm_main &window, QMenu *menu, Qt::Key accessKey, int downs = 0)
{
    // Key clicks only reach a menu bar in the active window, so the window is activated first;
    // false if it never becomes active.
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    QTest::keyClick(&window, accessKey, Qt::AltModifier);
    // Checks that the access key opened this very menu and not another one or nothing.
    if (QApplication::activePopupWidget() != menu)
        return false;
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    // A menu that is still visible after Return did not take the choice.
    return !menu->isVisible();
}

// Clicks action in the open shop menu. True when the menu was open and closed with the choice.
bool chooseFromShopMenu(Tfrm_main &window, QAction *action)
{
    QMenu *menu = ui(window).Pop_MShop;
    if (!menu->isVisible())
        return false;
    // The click lands on the centre of the action's own rectangle, so it hits that entry whatever
    // its position.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    return !menu->isVisible();
}

// Puts an item into the window's list as the gateway's answer would.
void listItem(Tfrm_main &window, const TTaoBaoData &record)
{
    // The page is rebuilt from the rows already shown plus the new record, so repeated calls add
    // up and the new record always becomes the last row.
    ItemPage page;
    const ItemListModel &rows = itemRows(ui(window).itemTree);
    for (int i = 0; i < rows.rowCount(); ++i)
        page.records.push_back(rows.row(i).record);
    page.records.push_back(record);
    window.ItemList().showPage(std::move(page));
}

}  // namespace

// Drives the real main window against a sandbox on a free loopback port of each test's own; the
// browser and the message boxes are replaced by recorders.
class CommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void versionCheckAsksOnlyForAnotherVersion_data();
    void versionCheckAsksOnlyForAnotherVersion();
    void firstLoadingEndsWithTheVersionCheck();
    void helpAndFeedbackOpenTheMakersPages_data();
    void helpAndFeedbackOpenTheMakersPages();
    void shopCommandOpensOnlyWebAddresses_data();
    void shopCommandOpensOnlyWebAddresses();
    void similarItemsSearchForTheEndOfTheRightPressedTitle();
    void dataCacheFollowsTheMenuAndActsAtExit_data();
    void dataCacheFollowsTheMenuAndActsAtExit();
    void exitClosesTheWindow();
    void errorsReachingTheEventLoopAreShownAndTheApplicationGoesOn();
    void guardedHandlersShowTheirErrorsAndTheApplicationGoesOn();
    void standardButtonsSpeakChinese();
    void rowMenuOpensTheCashBackAndCopiesTheLinkAndTitle();

private:
    // The sandbox started anew, serving versionText as its version file.
    void startSandbox(const std::string &versionText);
    // The window of the test's program folder, not shown yet.
    Tfrm_main *makeWindow();
    // The window shown, without its first loading; null when it never appeared.
    Tfrm_main *showWindow();
    // Posts a form to the sandbox's control endpoint so that a path misbehaves, for example
    // "path=/bate.txt&kind=drop"; the sandbox must answer with 200.
    void postFault(const std::string &form);
    std::string base() { return m_fixture.sandbox().baseUrl(); }
    std::vector<MessageRequest> &messages() { return m_fixture.messages().shown; }

    // Owns the sandbox, the window, the test's program folder and the message-box recorder used by
    // every test.
    SandboxedWindow m_fixture;
    // Addresses handed to the browser during the current test, in order; init empties it.
    std::vector<std::string> m_opened;
    // The opener in force before init, handed back in cleanup.
    BrowserOpener m_previousOpener;
};

void CommandsTest::initTestCase()
{
    m_fixture.startSuite();
}

void CommandsTest::init()
{
    m_opened.clear();
    // setBrowserOpener returns the opener it replaces, which is kept so that cleanup can restore
    // it.
    m_previousOpener = setBrowserOpener(
        [this](const QUrl &url) { m_opened.push_back(url.toString().toStdString()); });
    // Starts with the default sandbox; tests that need particular version text start it again
    // through startSandbox.
    m_fixture.startSandbox();
    m_fixture.startTest();
}

void CommandsTest::cleanup()
{
    // The opener is restored before the fixture finishes, so nothing after the test reaches the
    // recorder.
    setBrowserOpener(std::move(m_previousOpener));
    m_fixture.finishTest();
}

void CommandsTest::startSandbox(const std::string &versionText)
{
    sandbox::SandboxConfig config;
    config.versionText = versionText;
    m_fixture.startSandbox(config);
}

Tfrm_main *CommandsTest::makeWindow()
{
    m_fixture.createWindow();
    return &m_fixture.window();
}

Tfrm_main *CommandsTest::showWindow()
{
    // openWindow's failure becomes a null window, which each caller checks with QVERIFY.
    return m_fixture.openWindow() ? &m_fixture.window() : nullptr;
}

void CommandsTest::postFault(const std::string &form)
{
    httplib::Client client(base());
    auto result = client.Post("/__control/fault", form, "application/x-www-form-urlencoded");
    QVERIFY(result && result->status == 200);
}

void CommandsTest::versionCheckAsksOnlyForAnotherVersion_data()
{
    QTest::addColumn<QString>("versionText");
    QTest::addColumn<QString>("fault");  // the rule for /bate.txt, or empty
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("opened");  // with {base}, or empty for nothing opened

    // "v1" rows count as this release and ask nothing; "v2" rows are newer.
    const QString newer = "v2|{base}/download";
    const int ok = QMessageBox::Ok;
    const int cancel = QMessageBox::Cancel;
    QTest::newRow("this release") << "v1|{base}/download"
                                  << "" << ok << false << "";
    QTest::newRow("newer, OK") << newer << "" << ok << true << "{base}/download";
    QTest::newRow("newer, Cancel") << newer << "" << cancel << true << "";
    // Without "|" the version still counts as newer and the question is asked, but there is no
    // address to open.
    QTest::newRow("no separator") << "v2"
                                  << "" << ok << true << "";
    // The question is asked, but a file: address is not handed to the browser even after OK.
    QTest::newRow("address not on the web") << "v2|file:///etc/passwd"
                                            << "" << ok << true << "";
    QTest::newRow("file too large")
        << newer + "|" + QString(int(kVersionMaxBytes), u'x') << "" << ok << false << "";
    QTest::newRow("not found") << newer << "kind=not_found" << ok << false << "";
    QTest::newRow("empty body") << newer << "kind=empty" << ok << false << "";
    QTest::newRow("connection dropped") << newer << "kind=drop" << ok << false << "";
    QTest::newRow("redirect loop") << newer << "kind=redirect_loop" << ok << false << "";
    // The delay is 5000 ms longer than the check's total timeout, so the check gives up before any
    // answer arrives.
    QTest::newRow("never answers")
        << newer << QString("kind=slow&delay_ms=%1").arg(kVersionTotalTimeoutMs + 5000) << ok
        << false << "";
}

void CommandsTest::versionCheckAsksOnlyForAnotherVersion()
{
    QFETCH(QString, versionText);
    QFETCH(QString, fault);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(QString, opened);
    startSandbox(versionText.toStdString());
    if (!fault.isEmpty())
        postFault("path=/bate.txt&" + fault.toStdString());
    auto window = makeWindow();
    // Set before the check, so the question box returns this answer.
    m_fixture.messages().answer = QMessageBox::StandardButton(answer);

    window->CheckForUpdate();
    // The version check runs through the gateway, so the answer is only known once the gateway is
    // idle.
    QVERIFY(waitForGateway(*window));

    QCOMPARE(messages().size(), std::size_t(asked ? 1 : 0));
    if (asked) {
        const MessageRequest &question = messages().front();
        QCOMPARE(question.text, QStringLiteral("检查到有新版本,是否现在进行升级"));
        QCOMPARE(question.caption, QStringLiteral("提示"));
        QCOMPARE(question.icon, QMessageBox::NoIcon);
        QCOMPARE(question.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        // The question is shown without a parent window.
        QVERIFY(question.parent == nullptr);
    }
    m_fixture.messages().clear();
    if (opened.isEmpty()) {
        QVERIFY(m_opened.empty());
        return;
    }
    // Only the download address, with {base} filled in, is opened, and only once.
    QCOMPARE(m_opened, std::vector<std::string>{replaceBase(opened.toStdString(), base())});
    HttpClient http;
    // Fetching the opened address shows that the sandbox really serves the download page there.
    QVERIFY(http.get(m_opened.front()).find("Quenbo 下载") != std::string::npos);
}

void CommandsTest::firstLoadingEndsWithTheVersionCheck()
{
    startSandbox("v2|{base}/download");
    auto window = makeWindow();
    // Stays -1 if the question is never asked.
    int categoriesWhenAsked = -1;
    // The question is recorded as every message box is, once the categories shown are counted.
    MessageHandler record;
    // The new handler notes the number of categories and then calls the handler it replaced, held
    // in record, so the fixture still records the question.
    record = setMessageHandler([&](const MessageRequest &request) {
        categoriesWhenAsked = ui(window).vlefttree->model()->rowCount();
        return record(request);
    });
    // Puts the replaced handler back when the test ends, even after a failed check.
    const auto restore = qScopeGuard([&] { setMessageHandler(std::move(record)); });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // First loading runs from the window's timer after it is shown, so the count is polled until
    // the question arrives.
    QTRY_COMPARE(messages().size(), std::size_t(1));
    m_fixture.messages().clear();
    // By the time of the question the loading timer has stopped, so the question comes last.
    QVERIFY(!ui(window).trm_load->isActive());
    QVERIFY(categoriesWhenAsked > 0);
    // After first loading, the item list shows the list at the settings' IndexUrl.
    QCOMPARE(window->ItemList().session().query(),
             ItemQuery::listAt(window->Common().Settings.IndexUrl));
    // The question's answer led to the download address being opened.
    QCOMPARE(m_opened, std::vector<std::string>{base() + "/download"});
}

void CommandsTest::helpAndFeedbackOpenTheMakersPages_data()
{
    // Each down moves one item further; feedback is the second item.
    QTest::addColumn<int>("downs");  // from "在线帮助", the help menu's first item shown
    QTest::addColumn<QString>("siteSuffix");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    const auto row = [](const char *tag, int downs, const char *siteSuffix, const char *path,
                        const char *title) {
        QTest::newRow(tag) << downs << QString(siteSuffix) << QString(path) << QString(title);
    };
    row("help", 0, "", "/blog/post/1.html", "Quenbo 在线帮助");
    row("feedback", 1, "", "/blog/post/3.html", "意见反馈");
    // With SiteUrl "B/", the result is still "B/blog/post/1.html" and not "B//blog/post/1.html".
    row("site address with a closing slash", 0, "/", "/blog/post/1.html", "Quenbo 在线帮助");
}

void CommandsTest::helpAndFeedbackOpenTheMakersPages()
{
    QFETCH(int, downs);
    QFETCH(QString, siteSuffix);
    QFETCH(QString, path);
    QFETCH(QString, title);
    // Starts the test again so that the window reads this SiteUrl setting.
    m_fixture.startTest({{"SiteUrl", base() + siteSuffix.toStdString()}});
    auto window = showWindow();
    QVERIFY(window);
    // Alt+H opens the help menu of N5.
    QVERIFY(chooseFromMenuBar(*window, ui(window).N5->menu(), Qt::Key_H, downs));
    QCOMPARE(m_opened, std::vector<std::string>{base() + path.toStdString()});
    HttpClient http;
    const std::string page = http.get(m_opened.front());
    // The page title shows that the opened address is the page the command is meant to open.
    QVERIFY(page.find("<title>" + title.toStdString() + "</title>") != std::string::npos);
    QVERIFY(messages().empty());
}

void CommandsTest::shopCommandOpensOnlyWebAddresses_data()
{
    // Empty means no item is listed under the right press.
    QTest::addColumn<QString>("shopUrl");  // with {base}; the item right-pressed, or none
    QTest::addColumn<bool>("opened");
    QTest::newRow("shop page") << "{base}/shop?sid=3" << true;
    QTest::newRow("no item remembered yet") << "" << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
}

void CommandsTest::shopCommandOpensOnlyWebAddresses()
{
    QFETCH(QString, shopUrl);
    QFETCH(bool, opened);
    auto window = showWindow();
    QVERIFY(window);
    const std::string address = replaceBase(shopUrl.toStdString(), base());
    TTaoBaoData item;
    item.NumIid = "31";
    item.Title = "店铺商品";
    item.ShopClickUrl = address;
    listItem(*window, item);
    // Without an item, the right press is below the only row, where it remembers nothing.
    const int y = address.empty() ? TItemTree::kRowHeight + 20 : 40;
    QTest::mouseClick(ui(window).itemTree->viewport(), Qt::RightButton, {}, QPoint(300, y));
    // The right-pressed row is remembered as the selected item; with nothing under the press it
    // stays empty, like address.
    QCOMPARE(window->SelectedItem().ShopClickUrl, address);
    // The shop menu opens on a right press even when no item is remembered.
    QVERIFY(chooseFromShopMenu(*window, ui(window).N_Goshop));
    if (!opened) {
        QVERIFY(m_opened.empty());
        return;
    }
    QCOMPARE(m_opened, std::vector<std::string>{address});
    HttpClient http;
    // The sandbox's shop page title ends in "的店铺".
    QVERIFY(http.get(address).find("的店铺</title>") != std::string::npos);
}

void CommandsTest::rowMenuOpensTheCashBackAndCopiesTheLinkAndTitle()
{
    auto window = showWindow();
    QVERIFY(window);
    TTaoBaoData item;
    item.NumIid = "51";
    item.Title = "简约百搭的纯棉短袖 宽松圆领T恤 这是一个很长的标题";
    item.ClickUrl = base() + "/item?id=51";
    item.CashBack = 1.5;
    listItem(*window, item);
    QMenu *menu = ui(window).Pop_MShop;
    // Right-presses the first row and reports whether the shop menu opened.
    const auto openMenu = [&] {
        QTest::mouseClick(ui(window).itemTree->viewport(), Qt::RightButton, {}, QPoint(300, 40));
        return menu->isVisible();
    };
    // The menu's entries in order, the cash-back command with the list's own key.
    QList<QAction *> entries = menu->actions();
    // The cash-back command comes first in the menu and uses Ctrl+Return.
    QCOMPARE(entries.first(), ui(window).N_Cashback);
    QCOMPARE(ui(window).N_Cashback->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    // The copy-link command sits below 相近商品, and the copy-title command sits above the shop
    // command.
    QVERIFY(entries.indexOf(ui(window).N_CopyLink) > entries.indexOf(ui(window).N_Db));
    QVERIFY(entries.indexOf(ui(window).N_CopyTitle) < entries.indexOf(ui(window).N_Goshop));

    QVERIFY(openMenu());
    QVERIFY(chooseFromShopMenu(*window, ui(window).N_Cashback));
    // The cash-back command opens the address that Common().CashBackUrl derives from the item.
    QCOMPARE(m_opened, std::vector<std::string>{window->Common().CashBackUrl(item)});
    QVERIFY(openMenu());
    QVERIFY(chooseFromShopMenu(*window, ui(window).N_CopyLink));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(item.ClickUrl));
    QVERIFY(openMenu());
    QVERIFY(chooseFromShopMenu(*window, ui(window).N_CopyTitle));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(item.Title));
    // The copy commands put text on the clipboard but open nothing in the browser.
    QCOMPARE(m_opened.size(), std::size_t(1));
    QVERIFY(messages().empty());
}

void CommandsTest::similarItemsSearchForTheEndOfTheRightPressedTitle()
{
    auto window = showWindow();
    QVERIFY(window);
    TTaoBaoData first;
    first.NumIid = "41";
    first.Title = "简约百搭的纯棉短袖 宽松圆领T恤";
    TTaoBaoData second;
    second.NumIid = "42";
    second.Title = "标题开头的长词 夏季 新品 连衣裙";
    listItem(*window, first);
    listItem(*window, second);
    ReceivedLog received(m_fixture.sandbox());
    // Marks the log so that the check below counts only the search sent after this point.
    received.mark();

    // One row height plus 40 lands on the second row, item "42".
    QTest::mouseClick(ui(window).itemTree->viewport(), Qt::RightButton, {},
                      QPoint(300, TItemTree::kRowHeight + 40));
    QMenu *menu = ui(window).Pop_MShop;
    QVERIFY(menu->isVisible());
    QVERIFY(ui(window).N_Db->isEnabled());
    // 相近商品 follows 返现购买.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    // The first Down highlights 返现购买, the second highlights 相近商品.
    QCOMPARE(menu->activeAction(), ui(window).N_Db);
    QTest::keyClick(menu, Qt::Key_Return);
    QVERIFY(!menu->isVisible());
    QVERIFY(waitForGateway(*window));

    // The longest word of the title's last ten characters, " 夏季 新品 连衣裙", is searched.
    const std::vector<ReceivedRequest> asked = received.gateway();
    QCOMPARE(asked.size(), std::size_t(1));
    // Of 夏季 (2), 新品 (2) and 连衣裙 (3), the longest wins; the longer word 标题开头的长词 at the start of the
    // title is outside the last ten characters and is not considered.
    QCOMPARE(asked[0].param("keyword"), std::string("连衣裙"));
    QCOMPARE(asked[0].param("page_no"), std::string("1"));
    QCOMPARE(ui(window).E_Serch->text(), QStringLiteral("连衣裙"));
    QVERIFY(ui(window).itemTree->model()->rowCount() > 0);
    // The list is replaced by the search results, so the right-pressed item is gone.
    QVERIFY(itemRows(ui(window).itemTree).rowOf("42") < 0);
    QVERIFY(messages().empty());
}

void CommandsTest::dataCacheFollowsTheMenuAndActsAtExit_data()
{
    QTest::addColumn<int>("choices");
    QTest::addColumn<bool>("cacheOn");
    // Each choice of the menu item toggles the cache setting, so an even number of choices leaves
    // it off.
    QTest::newRow("never chosen") << 0 << false;
    QTest::newRow("switched on") << 1 << true;
    QTest::newRow("switched on and off again") << 2 << false;
}

void CommandsTest::dataCacheFollowsTheMenuAndActsAtExit()
{
    QFETCH(int, choices);
    QFETCH(bool, cacheOn);
    auto window = showWindow();
    QVERIFY(window);
    // Every test starts with the data cache off, both in the menu and in the settings.
    QVERIFY(!ui(window).N4->isChecked() && !window->Common().Settings.DataCache);
    const std::filesystem::path cache = window->Common().Cache.folder();
    // A file is planted in the cache folder so that its fate at exit can be seen.
    std::ofstream(cache / "1234.jpg") << "picture";

    for (int i = 0; i < choices; ++i)
        QVERIFY(chooseFromMenuBar(*window, ui(window).N3->menu(), Qt::Key_S));
    QCOMPARE(ui(window).N4->isChecked(), cacheOn);
    QCOMPARE(window->Common().Settings.DataCache, cacheOn);
    QCOMPARE(filesIn(cache).size(), std::size_t(1));  // nothing happens before exit

    m_fixture.closeWindow();
    // At exit the cache folder is emptied when the cache is off and kept when it is on.
    QCOMPARE(filesIn(cache).size(), std::size_t(cacheOn ? 1 : 0));
    // A new window on the same program folder shows that the setting was saved.
    Tfrm_main again(appDir(m_fixture.folder()));
    QCOMPARE(ui(again).N4->isChecked(), cacheOn);
    QCOMPARE(again.Common().Settings.DataCache, cacheOn);
}

void CommandsTest::exitClosesTheWindow()
{
    auto window = showWindow();
    QVERIFY(window);
    // 退出 follows 刷新.
    QVERIFY(chooseFromMenuBar(*window, ui(window).N1->menu(), Qt::Key_F, 1));
    QVERIFY(!window->isVisible());
    QVERIFY(messages().empty());
}

void CommandsTest::errorsReachingTheEventLoopAreShownAndTheApplicationGoesOn()
{
    int runs = 0;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, [&runs] {
        // Each run throws straight into the event loop; the first run throws a runtime_error, the
        // second an invalid_argument.
        if (++runs == 1)
            throw std::runtime_error("数据库已锁定");
        throw std::invalid_argument("bad id.");
    });
    timer.start(0);
    QTRY_COMPARE(runs, 1);
    // The timer is started again only after the first error was handled, which shows that the loop
    // goes on.
    timer.start(0);
    QTRY_COMPARE(runs, 2);
    QCOMPARE(messages().size(), std::size_t(2));
    // A full stop is added to a text that lacks one: "数据库已锁定" becomes "数据库已锁定.", while "bad id."
    // keeps its single stop.
    QCOMPARE(messages()[0].text, QStringLiteral("数据库已锁定."));
    QCOMPARE(messages()[1].text, QStringLiteral("bad id."));
    for (const MessageRequest &shown : messages()) {
        QCOMPARE(shown.caption, applicationTitle());
        QCOMPARE(shown.icon, QMessageBox::Critical);
        QCOMPARE(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    m_fixture.messages().clear();
}

void CommandsTest::standardButtonsSpeakChinese()
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    // The standard buttons carry Chinese text once the application is set up.
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

void CommandsTest::guardedHandlersShowTheirErrorsAndTheApplicationGoesOn()
{
    QPushButton button(QStringLiteral("收藏"));
    int presses = 0;
    connect(&button, &QPushButton::clicked, [&presses] {
        // runHandler catches what the handler throws and shows it, so the second click is still
        // handled and presses reaches 2.
        runHandler([&presses] {
            ++presses;
            throw std::runtime_error("database is locked");
        });
    });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(presses, 2);
    QCOMPARE(messages().size(), std::size_t(2));
    // The second error is shown as well, with a full stop added.
    QCOMPARE(messages()[1].text, QStringLiteral("database is locked."));
    QCOMPARE(messages()[1].icon, QMessageBox::Critical);
    m_fixture.messages().clear();
}

int main(int argc, char *argv[])
{
    // The suite's own Application is used instead of a plain QApplication; the error and
    // button-text tests above depend on how it is set up.
    Application app(argc, argv);
    CommandsTest test;
    // Records the source folder so that QFINDTESTDATA can find test data relative to this file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commands.moc"
