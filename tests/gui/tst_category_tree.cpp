#include "core/ucommon.h"
#include "gateway/gateway.h"
#include "gateway/gateway_exchanges.h"
#include "gui_test_support.h"
#include "interface_pictures.h"
#include "platform/http_client.h"
#include "received_requests.h"
#include "sandbox/sandbox_server.h"
#include "ui/categories/category_model.h"
#include "ui/categories/uleftTree.h"
#include "ui/widgets/skin.h"
#include "ui/window/ufrmmain.h"
#include "window_controls.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>

#include <httplib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

using namespace quenbo;
using namespace quenbo::testsupport;

namespace {

// The tree's model, which the presenter gave it.
CategoryModel &categories(QTreeView *tree)
{
    return *static_cast<CategoryModel *>(tree->model());
}

// Appends a copy of record under the category parentId (at the top level for 0), as a level's
// answer would.
void addCategory(QTreeView *tree, const TShopClass &record, std::int32_t parentId)
{
    categories(tree).addCategories(parentId, {record});
}

// The category in row of parent (the top level when invalid); invalid when there is none.
QModelIndex node(QTreeView *tree, int row, const QModelIndex &parent = {})
{
    return tree->model()->index(row, 0, parent);
}

int childCount(QTreeView *tree, const QModelIndex &parent)
{
    return tree->model()->rowCount(parent);
}

// The record a row of the tree holds; none for an invalid index, so that the test fails at its
// checks instead of crashing.
const TShopClass &record(const QModelIndex &index)
{
    static const TShopClass none;
    const TShopClass *category = CategoryModel::category(index);
    return category ? *category : none;
}

// 0 for a top-level category, 1 for its children, and so on.
int level(QModelIndex index)
{
    int depth = -1;
    for (; index.isValid(); index = index.parent())
        ++depth;
    return depth;
}

// The middle of the category's row; for a category not on screen (or none) a point above every
// row, where a press finds nothing, so that the test fails at its checks instead of crashing.
QPoint rowPoint(QTreeView *tree, const QModelIndex &index)
{
    const QRect row = tree->visualRect(index);
    return QPoint(40, row.isValid() ? row.top() + 12 : -100);
}

TShopClass category(const std::string &cid, const std::string &name, const std::string &isParent)
{
    TShopClass record;
    record.Cid = cid;
    record.Name = name;
    record.IsParent = isParent;
    return record;
}

QStringList nodeNames(QTreeView *tree, const QModelIndex &parent)
{
    QStringList names;
    for (int i = 0; i < childCount(tree, parent); ++i)
        names << QString::fromStdString(record(node(tree, i, parent)).Name);
    return names;
}

// Counts the paints of each category's row and has the tree's own delegate draw them.
class CountingDelegate : public QStyledItemDelegate {
public:
    CountingDelegate(QAbstractItemDelegate *drawing, std::map<std::string, int> &painted)
        : m_drawing(drawing)
        , m_painted(painted)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        ++m_painted[record(index).Cid];
        m_drawing->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_drawing->sizeHint(option, index);
    }

private:
    QAbstractItemDelegate *m_drawing;
    std::map<std::string, int> &m_painted;
};

// Leftmost x in the row band [top, top + height) whose colour passes the test, or -1.
int leftmost(const QImage &image, int top, int height, const std::function<bool(QColor)> &test)
{
    for (int x = 0; x < image.width(); ++x)
        for (int y = top; y < top + height && y < image.height(); ++y)
            if (test(image.pixelColor(x, y)))
                return x;
    return -1;
}

}  // namespace

class CategoryTreeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstLoadingFillsTheTopLevelAfterShowing();
    void firstClickQueriesOnceAndOpensSecondCloses();
    void failedQueryLeavesTheCategoryToAskAgain_data();
    void failedQueryLeavesTheCategoryToAskAgain();
    void leafCategoryIsAskedOnceAndMarkedLoaded();
    void arrowKeysMoveTheFocusedRowAndOpenIt();
    void everyButtonActsAlike_data();
    void everyButtonActsAlike();
    void doubleClickStartsTheCategorySearch();
    void categoriesGoUnderTheRequestedParent();
    void rowsAreIndentedByLevel();
    void hotRowRepaintsOnlyTheRowsItLeavesAndEnters();
    void hotAndSelectedRowsHaveTheirColours();
    void findCategorySearchesCollapsedSubtrees();
    void badAnswersAddNothingAndSaySo_data();
    void badAnswersAddNothingAndSaySo();
    void screenshotOfTheMainWindow();

