#include "core/number_format.h"
#include "core/ucommon.h"
#include "gui_test_support.h"
#include "interface_pictures.h"
#include "platform/http_client.h"
#include "received_requests.h"
#include "sandbox/sandbox_server.h"
#include "ui/items/uItemTree.h"
#include "ui/widgets/browser_opener.h"
#include "ui/widgets/page_combo_box.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/skin.h"
#include "ui/window/ufrmmain.h"
#include "window_controls.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace quenbo;
using namespace quenbo::testsupport;

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t filesIn(const fs::path &folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(folder))
        ++count;
    return count;
}

// The value a sort key compares for a record, as the item list compares it.
std::int64_t sortValue(const TTaoBaoData &record, int key)
{
    switch (key) {
    case 0:
        return record.CreditScore;
    case 1:
        return std::llround(parseNumber(record.Price, 0));
    case 2:
        return record.Volume;
    default:
        return std::llround(record.CashBack);
    }
}

// Types text into the focused edit box: printable ASCII key by key, anything else (Chinese,
// tabs, line ends) as one input method commit, the way an input method or a paste delivers it.
void typeText(QWidget *edit, const QString &text)
{
    QString pending;
    const auto commit = [&] {
        if (pending.isEmpty())
            return;
        QInputMethodEvent event;
        event.setCommitString(pending);
        QCoreApplication::sendEvent(edit, &event);
        pending.clear();
    };
    for (const QChar c : text) {
        if (c.unicode() > 32 && c.unicode() < 127) {
            commit();
            QTest::keyClick(edit, char(c.unicode()));
        } else {
            pending += c;
        }
    }
    commit();
}

}  // namespace

// Drives the real main window against a sandbox that checks signatures and timestamps, and
// checks what the sandbox received as well as what the window shows.
class SearchPagingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstStartMakesItsSettingsAndLoadsInOrder();
    void keywordSearchSendsTheTrimmedKeyword_data();
    void keywordSearchSendsTheTrimmedKeyword();
    void newSearchStartsThePageListAtOne();
    void pagingPastTheEndsIsRefusedWithoutARequest();
    void pageListLoadsThePageChosen();
    void sortButtonsShareOneDirection();
    void rightPressRemembersTheItemForTheShopMenu();
    void similarItemsSearchesTheEndOfTheTitle();

private:
    void makeWindow();
    // Opens the page list with a click on it, as a user does.
    void openPageList();
    // Opens the page list by key, types page and presses Enter; waits for the page load.
    void choosePageByKeys(const QString &page);
    // A keyword search through the edit box and the search button; true when rows came.
    bool search(const QString &text);
    Tfrm_main &window() { return m_fixture.window(); }
    std::vector<MessageRequest> &messages() { return m_fixture.messages().shown; }
    QListView *tree() { return ui(window()).itemTree; }
    const SearchSession &session() { return window().ItemList().session(); }
    bool waitForWorkers() { return testsupport::waitForWorkers(window()); }

    SandboxedWindow m_fixture;
    std::unique_ptr<ReceivedLog> m_received;
    std::vector<std::string> m_opened;
};

void SearchPagingTest::initTestCase()
{
    m_fixture.startSuite();
    m_received = std::make_unique<ReceivedLog>(m_fixture.sandbox());
    setBrowserOpener([this](const QUrl &url) { m_opened.push_back(url.toString().toStdString()); });
}

void SearchPagingTest::init()
{
    m_opened.clear();
    m_fixture.startTest();
}

void SearchPagingTest::cleanup()
{
    m_fixture.finishTest();
}

void SearchPagingTest::makeWindow()
{
    QVERIFY(m_fixture.openWindow());
    m_received->mark();
}

bool SearchPagingTest::search(const QString &text)
{
    ui(window()).E_Serch->setFocus();
    ui(window()).E_Serch->selectAll();
    typeText(ui(window()).E_Serch, text);
    if (ui(window()).E_Serch->text() != text)
        return false;
    QTest::mouseClick(ui(window()).b_Srech, Qt::LeftButton);
    return testsupport::waitForGateway(window()) && tree()->model()->rowCount() > 0;
}

