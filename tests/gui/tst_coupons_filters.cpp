#include "core/price_promotion.h"
#include "gui_test_support.h"
#include "received_requests.h"
#include "ui/items/item_delegate.h"
#include "ui/items/item_list_model.h"
#include "ui/items/item_search.h"
#include "ui/widgets/picture_button.h"
#include "ui/window/ufrmmain.h"
#include "window_controls.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace quenbo;
using namespace quenbo::testsupport;

// Under today's item method: what a row says of the price the shopper pays and of its coupon,
// and the filter strip as a user drives it, against the sandbox's answers and signature check.
class CouponsFiltersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void aCouponRowLeadsWithWhatYouPay();
    void filtersGoOnEveryPageAndClear();

private:
    // The row of the first item with a coupon that holds, or -1.
    int couponRow();
    Tfrm_main &window() { return m_fixture.window(); }
    QListView *list() { return ui(window()).itemTree; }
    template <class T> T *control(const char *name)
    {
        T *found = window().findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    SandboxedWindow m_fixture;
    std::unique_ptr<ReceivedLog> m_received;
};

void CouponsFiltersTest::initTestCase()
{
    m_fixture.startSuite(
        {{"ItemMethod", "taobao.tbk.dg.material.optional.upgrade"}, {"AdzoneId", "10001"}});
    m_received = std::make_unique<ReceivedLog>(m_fixture.sandbox());
}

void CouponsFiltersTest::init()
{
    QVERIFY(m_fixture.openWindow());
}

void CouponsFiltersTest::cleanup()
{
    m_fixture.finishTest();
}

int CouponsFiltersTest::couponRow()
{
    const ItemListModel &model = itemRows(list());
    for (int row = 0; row < model.rowCount(); ++row)
        if (HasCoupon(model.row(row).record) && PriceLowered(model.row(row).record))
            return row;
    return -1;
}

void CouponsFiltersTest::aCouponRowLeadsWithWhatYouPay()
{
    QVERIFY(searchFor(window(), QStringLiteral("包邮")));
    const int row = couponRow();
    QVERIFY2(row >= 0, "no item with a coupon on the first page");
    const TTaoBaoData record = itemRows(list()).row(row).record;
    const std::optional<TPromotion> coupon = ActiveCoupon(record, std::time(nullptr));
    QVERIFY(coupon && !coupon->Fee.empty());

    // The row's texts: the price paid under its label, the price before it beside it and the
    // chip, none over another.
    const std::vector<ItemDelegate::TextField> fields =
        window().ItemList().presenter().Delegate().textFields(record);
    const auto shows = [&](const QString &wanted) {
        return std::any_of(fields.begin(), fields.end(),
                           [&](const ItemDelegate::TextField &f) { return f.text == wanted; });
    };
    QVERIFY(shows(QStringLiteral("券后价：")));
    QVERIFY(shows(QString::fromStdString(MainPrice(record))));
    QVERIFY(shows(QString::fromStdString(record.Price)));
    QVERIFY(shows(QString::fromStdString(CouponChipText(*coupon))));
    for (std::size_t a = 0; a < fields.size(); ++a)
        for (std::size_t b = a + 1; b < fields.size(); ++b)
            QVERIFY2(!fields[a].box.intersects(fields[b].box),
                     qPrintable(fields[a].text + " / " + fields[b].text));

    // What a screen reader hears.
    const QString read = itemRows(list()).rowText(row);
    QVERIFY2(read.contains(QStringLiteral("券后 ") + QString::fromStdString(MainPrice(record)) +
                           QStringLiteral(" 元")),
             qPrintable(read));
    QVERIFY2(read.contains(QString::fromStdString(CouponChipText(*coupon)) + QStringLiteral(" 元")),
             qPrintable(read));

    // 领券购买 in the row's menu hands the coupon's address to the browser.
    RecordedAddresses opened;
    list()->scrollTo(list()->model()->index(row, 0));
    click(list()->viewport(), rowRect(list(), row).topLeft() + QPoint(300, 40), Qt::RightButton);
    QMenu *menu = ui(window()).Pop_MShop;
    QTRY_VERIFY(menu->isVisible());
    QAction *take = window().findChild<QAction *>(QStringLiteral("N_Coupon"));
    QVERIFY(take && take->isEnabled());
    take->trigger();
    menu->hide();
    QCOMPARE(opened.opened, std::vector<std::string>{record.CouponUrl});

    // The list as a shopper sees it, coupons and the filter strip.
    QVERIFY(waitForWorkers(window()));
    QCoreApplication::processEvents();
    const QString folder = qEnvironmentVariable("QUENBO_SCREENSHOT_DIR");
    QVERIFY(!folder.isEmpty() && QDir().mkpath(folder));
    QVERIFY(window().grab().save(folder + QStringLiteral("/coupons.png")));
}

