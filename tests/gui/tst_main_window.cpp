/*
 * Checks the main window as it comes up without a network: its layout at several client sizes, the
 * designed texts, fonts, parents and tab order of its controls, its menus, the state pictures of
 * its picture buttons and their fallbacks, the messages raised when start-up resources are broken,
 * and how error text is shown. Most tests build a window with makeWindow, which rewrites the
 * shared folder's archive from the interface pictures, less any omitted names, plus the
 * dead-address configuration, before constructing the window. Windows are held by unique_ptr or on
 * the stack, so each is gone by the time cleanup checks that no window is left. The start-up
 * failure test uses a folder of its own for each row.
 */
#include "core/ucommon.h"
#include "gui_test_support.h"
#include "interface_pictures.h"
#include "ui/widgets/picture_box.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/skin.h"
#include "ui/window/ufrmmain.h"
#include "window_controls.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace quenbo;
using namespace quenbo::testsupport;

namespace {

// Nothing listens there, so the first loading fails at once without a network.
const std::string kDeadBase = "http://127.0.0.1:9";

// The sandbox settings pointed at kDeadBase, passed through protectedConfig so the archive holds
// them in the form the window reads at start-up.
std::string deadConfig()
{
    return protectedConfig(sandboxSettings(kDeadBase));
}

QRgb pixelOf(const QImage &image, QPoint at)
{
    // Masking with 0xFFFFFF drops the alpha byte, so a colour read from a grabbed image compares
    // as plain RGB; for example 0xFF336699 becomes 0x336699.
    return image.pixelColor(at).rgb() & 0xFFFFFF;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void geometryFollowsTheResizeRule_data();
    void geometryFollowsTheResizeRule();
    void controlsHaveTheirDesignedTextsAndStates();
    void menusHaveTheirCaptionsAndVisibility_data();
    void menusHaveTheirCaptionsAndVisibility();
    void pictureButtonsShowTheirStatePictures();
    void missingStatePicturesFallBack();
    void withoutPicturesTheWindowStillOpens();
    void startUpFailuresNameTheFileOrSetting_data();
    void startUpFailuresNameTheFileOrSetting();
    void errorDisplayAppendsAPoint_data();
    void errorDisplayAppendsAPoint();

private:
    // Names in omit are removed from the picture set before the archive is written, so a test can
    // build a window that lacks some or all pictures; the window is built but not shown.
    std::unique_ptr<Tfrm_main> makeWindow(const std::set<std::string> &omit = {});

    // Shared by every test that calls makeWindow; each call overwrites its archive, so a test sees
    // only the pictures it asked for.
    ProgramFolder m_folder;
};

void MainWindowTest::initTestCase()
{
    // Done once for the suite, before any test builds a window.
    installFontSubstitutions();
}

void MainWindowTest::cleanup()
{
    // Every test's window must be destroyed by the time the test returns; a window still alive
    // here fails the test.
    verifyNoWindowLeft();
}

std::unique_ptr<Tfrm_main> MainWindowTest::makeWindow(const std::set<std::string> &omit)
{
    Entries entries = interfacePictures();
    for (const std::string &name : omit)
        entries.erase(name);
    m_folder.writeArchive(deadConfig(), entries);
    return std::make_unique<Tfrm_main>(appDir(m_folder));
}

// One row per client size; in the narrow row the keyword box ends up with no width at all.
void MainWindowTest::geometryFollowsTheResizeRule_data()
{
    QTest::addColumn<QSize>("client");
    QTest::newRow("designed outer size") << QSize(900, 650);
    QTest::newRow("smaller") << QSize(640, 480);
    QTest::newRow("larger") << QSize(1280, 960);
    QTest::newRow("narrow") << QSize(420, 300);
}

void MainWindowTest::geometryFollowsTheResizeRule()
{
    QFETCH(QSize, client);
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The size is fixed after the window is exposed, and every rectangle below is then derived
    // from w and h.
    window->setFixedSize(client);
    const int w = client.width();
    const int h = client.height();
    QCOMPARE(window->size(), client);
    QCOMPARE(ui(window).MenuBar->geometry(), QRect(0, 0, w, 22));
    // The left panel runs from below the menu bar to two pixels short of the bottom; the
    // right-hand panels start at x 207 and leave 209 pixels of width to the left panel and
    // margins.
    QCOMPARE(ui(window).pnl_left->geometry(), QRect(1, 24, 205, h - 26));
    QCOMPARE(ui(window).pnl_top->geometry(), QRect(207, 24, w - 209, 40));
    // The filter strip sits between the search strip and the list, which ends where it did.
    QCOMPARE(window->findChild<QWidget *>(QStringLiteral("pnl_filter"))->geometry(),
             QRect(207, 65, w - 209, 26));
    QCOMPARE(ui(window).pnl_bottom->geometry(), QRect(207, 92, w - 209, h - 116));
    QCOMPARE(ui(window).pnl_Ttop->geometry(), QRect(1, 1, w - 211, 25));
    QCOMPARE(ui(window).itemTree->geometry(), QRect(1, 26, w - 211, h - 143));
    // The item delegate's column follows the list's width, 20 pixels narrower: at width 900 the
    // list is 900 - 211 = 689 wide and the column 669.
    QCOMPARE(window->ItemList().presenter().Delegate().columnWidth(),
             ui(window).itemTree->width() - 20);
    // The keyword box gives up width before the search button leaves the strip.
    const int keywordWidth = std::clamp(w - 500, 0, 390);
    // Worked through: at width 900, w - 500 is 400, clamped to 390, so the button starts at 186 +
    // 390 = 576; at 640 the box is 140 wide and the button at 326; at 420 the box is clamped to 0
    // and the button sits at 186.
    QCOMPARE(ui(window).E_Serch->geometry(), QRect(181, 5, keywordWidth, 22));
    QCOMPARE(ui(window).b_Srech->geometry(), QRect(186 + keywordWidth, 4, 106, 27));
    QCOMPARE(ui(window).img_shopclass->geometry(), QRect(1, 40, 203, 24));
    // The category tree starts under the category picture at y 64 and its height follows the left
    // panel, so it grows with the window.
    QCOMPARE(ui(window).vlefttree->geometry(),
             QRect(2, 64, 202, ui(window).pnl_left->height() - 65));
    QCOMPARE(ui(window).pnl_load->geometry(), QRect(2, 64, 197, 47));
    QCOMPARE(ui(window).pnl_PageControls->geometry(), QRect(w - 224, h - 23, 219, 24));
    // QRect::bottom is top + height - 1, so pnl_bottom's bottom is 92 + (h - 116) - 1 = h - 25,
    // and the page strip at h - 23 leaves one blank row between them.
    QCOMPARE(ui(window).pnl_PageControls->geometry().top(),
             ui(window).pnl_bottom->geometry().bottom() + 2);
    // b_fshop's x tracks pnl_Ttop's width, so the button stays 75 pixels from that panel's right
    // edge as the window grows or shrinks.
    QCOMPARE(ui(window).b_fshop->x(), ui(window).pnl_Ttop->width() - 75);
}

void MainWindowTest::controlsHaveTheirDesignedTextsAndStates()
{
    auto window = makeWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Quenbo"));
    // Checked before the window is ever shown: it starts at its designed outer size.
    QCOMPARE(window->size(), QSize(Tfrm_main::kOuterWidth, Tfrm_main::kOuterHeight));
    QCOMPARE(window->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(window->font().pixelSize(), 11);

    // Each pair fixes a control's direct parent; moving a control into another panel fails here.
    const struct {
        QWidget *widget;
        QWidget *parent;
    } parents[] = {{ui(window).b_sc, ui(window).pnl_left},
                   {ui(window).vlefttree, ui(window).pnl_left},
                   {ui(window).img_load, ui(window).pnl_load},
                   {ui(window).pnl_load, ui(window).pnl_left},
                   {ui(window).E_Serch, ui(window).pnl_top},
                   {ui(window).b_Srech, ui(window).pnl_top},
                   {ui(window).b_fshop, ui(window).pnl_Ttop},
                   {ui(window).itemTree, ui(window).pnl_bottom},
                   {ui(window).b_Pnext, ui(window).pnl_PageControls}};
    for (const auto &p : parents)
        QCOMPARE(p.widget->parentWidget(), p.parent);

    QCOMPARE(ui(window).Label2->text(), QStringLiteral("关键字："));
    QCOMPARE(ui(window).L_Sort->text(), QStringLiteral("排序切换："));
    QCOMPARE(ui(window).L_Sort->font().family(), QStringLiteral("新宋体"));
    QCOMPARE(ui(window).L_Sort->palette().color(QPalette::WindowText), QColor(76, 76, 76));
    QCOMPARE(ui(window).E_Serch->font().family(), QStringLiteral("Arial"));
    QCOMPARE(ui(window).E_Serch->font().pixelSize(), 14);
    QVERIFY(ui(window).E_Serch->text().isEmpty());
    QCOMPARE(ui(window).B_PFrist->text(), QStringLiteral("上一页"));
    QCOMPARE(ui(window).b_Pnext->text(), QStringLiteral("下一页"));
    QCOMPARE(ui(window).b_xin->toolTip(), QStringLiteral("信用升降排序"));
    QCOMPARE(ui(window).b_jiage->toolTip(), QStringLiteral("价格升降排序"));
    QCOMPARE(ui(window).b_xiao->toolTip(), QStringLiteral("销量升降排序"));
    QCOMPARE(ui(window).b_fan->toolTip(), QStringLiteral("返现金额升降排序"));

    QStringList sortCaptions;
    for (int i = 0; i < ui(window).cb_paixu->count(); ++i)
        sortCaptions << ui(window).cb_paixu->itemText(i);
    QCOMPARE(sortCaptions, (QStringList{"默认排序", "价格从低到高", "价格从高到低", "信用从高到低",
                                        "销量成高到低"}));
    QCOMPARE(ui(window).cb_paixu->currentIndex(), 0);
    QCOMPARE(ui(window).cb_paixu->maxVisibleItems(), 8);
    // The page box lists 1 to 99, the text at index i being i + 1, with the first page chosen.
    QCOMPARE(ui(window).cbox_pagecount->count(), 99);
    for (int i = 0; i < 99; ++i)
        QCOMPARE(ui(window).cbox_pagecount->itemText(i), QString::number(i + 1));
    QCOMPARE(ui(window).cbox_pagecount->currentIndex(), 0);
    QCOMPARE(ui(window).cbox_pagecount->maxVisibleItems(), 8);

    // With nothing loaded, the page strip and its next button are off, the return button is hidden
    // and the loading panel animates; the load timer is set to one second but not yet running.
    QVERIFY(!ui(window).pnl_PageControls->isEnabled());
    QVERIFY(!ui(window).b_Pnext->isEnabled());
    QCOMPARE(ui(window).pnl_PageControls->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(ui(window).b_fshop->isHidden());
    QVERIFY(!ui(window).pnl_load->isHidden());
    QVERIFY(ui(window).img_load->isAnimating());
    QVERIFY(!ui(window).img_shopclass->currentPicture().isNull());
    QVERIFY(!ui(window).trm_load->isActive());
    QCOMPARE(ui(window).trm_load->interval(), 1000);

    // Nothing asked for yet, nothing shown.
    const SearchSession &session = window->ItemList().session();
    QCOMPARE(session.query(), ItemQuery());
    QVERIFY(!session.shown());
    QCOMPARE(session.pageNo(), 1);

    // Every picture button takes focus from both Tab and click.
    for (PictureButton *button :
         {ui(window).b_sc, ui(window).b_Srech, ui(window).b_xin, ui(window).b_jiage,
          ui(window).b_xiao, ui(window).b_fan, ui(window).b_fshop})
        QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
    QList<QWidget *> chain;
    // Walks the focus chain from b_sc, keeping widgets that accept Tab, and stops at 20, the
    // length of the expected order; if the chain wraps earlier, b_sc appears twice and the
    // comparison fails. cb_paixu is listed because the walk looks only at focus policy, not at
    // whether a control is enabled.
    for (QWidget *w = ui(window).b_sc; chain.size() < 20; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w;
    // The filter controls have no member in ui(), so they are found by object name; a missing one
    // yields null and fails the comparison.
    const auto named = [&](const char *name) {
        return window->findChild<QWidget *>(QString::fromLatin1(name));
    };
    // The filter strip's controls follow the search button.
    QCOMPARE(chain, (QList<QWidget *>{
                        ui(window).b_sc,           ui(window).vlefttree,   ui(window).cb_paixu,
                        ui(window).E_Serch,        ui(window).b_Srech,     named("E_MinPrice"),
                        named("E_MaxPrice"),       named("cb_Tmall"),      named("cb_Coupon"),
                        named("cb_FreeShipping"),  named("b_ClearFilter"), ui(window).b_xin,
                        ui(window).b_jiage,        ui(window).b_xiao,      ui(window).b_fan,
                        ui(window).b_fshop,        ui(window).itemTree,    ui(window).B_PFrist,
                        ui(window).cbox_pagecount, ui(window).b_Pnext}));

    // The controls inside the skinned panels write in the window font too, once shown, and
    // so do the lists that the drop-down boxes open.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Checked only after showing, since the skinned panels and the drop-down lists take the window
    // font once shown.
    for (QWidget *control : std::initializer_list<QWidget *>{
             ui(window).Label2, ui(window).cb_paixu, ui(window).cb_paixu->view(),
             ui(window).B_PFrist, ui(window).b_Pnext, ui(window).cbox_pagecount,
             ui(window).cbox_pagecount->view()}) {
        QVERIFY2(control->font().family() == QStringLiteral("Tahoma"),
                 qPrintable(control->metaObject()->className()));
        QCOMPARE(control->font().pixelSize(), 11);
    }
}

// Each row names an action, its caption and whether it is visible; N6 is the one row expected
// hidden, and N10's empty caption goes with the separator check below.
void MainWindowTest::menusHaveTheirCaptionsAndVisibility_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("visible");
    QTest::newRow("N1") << "N1"
                        << "文   件(&F)" << true;
    QTest::newRow("N2") << "N2"
                        << "退出" << true;
    QTest::newRow("N_Favourites") << "N_Favourites"
                                  << "收   藏(&V)" << true;
    QTest::newRow("N_CheckPrices") << "N_CheckPrices"
                                   << "检查价格" << true;
    QTest::newRow("N3") << "N3"
                        << "设   置(&S)" << true;
    QTest::newRow("N4") << "N4"
                        << "数据缓存" << true;
    QTest::newRow("N_DropAlert") << "N_DropAlert"
                                 << "降价提醒…" << true;
    QTest::newRow("N5") << "N5"
                        << "帮   助(&H)" << true;
    QTest::newRow("N6") << "N6"
                        << "关于软件" << false;
    QTest::newRow("N7") << "N7"
                        << "在线帮助" << true;
    QTest::newRow("N8") << "N8"
                        << "意见反馈" << true;
    QTest::newRow("N_Cashback") << "N_Cashback"
                                << "返现购买" << true;
    QTest::newRow("N_Coupon") << "N_Coupon"
                              << "领券购买" << true;
    QTest::newRow("N_Db") << "N_Db"
                          << "相近商品" << true;
    QTest::newRow("N_CopyLink") << "N_CopyLink"
                                << "复制链接" << true;
    QTest::newRow("N_CopyTitle") << "N_CopyTitle"
                                 << "复制标题" << true;
    QTest::newRow("N10") << "N10"
                         << "" << true;
    QTest::newRow("N_Goshop") << "N_Goshop"
                              << "进入店铺" << true;
}

void MainWindowTest::menusHaveTheirCaptionsAndVisibility()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, visible);
    auto window = makeWindow();
    auto *action = window->findChild<QAction *>(name);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->isVisible(), visible);
    if (name == QLatin1String("N10"))
        QVERIFY(action->isSeparator());
    if (name == QLatin1String("N4")) {
        QVERIFY(action->isCheckable());
        // The cache entry's tick mirrors the DataCache setting loaded from the archive.
        QCOMPARE(action->isChecked(), window->Common().Settings.DataCache);
    }
    // These order checks do not depend on the row and run in every row: the menu bar's four
    // entries and the shop popup's seven.
    QList<QAction *> bar = ui(window).MenuBar->actions();
    QCOMPARE(bar, (QList<QAction *>{ui(window).N1,
                                    window->findChild<QAction *>(QStringLiteral("N_Favourites")),
                                    ui(window).N3, ui(window).N5}));
    QCOMPARE(ui(window).Pop_MShop->actions(),
             (QList<QAction *>{ui(window).N_Cashback, ui(window).N_Coupon, ui(window).N_Db,
                               ui(window).N_CopyLink, ui(window).N_CopyTitle, ui(window).N10,
                               ui(window).N_Goshop}));
}