private:
    void postFault(const std::string &form);
    // Shows the window with the top-level categories, as the first loading leaves it.
    void showTopLevel();

    Tfrm_main &window() { return m_fixture.window(); }

    SandboxedWindow m_fixture;
    std::unique_ptr<ReceivedLog> m_received;
};

void CategoryTreeTest::initTestCase()
{
    m_fixture.startSuite();
    m_received = std::make_unique<ReceivedLog>(m_fixture.sandbox());
}

void CategoryTreeTest::init()
{
    // Each test shows the window itself: some watch its first loading start.
    m_fixture.createWindow();
}

void CategoryTreeTest::cleanup()
{
    m_fixture.finishTest();
}

void CategoryTreeTest::postFault(const std::string &form)
{
    QVERIFY(postSandboxFault(m_fixture.sandbox().baseUrl(), form));
}

void CategoryTreeTest::showTopLevel()
{
    QVERIFY(showWithoutStartup(window()));
    window().LoadCategoryLevel("0");
    QVERIFY(waitForGateway(window()));
    QVERIFY(childCount(ui(window()).vlefttree, {}) > 1);
    m_received->mark();
}

void CategoryTreeTest::firstLoadingFillsTheTopLevelAfterShowing()
{
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    QVERIFY(ui(window()).trm_load->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(ui(window()).pnl_load->isHidden(), 20000);
    QVERIFY(!ui(window()).trm_load->isActive());

    QStringList expected;
    for (const std::uint32_t index : m_fixture.sandbox().catalogue().children(0))
        expected << QString::fromStdString(
            m_fixture.sandbox().catalogue().categories()[index].name);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(nodeNames(ui(window()).vlefttree, {}), expected);
    QCOMPARE(window().Common().Categories.size(), std::size_t(expected.size()));
    const SearchSession &session = window().ItemList().session();
    QCOMPARE(session.query(), ItemQuery::listAt(window().Common().Settings.IndexUrl));
    QCOMPARE(session.shown(), std::optional(session.query()));
    QVERIFY(!ui(window()).pnl_PageControls->isEnabled());
}

void CategoryTreeTest::firstClickQueriesOnceAndOpensSecondCloses()
{
    window().show();
    window().LoadCategoryLevel("0");
    QVERIFY(waitForGateway(window()));
    QTreeView *tree = ui(window()).vlefttree;
    const QModelIndex first = node(tree, 0);
    QVERIFY(first.isValid());
    const std::size_t before = window().Common().Categories.size();
    const auto cid = std::stoull(record(first).Cid);
    const std::size_t children = m_fixture.sandbox().catalogue().children(cid).size();
    QVERIFY(children > 0);

    click(tree->viewport(), rowPoint(tree, first));
    // The category opens when its subcategories arrive.
    QVERIFY(!tree->isExpanded(first));
    QVERIFY(waitForGateway(window()));
    QVERIFY(record(first).Loaded);
    QVERIFY(tree->isExpanded(first));
    QCOMPARE(std::size_t(childCount(tree, first)), children);
    // One query's worth of categories: a second query would have added them again.
    QCOMPARE(window().Common().Categories.size(), before + children);
    QVERIFY(!window().Common().Categories.back().Loaded);

    click(tree->viewport(), rowPoint(tree, first));
    QVERIFY(!tree->isExpanded(first));
    QCOMPARE(window().Common().Categories.size(), before + children);
    QCOMPARE(std::size_t(childCount(tree, first)), children);
}

void CategoryTreeTest::failedQueryLeavesTheCategoryToAskAgain_data()
{
    QTest::addColumn<QString>("fault");
    for (const char *kind : {"not_found", "drop", "malformed", "html"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void CategoryTreeTest::failedQueryLeavesTheCategoryToAskAgain()
{
    QFETCH(QString, fault);
    showTopLevel();
    QTreeView *tree = ui(window()).vlefttree;
    const QModelIndex first = node(tree, 0);
    QVERIFY(first.isValid());
    const TShopClass &category = record(first);
    postFault("path=/router/rest&method=taobao.itemcats.get&kind=" + fault.toStdString());

    click(tree->viewport(), rowPoint(tree, first));
    QVERIFY(waitForGateway(window()));
    QVERIFY(!category.Loaded);
    QCOMPARE(childCount(tree, first), 0);
    QVERIFY(!tree->isExpanded(first));
    QVERIFY(ui(window()).L_Status->text().startsWith(QStringLiteral("分类载入失败：")));
    postFault("clear=1");
    // The next press asks again and opens the category with what the gateway answers now.
    click(tree->viewport(), rowPoint(tree, first));
    QVERIFY(waitForGateway(window()));
    QVERIFY(category.Loaded);
    QVERIFY(childCount(tree, first) > 0);
    QVERIFY(tree->isExpanded(first));
    QVERIFY(ui(window()).L_Status->text().isEmpty());
    // A dropped connection may be tried again by the transport; each press still asks.
    QVERIFY(m_received->gateway().size() >= 2);
    for (const ReceivedRequest &request : m_received->gateway())
        QCOMPARE(request.param("parent_cid"), category.Cid);
}

void CategoryTreeTest::leafCategoryIsAskedOnceAndMarkedLoaded()
{
    showTopLevel();
    QTreeView *tree = ui(window()).vlefttree;
    addCategory(ui(window()).vlefttree, category("990001", "叶子类目", "false"), 0);
    const QModelIndex leaf = node(tree, childCount(tree, {}) - 1);
    QVERIFY(leaf.isValid());
    // The gateway answers a category without subcategories with an empty list: it is loaded,
    // so later presses ask nothing.
    for (int press = 0; press < 3; ++press) {
        click(tree->viewport(), rowPoint(tree, leaf));
        QVERIFY(waitForGateway(window()));
    }
    QVERIFY(record(leaf).Loaded);
    QCOMPARE(childCount(tree, leaf), 0);
    const std::vector<ReceivedRequest> requests = m_received->gateway();
    QCOMPARE(requests.size(), std::size_t(1));
    QCOMPARE(requests[0].param("parent_cid"), std::string("990001"));
}

void CategoryTreeTest::arrowKeysMoveTheFocusedRowAndOpenIt()
{
    showTopLevel();
    QTreeView *tree = ui(window()).vlefttree;
    const QModelIndex first = node(tree, 0);
    const QModelIndex second = node(tree, 1);
    QVERIFY(first.isValid() && second.isValid());
    // The first category's children are loaded by a press; the second's are not.
    click(tree->viewport(), rowPoint(tree, first));
    QVERIFY(waitForGateway(window()));
    click(tree->viewport(), rowPoint(tree, first));
    QVERIFY(!tree->isExpanded(first));
    QVERIFY(childCount(tree, first) > 0);
    m_received->mark();

    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Up);
    QCOMPARE(tree->currentIndex(), first);
    // A focused row with loaded children opens; the next Down walks into them.
    QVERIFY(tree->isExpanded(first));
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(tree->currentIndex(), node(tree, 0, first));
    QTest::keyClick(tree, Qt::Key_Left);
    QCOMPARE(tree->currentIndex(), first);
    QTest::keyClick(tree, Qt::Key_Left);
    QVERIFY(!tree->isExpanded(first));
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(tree->currentIndex(), second);
    // Keys only move the focus: no query, no search.
    QVERIFY(!tree->isExpanded(second));
    QVERIFY(!record(second).Loaded);
    QVERIFY(m_received->pages().empty());
    QCOMPARE(window().ItemList().session().query().mode, SearchMode::None);

    // The focused row is drawn as selected.
    ui(window()).pnl_load->hide();
    const QImage image = tree->viewport()->grab().toImage();
    QCOMPARE(image.pixelColor(1, tree->visualRect(second).top() + 1), QColor(187, 228, 255));
}

void CategoryTreeTest::everyButtonActsAlike_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

void CategoryTreeTest::everyButtonActsAlike()
{
    QFETCH(int, button);
    window().show();
    window().LoadCategoryLevel("0");
    QVERIFY(waitForGateway(window()));
    QTreeView *tree = ui(window()).vlefttree;
    const QModelIndex second = node(tree, 1);
    QVERIFY(second.isValid());
    click(tree->viewport(), rowPoint(tree, second), Qt::MouseButton(button));
    QVERIFY(waitForGateway(window()));
    QVERIFY(record(second).Loaded);
    QVERIFY(tree->isExpanded(second));
    QVERIFY(childCount(tree, second) > 0);
    // Only the left button chooses the row; the others leave none current.
    QCOMPARE(tree->currentIndex() == second, button == int(Qt::LeftButton));
    QCOMPARE(tree->currentIndex().isValid(), button == int(Qt::LeftButton));
}

void CategoryTreeTest::doubleClickStartsTheCategorySearch()
{
    window().show();
    window().LoadCategoryLevel("0");
    // The page that paging goes on from is 3, as the page list chose it.
    ui(window()).cbox_pagecount->setCurrentIndex(2);
    emit ui(window()).cbox_pagecount->closeUp();
    QVERIFY(waitForGateway(window()));
    QTreeView *tree = ui(window()).vlefttree;
    const QModelIndex first = node(tree, 0);
    QVERIFY(first.isValid());
    const std::string cid = record(first).Cid;
    const std::size_t before = window().Common().Categories.size();
    m_received->mark();

    doubleClick(tree->viewport(), rowPoint(tree, first));
    QVERIFY(waitForGateway(window()));
    // Both presses reach the press handler: one subcategory query and the search, which go
    // out side by side.
    std::vector<std::string> methods;
    std::optional<ReceivedRequest> search;
    for (const ReceivedRequest &request : m_received->gateway()) {
        methods.push_back(request.param("method"));
        if (methods.back() == "taobao.taobaoke.items.get")
            search = request;
    }
    std::sort(methods.begin(), methods.end());
    QCOMPARE(methods,
             (std::vector<std::string>{"taobao.itemcats.get", "taobao.taobaoke.items.get"}));
    QVERIFY(search);
    QCOMPARE(search->param("cid"), cid);
    QCOMPARE(search->param("page_no"), std::string("1"));
    QVERIFY(!tree->isExpanded(first));  // toggled once for each press
    QVERIFY(window().Common().Categories.size() > before);
    const SearchSession &session = window().ItemList().session();
    QCOMPARE(session.query().mode, SearchMode::Category);
    QCOMPARE(session.query().categoryId, cid);
    // The category's first page: the page list starts again at 1.
    QCOMPARE(session.pageNo(), 1);
    QCOMPARE(ui(window()).cbox_pagecount->currentIndex(), 0);
    QVERIFY(ui(window()).pnl_PageControls->isEnabled());
}

void CategoryTreeTest::categoriesGoUnderTheRequestedParent()
{
    window().LoadCategoryLevel("0");
    QVERIFY(waitForGateway(window()));
    QTreeView *tree = ui(window()).vlefttree;
    const int topLevel = childCount(tree, {});
    QVERIFY(topLevel > 1);
    const QModelIndex first = node(tree, 0);
    const std::string firstCid = record(first).Cid;
    const std::string secondCid = record(node(tree, 1)).Cid;
    // The first category's children arrive with parent_cid = first, yet go under the second
    // when the second was asked for.
    addCategory(ui(window()).vlefttree, category("990001", "x", "false"), 0);
    window().LoadCategoryLevel(firstCid);
    QVERIFY(waitForGateway(window()));
    QVERIFY(childCount(tree, first) > 0);
    QVERIFY(!tree->isExpanded(first));
    QCOMPARE(record(node(tree, 0, first)).ParentCid, firstCid);
    QVERIFY(secondCid != firstCid);
    // A parent id that is not a number sends its text unchanged and lands at the top level.
    ui(window()).pnl_load->show();
    window().LoadCategoryLevel("abc");
    QVERIFY(waitForGateway(window()));
    QVERIFY(ui(window()).pnl_load->isHidden());
    QCOMPARE(childCount(tree, {}), topLevel + 1);
}

void CategoryTreeTest::rowsAreIndentedByLevel()
{
    QTreeView *tree = ui(window()).vlefttree;
    // Loaded, so that opening them asks the gateway for nothing.
    TShopClass first = category("1", "一级类目", "true");
    TShopClass second = category("2", "二级类目", "true");
    first.Loaded = second.Loaded = true;
    addCategory(tree, first, 0);
    addCategory(tree, second, 1);
    addCategory(tree, category("3", "三级类目", "true"), 2);
    addCategory(tree, category("4", "Capital", "True"), 0);
    tree->setExpanded(categories(tree).findCategory(1), true);
    tree->setExpanded(categories(tree).findCategory(2), true);
    ui(window()).pnl_load->hide();
    // The keyword box keeps the focus, so that no row of the tree is current or selected.
    ui(window()).E_Serch->setFocus();
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    const QImage image = tree->viewport()->grab().toImage();

    const QColor marker(int(markerColour() >> 16), int((markerColour() >> 8) & 0xFF),
                        int(markerColour() & 0xFF));
    const auto isMarker = [&](QColor c) { return c.rgb() == marker.rgb(); };
    const auto isInk = [&](QColor c) { return c.lightness() < 230 && !isMarker(c); };
    const struct {
        int row, markerX, textX;
    } rows[] = {{0, 3, 12}, {1, 10, 22}, {2, 20, 32}, {3, -1, 12}};
    for (const auto &r : rows) {
        const int top = r.row * TleftTree::kRowHeight;
        QCOMPARE(leftmost(image, top, TleftTree::kRowHeight, isMarker), r.markerX);
        if (r.markerX >= 0)
            QCOMPARE(image.pixelColor(r.markerX, top + 7).rgb(), marker.rgb());
        // Glyph edges are smoothed, so the first ink may fall one pixel either side.
        const int ink = leftmost(image, top, TleftTree::kRowHeight, isInk);
        QVERIFY2(ink >= r.textX - 1 && ink <= r.textX + 2, qPrintable(QString::number(ink)));
    }
}

void CategoryTreeTest::hotRowRepaintsOnlyTheRowsItLeavesAndEnters()
{
    TleftTree &presenter = window().CategoryTree();
    QTreeView *tree = ui(window()).vlefttree;
    for (int i = 1; i <= 5; ++i)
        addCategory(tree, category(std::to_string(i), "类目" + std::to_string(i), "false"), 0);
    ui(window()).pnl_load->hide();
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    std::map<std::string, int> painted;
    QAbstractItemDelegate *drawing = tree->itemDelegate();
    CountingDelegate counting(drawing, painted);
    tree->setItemDelegate(&counting);
    // The new delegate repaints the whole tree once.
    QTest::qWait(50);
    const auto moveTo = [&](int row, int y) {
        painted.clear();
        sendMouse(tree->viewport(), QEvent::MouseMove, QPoint(30, row * 24 + y));
        QCoreApplication::processEvents();
    };
    moveTo(1, 3);
    QCOMPARE(presenter.HotNode(), categories(tree).findCategory(2));
    moveTo(1, 20);
    QVERIFY(painted.empty());
    moveTo(2, 5);
    QCOMPARE(painted, (std::map<std::string, int>{{"2", 1}, {"3", 1}}));
    QCOMPARE(tree->viewport()->grab().toImage().pixelColor(1, 2 * 24 + 1), QColor(254, 240, 183));
    moveTo(9, 5);
    QVERIFY(!presenter.HotNode().isValid());
    QCOMPARE(painted, (std::map<std::string, int>{{"3", 1}}));
    tree->setItemDelegate(drawing);
}

void CategoryTreeTest::hotAndSelectedRowsHaveTheirColours()
{
    TleftTree &presenter = window().CategoryTree();
    QTreeView *tree = ui(window()).vlefttree;
    for (int i = 1; i <= 3; ++i)
        addCategory(tree, category(std::to_string(i), "类目" + std::to_string(i), "false"), 0);
    ui(window()).pnl_load->hide();
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    const QColor hot(254, 240, 183);
    const QColor selected(187, 228, 255);
    const auto background = [&](int row) {
        return tree->viewport()->grab().toImage().pixelColor(1, row * TleftTree::kRowHeight + 1);
    };

    sendMouse(tree->viewport(), QEvent::MouseMove, QPoint(30, 5));
    click(tree->viewport(), QPoint(30, 5));
    QCOMPARE(presenter.HotNode(), node(tree, 0));
    QCOMPARE(tree->currentIndex(), node(tree, 0));
    QCOMPARE(background(0), selected);
    sendMouse(tree->viewport(), QEvent::MouseMove, QPoint(30, TleftTree::kRowHeight + 5));
    QCOMPARE(background(1), hot);
    QCOMPARE(background(0), selected);
    QCOMPARE(background(2), QColor(Qt::white));
}

void CategoryTreeTest::findCategorySearchesCollapsedSubtrees()
{
    QTreeView *tree = ui(window()).vlefttree;
    addCategory(tree, category("10", "a", "true"), 0);
    addCategory(tree, category("20", "b", "true"), 10);
    addCategory(tree, category("30", "c", "false"), 20);
    addCategory(tree, category("30", "duplicate", "false"), 0);
    addCategory(tree, category("x", "not a number", "false"), 0);
    const QModelIndex found = categories(tree).findCategory(30);
    QVERIFY(found.isValid());
    QVERIFY(!ui(window()).vlefttree->isExpanded(found.parent()));
    QCOMPARE(record(found).Name, std::string("c"));
    QCOMPARE(level(found), 2);
    QCOMPARE(record(categories(tree).findCategory(0)).Name, std::string("not a number"));
    QVERIFY(!categories(tree).findCategory(40).isValid());
    addCategory(tree, category("50", "orphan", "false"), 77);
    QCOMPARE(childCount(ui(window()).vlefttree, {}), 4);
}

void CategoryTreeTest::badAnswersAddNothingAndSaySo_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("maxBody");
    const char *kinds[] = {"not_found", "html",          "truncated", "empty",
                           "drop",      "redirect_loop", "malformed"};
    for (const char *kind : kinds)
        QTest::newRow(kind) << QString::fromLatin1(kind) << 0;
    QTest::newRow("silent gateway") << "slow" << 0;
    QTest::newRow("huge body") << "" << 64;
}

void CategoryTreeTest::badAnswersAddNothingAndSaySo()
{
    QFETCH(QString, fault);
    QFETCH(int, maxBody);
    if (!fault.isEmpty())
        postFault("path=/router/rest&method=taobao.itemcats.get&kind=" + fault.toStdString() +
                  "&delay_ms=5000");
    window().Exchanges().setTransferLimits(
        2000, 500, maxBody > 0 ? std::size_t(maxBody) : Gateway::kMaxAnswerBytes);
    QVERIFY(showWithoutStartup(window()));
    window().LoadCategoryLevel("0");
    QVERIFY(waitForGateway(window()));
    QVERIFY(ui(window()).pnl_load->isHidden());
    QCOMPARE(childCount(ui(window()).vlefttree, {}), 0);
    QVERIFY(window().Common().Categories.empty());
    QVERIFY(window().isEnabled());
    // No message box, but the status line says what failed.
    QVERIFY2(ui(window()).L_Status->text().startsWith(QStringLiteral("分类载入失败：")),
             qPrintable(ui(window()).L_Status->text()));
    postFault("clear=1");
    window().Exchanges().setTransferLimits(HttpClient::kConnectTimeoutMs,
                                           HttpClient::kTotalTimeoutMs, Gateway::kMaxAnswerBytes);
    // A press on the empty panel asks for the top level again.
    click(ui(window()).vlefttree->viewport(), QPoint(30, 5));
    QVERIFY(!ui(window()).pnl_load->isHidden());
    QVERIFY(waitForGateway(window()));
    QVERIFY(childCount(ui(window()).vlefttree, {}) > 0);
    QVERIFY(ui(window()).L_Status->text().isEmpty());
}

void CategoryTreeTest::screenshotOfTheMainWindow()
{
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    QTRY_VERIFY_WITH_TIMEOUT(ui(window()).pnl_load->isHidden(), 20000);
    QVERIFY(waitForGateway(window()));
    QTreeView *tree = ui(window()).vlefttree;
    QVERIFY(childCount(tree, {}) > 3);
    click(tree->viewport(), rowPoint(tree, node(tree, 1)));
    QVERIFY(waitForGateway(window()));
    const QModelIndex child = node(tree, 0, node(tree, 1));
    QVERIFY(child.isValid());
    click(tree->viewport(), rowPoint(tree, child));
    QVERIFY(waitForGateway(window()));

    sendMouse(tree->viewport(), QEvent::MouseMove, rowPoint(tree, node(tree, 3)));
    ui(window()).E_Serch->setText(QStringLiteral("连衣裙"));
    QCoreApplication::processEvents();

    const QString folder = qEnvironmentVariable("QUENBO_SCREENSHOT_DIR");
    QVERIFY(!folder.isEmpty());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(window().grab().save(folder + QStringLiteral("/main_window.png")));
}

QTEST_MAIN(CategoryTreeTest)
#include "tst_category_tree.moc"
