/*
 * Checks, through Qt's accessibility interfaces, what a screen reader gets from the main window.
 * Picture buttons, found by object name, report the Button role, a name and a tooltip hint. The
 * item list exposes one ListItem per model row; its name joins title, price and seller, and its
 * actions run the row buttons. The category tree exposes its visible rows as flat TreeItem
 * children, which grow and shrink as a category opens and closes. Each test opens a fresh
 * sandboxed window in init and finishes it in cleanup; the list and tree tests load data and wait
 * for the gateway before querying.
 */
#include "core/ucommon.h"
#include "gui_test_support.h"
#include "sandbox/sandbox_server.h"
#include "ui/categories/category_model.h"
#include "ui/items/uItemTree.h"
#include "ui/widgets/browser_opener.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/skin.h"
#include "ui/window/ufrmmain.h"
#include "window_controls.h"

#include <QAccessible>
#include <QListView>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using namespace quenbo;
using namespace quenbo::testsupport;

// What assistive technology finds in the window: a name and a hint for every picture button,
// the rows of both lists with their texts, and the row buttons as actions of a row.
class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pictureButtonsHaveNamesAndHints_data();
    void pictureButtonsHaveNamesAndHints();
    void itemRowsReadTitlePriceAndSellerAndOfferTheButtons();
    void categoryRowsReadTheirNamesAsATree();

private:
    // Shared by all tests: startSuite runs once, openWindow runs before each test and finishTest
    // after each.
    SandboxedWindow m_fixture;
    // A new recorder for each test, so the opened addresses compared in the item-row test hold
    // only what that test opened.
    std::unique_ptr<RecordedAddresses> m_addresses;
};

void AccessibilityTest::initTestCase()
{
    m_fixture.startSuite();
}

void AccessibilityTest::init()
{
    // Made before the window opens, and dropped in cleanup only after finishTest.
    m_addresses = std::make_unique<RecordedAddresses>();
    QVERIFY(m_fixture.openWindow());
}

void AccessibilityTest::cleanup()
{
    m_fixture.finishTest();
    m_addresses.reset();
}

void AccessibilityTest::pictureButtonsHaveNamesAndHints_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");
    // The object name doubles as the row's tag; the name and hint are Chinese literals, so they
    // are read as UTF-8 while the object name is read as Latin-1.
    const auto row = [](const char *button, const char *name, const char *hint) {
        QTest::newRow(button) << QString::fromLatin1(button) << QString::fromUtf8(name)
                              << QString::fromUtf8(hint);
    };
    row("b_sc", "我的收藏", "列出收藏的商品");
    row("b_Srech", "搜索", "按关键字搜索商品");
    row("b_xin", "信用排序", "信用升降排序");
    row("b_jiage", "价格排序", "价格升降排序");
    row("b_xiao", "销量排序", "销量升降排序");
    row("b_fan", "返现排序", "返现金额升降排序");
    row("b_fshop", "返回", "离开收藏，回到商品列表");
}

void AccessibilityTest::pictureButtonsHaveNamesAndHints()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(QString, hint);
    // Looked up by object name; a missing button fails at the QVERIFY instead of crashing further
    // on.
    auto *widget = m_fixture.window().findChild<PictureButton *>(button);
    QVERIFY(widget);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Button);
    // The name comes from the accessible interface, while the hint is checked on the widget's own
    // tooltip.
    QCOMPARE(face->text(QAccessible::Name), name);
    QCOMPARE(widget->toolTip(), hint);
    // A picture button takes the focus like any button.
    QCOMPARE(widget->focusPolicy(), Qt::StrongFocus);
}