void SearchPagingTest::firstStartMakesItsSettingsAndLoadsInOrder()
{
    const fs::path settings = m_fixture.folder().path() / "config.ini";
    QVERIFY(!fs::exists(settings));
    m_fixture.createWindow();
    QCOMPARE(readFile(settings), std::string("[config]\r\ndeltmp=true\r\n"));
    QVERIFY(!window().Common().Settings.DataCache && !ui(window()).N4->isChecked());
    m_received->mark();

    window().show();
    QTRY_VERIFY_WITH_TIMEOUT(!ui(window()).pnl_load->isVisible(), 10000);
    QVERIFY(!ui(window()).trm_load->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(window().GatewayIdle() && m_received->pages().size() == 3, 10000);
    QCOMPARE(session().shown(),
             std::optional(ItemQuery::listAt(window().Common().Settings.IndexUrl)));
    QVERIFY(tree()->model()->rowCount() > 0);
    QVERIFY(ui(window()).vlefttree->model()->rowCount() > 0);
    QVERIFY(!ui(window()).pnl_PageControls->isEnabled());
    QVERIFY(messages().empty());

    // The start-up list and the top categories side by side, then, once both are shown, the
    // version file; pictures meanwhile.
    std::vector<std::string> order;
    for (const ReceivedRequest &request : m_received->pages())
        order.push_back(request.isGateway() ? request.param("method") : request.path);
    QCOMPARE(order.size(), std::size_t(3));
    std::sort(order.begin(), order.begin() + 2);
    QCOMPARE(order, (std::vector<std::string>{"/index.xml", "taobao.itemcats.get", "/bate.txt"}));
    QCOMPARE(m_received->gateway().front().param("parent_cid"), std::string("0"));

    QVERIFY(waitForWorkers());
    const fs::path cache = window().Common().Cache.folder();
    QVERIFY(filesIn(cache) > 0);
    m_fixture.closeWindow();
    QCOMPARE(filesIn(cache), std::size_t(0));
    Tfrm_main again(appDir(m_fixture.folder()));
    QVERIFY(!again.Common().Settings.DataCache);
}

void SearchPagingTest::keywordSearchSendsTheTrimmedKeyword_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");  // the keyword the gateway receives
    QTest::addColumn<QString>("kept");  // the keyword the search keeps
    QTest::newRow("plain") << "连衣裙"
                           << "连衣裙"
                           << "连衣裙";
    QTest::newRow("blanks around and inside") << "  连衣 裙\t"
                                              << "连衣裙"
                                              << "连衣 裙";
    QTest::newRow("line end and ascii") << "\r\n T 恤\n"
                                        << "T恤"
                                        << "T 恤";
    QTest::newRow("blanks only") << "   "
                                 << ""
                                 << "";
}

void SearchPagingTest::keywordSearchSendsTheTrimmedKeyword()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QFETCH(QString, kept);
    makeWindow();
    QVERIFY(search(QStringLiteral("包邮")));
    choosePageByKeys(QStringLiteral("5"));
    m_received->mark();

    const bool rows = search(typed);

    const std::vector<ReceivedRequest> requests = m_received->gateway();
    QCOMPARE(requests.size(), std::size_t(1));
    QCOMPARE(requests[0].param("method"), std::string("taobao.taobaoke.items.get"));
    QCOMPARE(QString::fromStdString(requests[0].param("keyword")), sent);
    QCOMPARE(requests[0].param("page_no"), std::string("1"));
    QCOMPARE(requests[0].params.count("cid"), std::size_t(0));
    // The sandbox answers items only to a request whose signature and timestamp it accepted.
    if (!sent.isEmpty())
        QVERIFY(rows);
    QCOMPARE(QString::fromStdString(session().query().keyword), kept);
    QCOMPARE(session().query().mode, SearchMode::Keyword);
    // A new search starts the page list at 1.
    QCOMPARE(session().pageNo(), 1);
    QCOMPARE(ui(window()).cbox_pagecount->currentText(), QStringLiteral("1"));
    // A search whose first page the gateway refused leaves paging off.
    QCOMPARE(ui(window()).pnl_PageControls->isEnabled(), !sent.isEmpty());
    QVERIFY(messages().empty());

    // The button with an empty box starts nothing.
    m_received->mark();
    ui(window()).E_Serch->selectAll();
    QTest::keyClick(ui(window()).E_Serch, Qt::Key_Backspace);
    QVERIFY(ui(window()).E_Serch->text().isEmpty());
    QTest::mouseClick(ui(window()).b_Srech, Qt::LeftButton);
    QVERIFY(m_received->pages().empty());
}