void CouponsFiltersTest::filtersGoOnEveryPageAndClear()
{
    QVERIFY(searchFor(window(), QStringLiteral("包邮")));
    QLineEdit *lowest = control<QLineEdit>("E_MinPrice");
    QLineEdit *highest = control<QLineEdit>("E_MaxPrice");

    // A lowest price above the highest asks nothing and says why.
    m_received->mark();
    lowest->setFocus();
    QTest::keyClicks(lowest, QStringLiteral("300"));
    highest->setFocus();
    QTest::keyClicks(highest, QStringLiteral("20"));
    QTest::keyClick(highest, Qt::Key_Return);
    QVERIFY(waitForGateway(window()));
    QCOMPARE(ui(window()).L_Status->text(), QStringLiteral("最低价不能高于最高价"));
    QVERIFY(m_received->gateway().empty());

    // Mended, and the three boxes ticked with the keyboard: the search starts again from page
    // 1 with every filter, once typing pauses.
    QTest::keyClick(highest, Qt::Key_Backspace);
    QTest::keyClick(highest, Qt::Key_Backspace);
    QTest::keyClicks(highest, QStringLiteral("3000"));
    lowest->setFocus();
    QTest::keyClick(lowest, Qt::Key_Backspace);
    QTest::keyClick(lowest, Qt::Key_Backspace);
    QTest::keyClick(lowest, Qt::Key_Backspace);
    QTest::keyClicks(lowest, QStringLiteral("20"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_received->gateway().empty(), 5000);
    QVERIFY(waitForGateway(window()));
    for (const char *name : {"cb_Coupon", "cb_FreeShipping"}) {
        QCheckBox *box = control<QCheckBox>(name);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(box->isChecked());
        QVERIFY(waitForGateway(window()));
    }
    // Page 2 of the filtered search carries the same filters as its page 1.
    QVERIFY(ui(window()).b_Pnext->isEnabled());
    m_received->mark();
    window().ItemList().reload();
    QVERIFY(waitForGateway(window()));
    QTest::mouseClick(ui(window()).b_Pnext, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    std::vector<ReceivedRequest> asked = m_received->gateway();
    QCOMPARE(asked.size(), std::size_t(2));
    for (const ReceivedRequest &request : asked) {
        QCOMPARE(request.param("q"), std::string("包邮"));
        QCOMPARE(request.param("start_price"), std::string("20"));
        QCOMPARE(request.param("end_price"), std::string("3000"));
        QCOMPARE(request.param("has_coupon"), std::string("true"));
        QCOMPARE(request.param("need_free_shipment"), std::string("true"));
        QVERIFY(request.param("is_tmall").empty());
    }
    QCOMPARE(asked[0].param("page_no"), std::string("1"));
    QCOMPARE(asked[1].param("page_no"), std::string("2"));
    // Every row the sandbox sent passes the filters.
    const auto passes = [&](bool tmall) {
        const ItemListModel &model = itemRows(list());
        for (int row = 0; row < model.rowCount(); ++row) {
            const TTaoBaoData &record = model.row(row).record;
            const double paid = std::stod(MainPrice(record));
            if (!ActiveCoupon(record, std::time(nullptr)) || paid < 20 || paid > 3000 ||
                (tmall && record.Shop != ShopKind::Tmall))
                return false;
        }
        return true;
    };
    QVERIFY(passes(false));

    // 只看天猫 starts the search again from page 1 with it.
    m_received->mark();
    QCheckBox *tmall = control<QCheckBox>("cb_Tmall");
    tmall->setFocus();
    QTest::keyClick(tmall, Qt::Key_Space);
    QVERIFY(waitForGateway(window()));
    asked = m_received->gateway();
    QCOMPARE(asked.size(), std::size_t(1));
    QCOMPARE(asked[0].param("page_no"), std::string("1"));
    QCOMPARE(asked[0].param("is_tmall"), std::string("true"));
    QCOMPARE(asked[0].param("has_coupon"), std::string("true"));
    QVERIFY(passes(true));

    // 清除筛选: page 1 again, with the range empty boxes mean and no flags.
    m_received->mark();
    QTest::mouseClick(control<QPushButton>("b_ClearFilter"), Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    const std::vector<ReceivedRequest> cleared = m_received->gateway();
    QCOMPARE(cleared.size(), std::size_t(1));
    QCOMPARE(cleared[0].param("page_no"), std::string("1"));
    QCOMPARE(cleared[0].param("start_price"), std::string("1"));
    QCOMPARE(cleared[0].param("end_price"), std::string("500000"));
    QVERIFY(cleared[0].param("is_tmall").empty());
    QVERIFY(cleared[0].param("has_coupon").empty());
    QVERIFY(cleared[0].param("need_free_shipment").empty());
    QVERIFY(lowest->text().isEmpty() && highest->text().isEmpty());
    QCOMPARE(lowest->placeholderText(), QStringLiteral("1"));
    QCOMPARE(highest->placeholderText(), QStringLiteral("500000"));
}

QTEST_MAIN(CouponsFiltersTest)
#include "tst_coupons_filters.moc"