void MainWindowTest::pictureButtonsShowTheirStatePictures()
{
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    PictureButton *button = ui(window).b_xin;
    QCOMPARE(button->geometry(), QRect(68, 3, 42, 19));
    // (3, 3) lies well inside the 42 by 19 button, away from any frame, so the grabbed colour is
    // that of the state picture drawn there.
    const QPoint inside(3, 3);
    QCOMPARE(pixelOf(button->grab().toImage(), inside), QRgb(stateColour(1)));

    // A synthetic enter event makes the button hot without moving the real cursor; its picture
    // switches from state 1 to state 2.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(button, &enter);
    QVERIFY(button->isHot());
    QCOMPARE(pixelOf(button->grab().toImage(), inside), QRgb(stateColour(2)));

    // Down wins over hot: with both set, the state 3 colour is shown.
    button->setDown(true);
    QCOMPARE(pixelOf(button->grab().toImage(), inside), QRgb(stateColour(3)));
    button->setDown(false);
    // Released and left, the button goes back to its state 1 picture.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    QCOMPARE(pixelOf(button->grab().toImage(), inside), QRgb(stateColour(1)));
}

void MainWindowTest::missingStatePicturesFallBack()
{
    // xin loses its state 2 and 3 pictures, jia only its state 3 picture.
    auto window = makeWindow({"xin_2.bmp", "xin_3.bmp", "jia_3.bmp"});
    const struct {
        PictureButton *button;
        bool hot, down;
        int shownState;
    } cases[] = {
        {ui(window).b_xin, true, false, 1},   {ui(window).b_xin, true, true, 1},
        {ui(window).b_xin, false, true, 1},   {ui(window).b_jiage, true, true, 2},
        {ui(window).b_jiage, false, true, 1}, {ui(window).b_jiage, true, false, 2},
    };
    // Traced: b_xin shows state 1 whether hot, down or both; b_jiage shows state 2 when down while
    // hot and state 1 when down but not hot, so a missing down picture falls back to the hot one
    // when the button is hot, else to the normal one.
    for (const auto &c : cases) {
        if (c.hot) {
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QCoreApplication::sendEvent(c.button, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(c.button, &leave);
        }
        c.button->setDown(c.down);
        // shownPicture is read rather than a grab because this window is never shown.
        QCOMPARE(pixelOf(c.button->shownPicture(), QPoint(3, 3)), QRgb(stateColour(c.shownState)));
        // Released after each case so the next one starts from an up button; its hot state is set
        // afresh by the next event.
        c.button->setDown(false);
    }
}

void MainWindowTest::withoutPicturesTheWindowStillOpens()
{
    std::set<std::string> everyPicture;
    for (const auto &[name, bytes] : interfacePictures())
        everyPicture.insert(name);
    // Every picture name is omitted, so the archive carries the configuration alone.
    auto window = makeWindow(everyPicture);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const struct {
        PictureButton *button;
        QRect bounds;
    } buttons[] = {{ui(window).b_sc, {3, 2, 199, 36}},     {ui(window).b_xin, {68, 3, 42, 19}},
                   {ui(window).b_jiage, {111, 3, 46, 19}}, {ui(window).b_xiao, {160, 3, 42, 19}},
                   {ui(window).b_fan, {203, 3, 46, 19}},   {ui(window).b_Srech, {576, 4, 106, 27}}};
    // Without pictures each button keeps its designed bounds and shows nothing; b_Srech's x of 576
    // is 186 plus the 390-pixel keyword box of the 900-wide layout.
    for (const auto &b : buttons) {
        QVERIFY(b.button->shownPicture().isNull());
        QCOMPARE(b.button->geometry(), b.bounds);
    }
    QVERIFY(ui(window).img_shopclass->currentPicture().isNull());
    QVERIFY(ui(window).img_top->currentPicture().isNull());
    QVERIFY(!ui(window).img_load->isAnimating());
    // The page box is still filled when every picture is missing.
    QCOMPARE(ui(window).cbox_pagecount->count(), 99);
}

void MainWindowTest::startUpFailuresNameTheFileOrSetting_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("withArchive");
    QTest::addColumn<QString>("failure");    // the Chinese words the message starts with
    QTest::addColumn<QStringList>("named");  // what the message must hold
    auto settings = sandboxSettings(kDeadBase);
    // With no archive written at all, the message must name the archive file.
    QTest::newRow("archive missing")
        << QString() << false << "资源包无法打开：" << QStringList{"skin.isn"};
    auto noSecret = settings;
    // App_Secret is dropped before the settings are protected, so the archive opens but lacks that
    // setting.
    noSecret.erase("App_Secret");
    QTest::newRow("secret missing") << QString::fromStdString(protectedConfig(noSecret)) << true
                                    << "资源包的 config.ini 里缺少设置 App_Secret："
                                    << QStringList{"skin.isn", "Invalid file format"};
    std::string garbled = protectedConfig(settings);
    const std::string index = "IndexUrl=";
    // Two characters are inserted right after the key, so the IndexUrl value no longer decodes and
    // the message names both the setting and the Base64 error.
    garbled.insert(garbled.find(index) + index.size(), "!!");
    QTest::newRow("index address garbled") << QString::fromStdString(garbled) << true
                                           << "资源包的 config.ini 里的设置 IndexUrl 无法解码："
                                           << QStringList{"skin.isn", "Invalid Base64 Character"};
    std::string badGateway = protectedConfig(settings);
    const std::string gateway = "Gateway=";
    // Four characters of the value are overwritten rather than inserted, so the value keeps its
    // length but no longer decodes.
    badGateway.replace(badGateway.find(gateway) + gateway.size(), 4, "@@@@");
    QTest::newRow("gateway garbled") << QString::fromStdString(badGateway) << true
                                     << "资源包的 config.ini 里的设置 Gateway 无法解码："
                                     << QStringList{"skin.isn", "Invalid Base64 Character"};
}