void SearchPagingTest::newSearchStartsThePageListAtOne()
{
    makeWindow();
    QVERIFY(search(QStringLiteral("包邮")));
    QTest::mouseClick(ui(window()).b_Pnext, Qt::LeftButton);
    QTest::mouseClick(ui(window()).b_Pnext, Qt::LeftButton);
    QCOMPARE(ui(window()).cbox_pagecount->currentText(), QStringLiteral("3"));
    QVERIFY(waitForGateway(window()));

    m_received->mark();
    QVERIFY(search(QStringLiteral("正品")));
    QCOMPARE(ui(window()).cbox_pagecount->currentText(), QStringLiteral("1"));
    QTest::mouseClick(ui(window()).b_Pnext, Qt::LeftButton);
    QCOMPARE(ui(window()).cbox_pagecount->currentText(), QStringLiteral("2"));
    QVERIFY(waitForGateway(window()));

    const std::vector<ReceivedRequest> requests = m_received->gateway();
    QCOMPARE(requests.size(), std::size_t(2));
    QCOMPARE(requests[0].param("page_no"), std::string("1"));
    QCOMPARE(requests[1].param("page_no"), std::string("2"));
    for (const ReceivedRequest &request : requests)
        QCOMPARE(request.param("keyword"), std::string("正品"));
}