void AccessibilityTest::itemRowsReadTitlePriceAndSellerAndOfferTheButtons()
{
    // Loads the list page at the index URL from the settings; waitForGateway returns once the
    // answer has filled the list.
    m_fixture.window().LoadItemPage(
        ItemQuery::listAt(m_fixture.window().Common().Settings.IndexUrl));
    QVERIFY(waitForGateway(m_fixture.window()));
    QListView *list = ui(m_fixture.window()).itemTree;
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(list);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::List);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("商品列表"));
    // One accessible child per model row, so the child count follows the model.
    QCOMPARE(face->childCount(), list->model()->rowCount());

    // Row 1 rather than 0, so that indexOfChild must give back the real row number and cannot
    // match a zero by chance.
    QAccessibleInterface *row = face->child(1);
    QVERIFY(row && row->isValid());
    QCOMPARE(row->role(), QAccessible::ListItem);
    QCOMPARE(row->parent(), face);
    QCOMPARE(face->indexOfChild(row), 1);
    const TTaoBaoData record = itemRows(list).row(1).record;
    // For title "T", price "9.9" and seller "N" the expected name is "T，价格 9.9 元，掌柜 N".
    const QString expected = QString::fromStdString(record.Title) + QStringLiteral("，价格 ") +
                             QString::fromStdString(record.Price) + QStringLiteral(" 元，掌柜 ") +
                             QString::fromStdString(record.Nick);
    QCOMPARE(row->text(QAccessible::Name), expected);
    qInfo("a screen reader reads the row as: %s", qPrintable(row->text(QAccessible::Name)));
    // The row's rect is in screen coordinates, so the viewport's rect is mapped to global before
    // the overlap test.
    QVERIFY(row->rect().intersects(
        QRect(list->viewport()->mapToGlobal(QPoint()), list->viewport()->size())));

    // The row buttons are the row's actions; running one acts as the button does.
    QAccessibleActionInterface *actions = row->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(),
             (QStringList{QStringLiteral("返现"), QStringLiteral("去看看"), QStringLiteral("领券"),
                          QStringLiteral("加入或取消收藏"), QStringLiteral("店铺菜单")}));
    QCOMPARE(actions->keyBindingsForAction(QStringLiteral("去看看")),
             QStringList{QStringLiteral("Return")});
    actions->doAction(QStringLiteral("去看看"));
    // Running the action opens the record's ClickUrl once, and it is the only address recorded.
    QCOMPARE(m_addresses->opened, std::vector<std::string>{record.ClickUrl});
    actions->doAction(QStringLiteral("加入或取消收藏"));
    QVERIFY(m_fixture.window().Common().IsFavourite(record.NumIid));
    // The name is rebuilt from the favourite state: once the record is a favourite it ends with
    // "，已收藏".
    QVERIFY(row->text(QAccessible::Name).endsWith(QStringLiteral("，已收藏")));

    // The focused row is the focus child.
    list->setFocus();
    // The list takes the focus first, so the current row reports both focused and selected.
    list->setCurrentIndex(list->model()->index(1, 0));
    QCOMPARE(face->focusChild(), row);
    QVERIFY(row->state().focused && row->state().selected);

    // The list loaded again keeps its rows until the new ones arrive; they drop the old rows'
    // interfaces: none is left pointing at a removed row.
    const QAccessible::Id id = QAccessible::uniqueId(row);
    m_fixture.window().LoadItemPage(
        ItemQuery::listAt(m_fixture.window().Common().Settings.IndexUrl));
    QVERIFY(waitForGateway(m_fixture.window()));
    QVERIFY(!QAccessible::accessibleInterface(id));
    // Also waits for the window's workers before cleanup finishes the test.
    QVERIFY(waitForWorkers(m_fixture.window()));
}

void AccessibilityTest::categoryRowsReadTheirNamesAsATree()
{
    // "0" asks for the top level of categories.
    m_fixture.window().LoadCategoryLevel("0");
    QVERIFY(waitForGateway(m_fixture.window()));
    QTreeView *tree = ui(m_fixture.window()).vlefttree;
    const QAbstractItemModel *model = tree->model();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(tree);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Tree);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("商品分类"));
    // Before any category opens, the children are exactly the top-level rows.
    QCOMPARE(face->childCount(), model->rowCount());
    QAccessibleInterface *first = face->child(0);
    QVERIFY(first);
    QCOMPARE(first->role(), QAccessible::TreeItem);
    QCOMPARE(first->parent(), face);
    QCOMPARE(first->text(QAccessible::Name),
             QString::fromStdString(CategoryModel::category(model->index(0, 0))->Name));
    QVERIFY(!first->state().expanded);
    QCOMPARE(
        first->actionInterface()->actionNames(),
        (QStringList{QStringLiteral("展开"), QStringLiteral("收起"), QStringLiteral("列出商品")}));
    QCOMPARE(first->actionInterface()->keyBindingsForAction(QStringLiteral("列出商品")),
             QStringList{QStringLiteral("Return")});

    // "展开" asks for the level and opens the category when it arrives; the open category's
    // children become rows of the tree, right under it.
    first->actionInterface()->doAction(QStringLiteral("展开"));
    // The expand action sends a request; only after the gateway answers does the first row report
    // expanded.
    QVERIFY(waitForGateway(m_fixture.window()));
    QVERIFY(first->state().expanded && first->state().expandable);
    const int children = model->rowCount(model->index(0, 0));
    QVERIFY(children > 0);
    // Rows are flattened in display order. For example, with 5 top-level categories and 3 children
    // under the first, the count is 8; child(1) is the first child and child(4) is the second
    // top-level category.
    QCOMPARE(face->childCount(), model->rowCount() + children);
    QAccessibleInterface *child = face->child(1);
    QCOMPARE(child->text(QAccessible::Name),
             QString::fromStdString(
                 CategoryModel::category(model->index(0, 0, model->index(0, 0)))->Name));
    QCOMPARE(face->indexOfChild(child), 1);
    QCOMPARE(face->child(children + 1)->text(QAccessible::Name),
             QString::fromStdString(CategoryModel::category(model->index(1, 0))->Name));

    // The current row is the focus child while the tree has the focus.
    tree->setFocus();
    // Makes the first child current, the same row as accessible child 1.
    tree->setCurrentIndex(model->index(0, 0, model->index(0, 0)));
    QCOMPARE(face->focusChild(), child);
    QVERIFY(child->state().focused && child->state().selected);
    // Selection moved to the child, so the parent row no longer reports selected.
    QVERIFY(!first->state().selected);
    QVERIFY(child->rect().intersects(
        QRect(tree->viewport()->mapToGlobal(QPoint()), tree->viewport()->size())));
    // "收起" closes it again: its children are no rows of the tree, and not on screen.
    first->actionInterface()->doAction(QStringLiteral("收起"));
    // Collapsing needs no gateway answer, so the state changes at once.
    QVERIFY(!first->state().expanded && first->state().collapsed);
    QCOMPARE(face->childCount(), model->rowCount());
    // The child's interface stays valid but now reports itself invisible.
    QVERIFY(child->state().invisible);
}

// QTEST_MAIN creates the application object the widgets need and runs every slot.
QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