void MainWindowTest::startUpFailuresNameTheFileOrSetting()
{
    QFETCH(QString, config);
    QFETCH(bool, withArchive);
    QFETCH(QString, failure);
    QFETCH(QStringList, named);
    // A folder of its own for each row, so a broken or missing archive never lands in m_folder.
    ProgramFolder folder;
    if (withArchive)
        folder.writeArchive(config.toStdString(), interfacePictures());
    try {
        // Construction must throw; reaching QFAIL means the window came up. The caught message
        // must start with the row's Chinese words and contain each named part.
        Tfrm_main window(appDir(folder));
        QFAIL("the window came up");
    } catch (const std::exception &error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.startsWith(failure), error.what());
        for (const QString &part : named)
            QVERIFY2(message.contains(part), error.what());
    }
}

// A point is appended after a letter, a digit, a Chinese character or a library's English words;
// text already ending in "." or "!" is left as it is, and empty text stays empty.
void MainWindowTest::errorDisplayAppendsAPoint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Disk full"
                            << "Disk full.";
    QTest::newRow("point") << "Done."
                           << "Done.";
    QTest::newRow("bang") << "Stop!"
                          << "Stop!";
    QTest::newRow("digit") << "Error 5"
                           << "Error 5.";
    QTest::newRow("chinese") << "数据库错误"
                             << "数据库错误.";
    QTest::newRow("chinese, then the library's words") << "收藏夹无法保存：database is locked"
                                                       << "收藏夹无法保存：database is locked.";
    QTest::newRow("empty") << ""
                           << "";
}

void MainWindowTest::errorDisplayAppendsAPoint()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    MessageRequest seen;
    // The handler records the request and answers Ok at once, so no dialog blocks the test;
    // setMessageHandler returns the handler it replaces.
    MessageHandler previous = setMessageHandler([&](const MessageRequest &request) {
        seen = request;
        return QMessageBox::Ok;
    });
    showErrorMessage(nullptr, text);
    // Restored before any comparison, so a failing check below still leaves the previous handler
    // in place for later tests.
    setMessageHandler(std::move(previous));
    QCOMPARE(seen.text, shown);
    QCOMPARE(seen.caption, QStringLiteral("Quenbo"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
