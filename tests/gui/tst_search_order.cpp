#include "core/item_sort.h"
#include "gateway/search_query.h"
#include "gui_test_support.h"
#include "received_requests.h"
#include "session/search_session.h"
#include "ui/items/item_list_model.h"
#include "ui/items/item_search.h"
#include "ui/widgets/picture_button.h"
#include "ui/window/ufrmmain.h"
#include "window_controls.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using namespace quenbo;
using namespace quenbo::testsupport;

namespace {

constexpr const char *kMaterialSearch = "taobao.tbk.dg.material.optional.upgrade";

// Whether the rows of the list are in order by price, one way or the other, as the sort
// buttons compare prices.
bool sortedByPrice(const QListView *list, bool ascending)
{
    const ItemListModel &model = itemRows(list);
    for (int row = 1; row < model.rowCount(); ++row) {
        const int order =
            CompareItems(model.row(row - 1).record, model.row(row).record, ItemSortKey::Price);
        if (ascending ? order > 0 : order < 0)
            return false;
    }
    return model.rowCount() > 1;
}

}  // namespace

// The order of a search as a user sets it, under today's item method: the sort box asks the
// platform, the sort buttons order the rows on screen, and the two never show two orders.
class SearchOrderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void aChoiceInTheSortBoxSearchesAgainFromPageOne();
    void aSortButtonsOrderHoldsAcrossThePages();
    void aProxyModelBetweenModelAndViewPaintsAndReads();

private:
    Tfrm_main &window() { return m_fixture.window(); }
    QListView *list() { return ui(window()).itemTree; }

    SandboxedWindow m_fixture;
    std::unique_ptr<ReceivedLog> m_received;
};

void SearchOrderTest::initTestCase()
{
    m_fixture.startSuite({{"ItemMethod", kMaterialSearch}, {"AdzoneId", "10001"}});
    m_received = std::make_unique<ReceivedLog>(m_fixture.sandbox());
}

void SearchOrderTest::init()
{
    QVERIFY(m_fixture.openWindow());
}

void SearchOrderTest::cleanup()
{
    m_fixture.finishTest();
}

void SearchOrderTest::aChoiceInTheSortBoxSearchesAgainFromPageOne()
{
    QVERIFY(searchFor(window(), QStringLiteral("包邮")));
    QTest::mouseClick(ui(window()).b_Pnext, Qt::LeftButton);
    QVERIFY(waitForGateway(window()));
    QCOMPARE(ui(window()).cbox_pagecount->currentText(), QStringLiteral("2"));

    // 价格从低到高, chosen with the keyboard as a user would: the search on screen starts
    // again at its first page, in that order.
    m_received->mark();
    QComboBox *box = ui(window()).cb_paixu;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), QStringLiteral("价格从低到高"));
    QVERIFY(waitForGateway(window()));
    const std::vector<ReceivedRequest> asked = m_received->gateway();
    QCOMPARE(asked.size(), std::size_t(1));
    QCOMPARE(asked[0].param("q"), std::string("包邮"));
    QCOMPARE(asked[0].param("page_no"), std::string("1"));
    QCOMPARE(asked[0].param("sort"), std::string("final_promotion_price_asc"));
    QCOMPARE(ui(window()).cbox_pagecount->currentText(), QStringLiteral("1"));
    QVERIFY(sortedByPrice(list(), true));

    // Choosing the same order again asks nothing.
    m_received->mark();
    QVERIFY(chooseEntry(box, 1));
    QVERIFY(waitForGateway(window()));
    QVERIFY(m_received->gateway().empty());
    QCOMPARE(box->currentText(), QStringLiteral("价格从低到高"));
}

void SearchOrderTest::aSortButtonsOrderHoldsAcrossThePages()
{
    QVERIFY(searchFor(window(), QStringLiteral("包邮")));
    // The first press sorts by price from high to low; the box then names no order of its own.
    QTest::mouseClick(ui(window()).b_jiage, Qt::LeftButton);
    QVERIFY(sortedByPrice(list(), false));
    QCOMPARE(ui(window()).cb_paixu->currentIndex(), -1);
    QCOMPARE(ui(window()).b_jiage->accessibleDescription(), QStringLiteral("从高到低"));

    const std::vector<std::string> firstPage = rowIds(list());
    m_received->mark();
    QTest::mouseClick(ui(window()).b_Pnext, Qt::LeftButton);
    // The rows of page 1 stay until those of page 2 arrive.
    QCOMPARE(rowIds(list()), firstPage);
    QVERIFY(waitForGateway(window()));
    const std::vector<ReceivedRequest> asked = m_received->gateway();
    QCOMPARE(asked.size(), std::size_t(1));
    QCOMPARE(asked[0].param("page_no"), std::string("2"));
    QVERIFY(asked[0].param("sort").empty());
    QVERIFY(rowIds(list()) != firstPage);
    QVERIFY(sortedByPrice(list(), false));
    QCOMPARE(ui(window()).b_jiage->accessibleDescription(), QStringLiteral("从高到低"));
    QCOMPARE(ui(window()).cb_paixu->currentIndex(), -1);

    // A choice in the box drops the buttons' order for its own.
    QComboBox *box = ui(window()).cb_paixu;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QVERIFY(waitForGateway(window()));
    QCOMPARE(box->currentIndex(), 0);
    QVERIFY(ui(window()).b_jiage->accessibleDescription().isEmpty());
    QVERIFY(!window().ItemList().session().query().rowSort);
}

void SearchOrderTest::aProxyModelBetweenModelAndViewPaintsAndReads()
{
    QVERIFY(searchFor(window(), QStringLiteral("包邮")));
    QVERIFY(waitForWorkers(window()));
    QCoreApplication::processEvents();
    const ItemListModel &model = itemRows(list());
    QVERIFY(model.rowCount() > 3);
    const TTaoBaoData chosen = model.row(3).record;
    // The row's texts, values and buttons, clear of the scroll bar that goes with the other rows.
    const auto drawn = [this](int row) {
        const QRect place = rowRect(list(), row);
        return list()
            ->viewport()
            ->grab(QRect(place.topLeft(), QSize(600, place.height())))
            .toImage();
    };
    const QImage direct = drawn(3);

    // A proxy that keeps only the fourth row: the view shows it first, painted as before, read
    // by its own text, and its commands act on its own item.
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&window().ItemList().model());
    proxy.setFilterRole(ItemListModel::IdRole);
    proxy.setFilterFixedString(QString::fromStdString(chosen.NumIid));
    list()->setModel(&proxy);
    QCOMPARE(proxy.rowCount(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(drawn(0), direct);

    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list());
    QVERIFY(view && view->childCount() > 0);
    QCOMPARE(view->child(0)->text(QAccessible::Name),
             model.data(model.index(3), Qt::AccessibleTextRole).toString());

    RecordedAddresses opened;
    list()->setFocus();
    list()->setCurrentIndex(proxy.index(0, 0));
    QTest::keyClick(list(), Qt::Key_Return);
    QCOMPARE(opened.opened, std::vector<std::string>{chosen.ClickUrl});
    list()->setModel(&window().ItemList().model());
}

QTEST_MAIN(SearchOrderTest)
#include "tst_search_order.moc"