void SearchPagingTest::pagingPastTheEndsIsRefusedWithoutARequest()
{
    makeWindow();
    QVERIFY(search(QStringLiteral("包邮")));
    const std::vector<std::string> shown = rowIds(tree());

    m_received->mark();
    QTest::mouseClick(ui(window()).B_PFrist, Qt::LeftButton);
    QCOMPARE(messages().size(), std::size_t(1));
    QCOMPARE(messages()[0].text, QStringLiteral("第一页"));
    QCOMPARE(messages()[0].caption, applicationTitle());
    QCOMPARE(messages()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(messages()[0].parent == &window());
    QVERIFY(m_received->pages().empty());
    QCOMPARE(rowIds(tree()), shown);

    // The status line says how many items the search found, and the page list offers the
    // pages they fill, 40 to a page.
    const QString status = ui(window()).L_Status->text();
    QVERIFY2(status.startsWith(QStringLiteral("共 ")) && status.endsWith(QStringLiteral(" 件")),
             qPrintable(status));
    const std::int64_t total = status.mid(2, status.size() - 4).remove(u',').toLongLong();
    const int pages = SearchSession::LastPageOf(total);
    QVERIFY2(pages > 2, qPrintable(status));
    QCOMPARE(ui(window()).cbox_pagecount->count(), pages);
    QCOMPARE(ui(window()).cbox_pagecount->itemText(pages - 1), QString::number(pages));

    choosePageByKeys(QString::number(pages));
    QCOMPARE(session().pageNo(), pages);
    QCOMPARE(m_received->gateway().back().param("page_no"), std::to_string(pages));
    QVERIFY(!rowIds(tree()).empty());
    // 下一页 is off on the last page.
    QVERIFY(!ui(window()).b_Pnext->isEnabled());
    QVERIFY(ui(window()).B_PFrist->isEnabled());
    m_received->mark();
    QTest::mouseClick(ui(window()).b_Pnext, Qt::LeftButton);
    QCOMPARE(messages().size(), std::size_t(1));
    m_fixture.messages().clear();
    QVERIFY(m_received->pages().empty());
    QCOMPARE(session().pageNo(), pages);

    // A page that fails moves nothing: the page list and 下一页 go on from the page shown before.
    QTest::mouseClick(ui(window()).B_PFrist, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    QCOMPARE(ui(window()).cbox_pagecount->currentText(), QString::number(pages - 1));
    QVERIFY(ui(window()).b_Pnext->isEnabled());
    const std::vector<std::string> before = rowIds(tree());
    QVERIFY(postSandboxFault(m_fixture.sandbox().baseUrl(),
                             "path=/router/rest&kind=not_found&times=1"));
    QTest::mouseClick(ui(window()).B_PFrist, Qt::LeftButton);
    // The rows stay while the page loads, and after it failed.
    QCOMPARE(rowIds(tree()), before);
    QVERIFY(waitForGateway(window()));
    QVERIFY2(ui(window()).L_Status->text().startsWith(QStringLiteral("搜索失败")),
             qPrintable(ui(window()).L_Status->text()));
    QCOMPARE(rowIds(tree()), before);
    QCOMPARE(session().pageNo(), pages - 1);
    QCOMPARE(ui(window()).cbox_pagecount->currentText(), QString::number(pages - 1));
    m_received->mark();
    QTest::mouseClick(ui(window()).b_Pnext, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    QCOMPARE(m_received->gateway().back().param("page_no"), std::to_string(pages));
}

void SearchPagingTest::pageListLoadsThePageChosen()
{
    makeWindow();
    QVERIFY(search(QStringLiteral("包邮")));
    QTest::mouseClick(ui(window()).b_Pnext, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    PageComboBox *pages = ui(window()).cbox_pagecount;
    const auto lastPageAsked = [this] { return m_received->gateway().back().param("page_no"); };

    // A click on "7" in the open list loads page 7, not the page shown before.
    m_received->mark();
    openPageList();
    QAbstractItemView *view = pages->view();
    const QRect entry = view->visualRect(pages->model()->index(6, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, entry.center());
    QTRY_COMPARE(m_received->gateway().size(), std::size_t(1));
    QVERIFY(waitForGateway(window()));
    QCOMPARE(lastPageAsked(), std::string("7"));
    QCOMPARE(session().pageNo(), 7);
    QCOMPARE(pages->currentText(), QStringLiteral("7"));

    // Typing a number and Enter in the open list loads that page.
    choosePageByKeys("12");
    QCOMPARE(m_received->gateway().size(), std::size_t(2));
    QCOMPARE(lastPageAsked(), std::string("12"));
    QCOMPARE(pages->currentText(), QStringLiteral("12"));

    // Closing the list without a choice, by Escape or by a click outside, loads the page again.
    openPageList();
    QTest::keyClick(pages->view(), Qt::Key_Escape);
    QTRY_COMPARE(m_received->gateway().size(), std::size_t(3));
    openPageList();
    QWidget *popup = pages->view()->window();
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    QTRY_COMPARE(m_received->gateway().size(), std::size_t(4));
    for (const ReceivedRequest &request : m_received->gateway()) {
        QCOMPARE(request.param("keyword"), std::string("包邮"));
        QCOMPARE(request.param("sort"), std::string("credit_desc"));
    }
    QCOMPARE(lastPageAsked(), std::string("12"));
    QCOMPARE(session().pageNo(), 12);

    // The closed list ignores the keys and the wheel that would change its number without
    // loading; "下一页" then goes on from the page shown.
    m_received->mark();
    pages->setFocus();
    // Each key alone: a list that moved on one key and back on the next would pass a sequence.
    for (const Qt::Key key :
         {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_PageUp}) {
        QTest::keyClick(pages, key);
        QCOMPARE(pages->currentText(), QStringLiteral("12"));
    }
    QTest::keyClicks(pages, QStringLiteral("5"));
    QWheelEvent wheel(QPointF(10, 10), pages->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pages, &wheel);
    QCoreApplication::processEvents();
    QCOMPARE(pages->currentText(), QStringLiteral("12"));
    QVERIFY(m_received->gateway().empty());
    QTest::mouseClick(ui(window()).b_Pnext, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    QCOMPARE(lastPageAsked(), std::string("13"));
    QCOMPARE(pages->currentText(), QStringLiteral("13"));

    // Changing the sort list asks for nothing.
    m_received->mark();
    ui(window()).cb_paixu->setCurrentIndex(2);
    QVERIFY(m_received->gateway().empty());
    QVERIFY(messages().empty());
}

void SearchPagingTest::openPageList()
{
    PageComboBox *pages = ui(window()).cbox_pagecount;
    QTest::mouseClick(pages, Qt::LeftButton);
    QTRY_VERIFY(pages->view()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(pages->view()->window()));
    // The list takes no release within a double-click's time of opening (it would be the
    // release of the click that opened it); a user's next click comes later.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
}

void SearchPagingTest::choosePageByKeys(const QString &page)
{
    PageComboBox *pages = ui(window()).cbox_pagecount;
    const std::size_t before = m_received->gateway().size();
    pages->setFocus();
    QTest::keyClick(pages, Qt::Key_F4);
    QTRY_VERIFY(pages->view()->isVisible());
    QTest::keyClicks(pages->view(), page);
    QTest::keyClick(pages->view(), Qt::Key_Return);
    QTRY_COMPARE(m_received->gateway().size(), before + 1);
    QVERIFY(waitForGateway(window()));
    QCOMPARE(pages->currentText(), page);
}

void SearchPagingTest::sortButtonsShareOneDirection()
{
    makeWindow();
    QVERIFY(search(QStringLiteral("包邮")));
    QVERIFY(tree()->model()->rowCount() > 2);
    const std::vector<std::string> answered = rowIds(tree());
    ui(window()).cb_paixu->setCurrentIndex(3);
    QCOMPARE(rowIds(tree()), answered);

    struct Press {
        PictureButton *button;
        int key;
        bool ascending;
    };
    const Press presses[] = {{ui(window()).b_jiage, 1, false},
                             {ui(window()).b_jiage, 1, true},
                             {ui(window()).b_xin, 0, false},
                             {ui(window()).b_fan, 3, true},
                             {ui(window()).b_xiao, 2, false}};
    for (const Press &press : presses) {
        QTest::mouseClick(press.button, Qt::LeftButton);
        std::vector<std::int64_t> values;
        for (const std::string &id : rowIds(tree())) {
            TTaoBaoData record;
            record = shownRecord(ui(window()).itemTree, id);
            values.push_back(sortValue(record, press.key));
        }
        QVERIFY(values.front() != values.back());
        if (press.ascending)
            QVERIFY(std::is_sorted(values.begin(), values.end()));
        else
            QVERIFY(std::is_sorted(values.rbegin(), values.rend()));
        // The button pressed shows the direction, the others nothing.
        for (PictureButton *button :
             {ui(window()).b_xin, ui(window()).b_jiage, ui(window()).b_xiao, ui(window()).b_fan})
            QCOMPARE(button->arrow(), button != press.button ? PictureButton::Arrow::None
                                      : press.ascending      ? PictureButton::Arrow::Up
                                                             : PictureButton::Arrow::Down);
    }

    // A sort pressed while the next page loads sorts that page when it arrives, and the page
    // after it the same way.
    QVERIFY(postSandboxFault(m_fixture.sandbox().baseUrl(),
                             "path=/router/rest&kind=slow&delay_ms=500&times=1"));
    QTest::mouseClick(ui(window()).b_Pnext, Qt::LeftButton);
    QVERIFY(session().loading());
    QTest::mouseClick(ui(window()).b_jiage, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    std::vector<std::int64_t> prices;
    for (const std::string &id : rowIds(tree()))
        prices.push_back(sortValue(shownRecord(tree(), id), 1));
    QVERIFY(prices.size() > 2);
    QVERIFY(std::is_sorted(prices.begin(), prices.end()));
    QCOMPARE(ui(window()).b_jiage->arrow(), PictureButton::Arrow::Up);
    QTest::mouseClick(ui(window()).b_Pnext, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    prices.clear();
    for (const std::string &id : rowIds(tree()))
        prices.push_back(sortValue(shownRecord(tree(), id), 1));
    QVERIFY(prices.size() > 2 && prices.front() != prices.back());
    QVERIFY(std::is_sorted(prices.begin(), prices.end()));
    QCOMPARE(ui(window()).b_jiage->arrow(), PictureButton::Arrow::Up);
}

void SearchPagingTest::rightPressRemembersTheItemForTheShopMenu()
{
    makeWindow();
    QVERIFY(search(QStringLiteral("连衣裙")));
    QListView *list = tree();
    const std::vector<std::string> ids = rowIds(list);
    const int row = TItemTree::kRowHeight;

    // Before any right press the shop command hands on an empty address, which opens nothing.
    ui(window()).N_Goshop->trigger();
    QVERIFY(m_opened.empty());

    click(list->viewport(), QPoint(300, row + 40), Qt::LeftButton);
    QVERIFY(window().SelectedItem().NumIid.empty());
    QVERIFY(!ui(window()).Pop_MShop->isVisible());

    click(list->viewport(), QPoint(300, row + 40), Qt::RightButton);
    QCOMPARE(window().SelectedItem().NumIid, ids[1]);
    QVERIFY(ui(window()).Pop_MShop->isVisible());
    ui(window()).Pop_MShop->hide();

    click(list->viewport(), QPoint(300, row + 40), Qt::RightButton);
    ui(window()).Pop_MShop->hide();
    ui(window()).N_Goshop->trigger();
    const std::string shop = window().SelectedItem().ShopClickUrl;
    QCOMPARE(m_opened, std::vector<std::string>{shop});
    HttpClient http;
    QVERIFY(http.get(shop).find("的店铺</title>") != std::string::npos);
}

void SearchPagingTest::similarItemsSearchesTheEndOfTheTitle()
{
    makeWindow();
    QVERIFY(search(QStringLiteral("包邮")));
    click(tree()->viewport(), QPoint(300, 40), Qt::RightButton);
    ui(window()).Pop_MShop->hide();
    const std::string title = window().SelectedItem().Title;
    // The longest blank-free piece of the title's end, so that the item itself is among the
    // answers (the gateway drops the blanks of a keyword).
    const std::string end = TCommon::SimilarKeyword(title);
    QVERIFY(end.find(' ') != std::string::npos);
    std::string keyword;
    std::istringstream words(end);
    for (std::string word; words >> word;)
        if (word.size() > keyword.size())
            keyword = word;
    QVERIFY(!keyword.empty());
    QVERIFY(ui(window()).N_Db->isVisible() && ui(window()).N_Db->isEnabled());

    choosePageByKeys("3");
    m_received->mark();
    ui(window()).N_Db->trigger();
    QVERIFY(waitForGateway(window()));
    const std::vector<ReceivedRequest> requests = m_received->gateway();
    QCOMPARE(requests.size(), std::size_t(1));
    QCOMPARE(requests[0].param("keyword"), keyword);
    QCOMPARE(requests[0].param("page_no"), std::string("1"));
    QCOMPARE(ui(window()).E_Serch->text().toStdString(), keyword);
    QCOMPARE(session().query().mode, SearchMode::Keyword);
    QVERIFY(ui(window()).pnl_PageControls->isEnabled());
    const std::vector<std::string> ids = rowIds(tree());
    QVERIFY(std::find(ids.begin(), ids.end(), window().SelectedItem().NumIid) != ids.end());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    SearchPagingTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_search_paging.moc"
