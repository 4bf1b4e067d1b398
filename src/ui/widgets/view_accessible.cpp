/*
 * Gives an item view an accessibility tree of the rows it shows. setRowAccessibility installs a
 * factory once, attaches a RowAccessibility child to the view and drops any interface Qt already
 * made, so the next query builds a ViewAccessible. ViewAccessible lists its children by walking
 * the shown rows through RowAccessibility, which makes one RowAccessible per column-0 index on
 * demand and registers it with QAccessible. Each row keeps only a guarded pointer to its
 * RowAccessibility and a persistent index, so it reports invalid once either is gone. All
 * registered rows are deleted before rows are removed, before a model reset and when the helper
 * dies.
 */
#include "ui/widgets/view_accessible.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <mutex>
#include <utility>

namespace quenbo {

namespace {

// A view's rows as assistive technology sees them and the commands they offer; a child of the
// view. Each row's interface is made on first use and kept, registered with QAccessible, until
// rows are removed or the model is reset, so that none outlives its row.
class RowAccessibility : public QObject {
    Q_OBJECT

public:
    RowAccessibility(QAbstractItemView *view, std::vector<RowAction> actions);
    // Unregisters every row interface made so far, so none stays reachable after this helper goes.
    ~RowAccessibility() override { dropRows(); }

    // The constructor parents this object to the view, so the cast holds as long as the object is
    // not reparented.
    QAbstractItemView *view() const { return static_cast<QAbstractItemView *>(parent()); }
    const std::vector<RowAction> &actions() const { return m_actions; }

    // The rows the view shows, top to bottom.
    std::vector<QModelIndex> shownRows() const;

    // The interface of row; null for an invalid index.
    QAccessibleInterface *rowInterface(const QModelIndex &row);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool hidden(const QModelIndex &row) const;
    QModelIndex firstShown(QModelIndex row) const;
    QModelIndex nextRow(const QModelIndex &row) const;
    void dropRows();
    void announceFocus();

    std::vector<RowAction> m_actions;
    // Each entry pairs a row's persistent column-0 index with its QAccessible id; lookups are
    // linear, and entries are only ever cleared all together.
    std::vector<std::pair<QPersistentModelIndex, QAccessible::Id>> m_rows;
};

// Finds the helper by type among direct children only; this gives null for a null view or for one
// never set up, which is how makeViewAccessible declines a view.
RowAccessibility *rowAccessibility(const QAbstractItemView *view)
{
    return view ? view->findChild<RowAccessibility *>(QString(), Qt::FindDirectChildrenOnly)
                : nullptr;
}

bool isTree(const QAbstractItemView *view)
{
    return qobject_cast<const QTreeView *>(view) != nullptr;
}

// One row of a view.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(RowAccessibility *rows, const QModelIndex &row)
        : m_rows(rows)
        , m_row(row)
    {
    }

    const QPersistentModelIndex &row() const { return m_row; }

    // A row turns invalid when its helper is destroyed (the QPointer reads null) or when its model
    // row goes away (the persistent index is invalidated).
    bool isValid() const override { return m_rows && m_row.isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return isValid() ? view()->window()->windowHandle() : nullptr;
    }
    // Only m_rows is checked here, not isValid, so a row whose index is gone still names its view
    // while the helper lives.
    QAccessibleInterface *parent() const override
    {
        return m_rows ? QAccessible::queryAccessibleInterface(view()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        // Only the Name text is answered, taken from Qt::AccessibleTextRole of the column-0 index;
        // a model without that data gives an empty name.
        if (!isValid() || t != QAccessible::Name)
            return {};
        return m_row.data(Qt::AccessibleTextRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect row = view()->visualRect(m_row);
        // visualRect is in viewport coordinates; only its top-left corner is mapped to global, and
        // the size is kept.
        return QRect(view()->viewport()->mapToGlobal(row.topLeft()), row.size());
    }
    QAccessible::Role role() const override
    {
        return m_rows && isTree(view()) ? QAccessible::TreeItem : QAccessible::ListItem;
    }
    QAccessible::State state() const override;
    // Only the action interface is offered; any other interface type gets null.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    QAbstractItemView *view() const { return m_rows->view(); }

    QPointer<RowAccessibility> m_rows;
    QPersistentModelIndex m_row;
};

QAccessible::State RowAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    QAbstractItemView *list = view();
    state.selectable = true;
    state.focusable = true;
    // The current index, in whatever column, is moved to column 0 before the compare, so selected
    // here means the current row rather than the selection model's selection.
    state.selected = list->currentIndex().siblingAtColumn(0) == m_row;
    state.focused = state.selected && list->hasFocus();
    const QRect row = list->visualRect(m_row);
    // An empty visual rect counts as invisible; a non-empty rect outside the viewport counts only
    // as offscreen.
    state.invisible = row.isEmpty();
    state.offscreen = !list->viewport()->rect().intersects(row);
    if (const auto *tree = qobject_cast<const QTreeView *>(list)) {
        state.expandable = m_row.model()->hasChildren(m_row);
        state.expanded = tree->isExpanded(m_row);
        // collapsed is set only for rows that have children.
        state.collapsed = state.expandable && !state.expanded;
    }
    return state;
}

QStringList RowAccessible::actionNames() const
{
    QStringList names;
    if (isValid())
        for (const RowAction &action : m_rows->actions())
            names << action.name;
    return names;
}

void RowAccessible::doAction(const QString &actionName)
{
    if (!isValid())
        return;
    // Only the first action with a matching name runs; an unknown name does nothing.
    for (const RowAction &action : m_rows->actions())
        if (action.name == actionName) {
            // The command may remove this row and with it this interface: nothing of it is
            // used once the command runs.
            const auto run = action.run;
            // The plain QModelIndex is built before the command starts, so the command still gets
            // the row even if m_row is invalidated during the call.
            run(QModelIndex(m_row));
            return;
        }
}

QStringList RowAccessible::keyBindingsForAction(const QString &actionName) const
{
    if (isValid())
        for (const RowAction &action : m_rows->actions())
            if (action.name == actionName && !action.key.isEmpty())
                return {action.key};
    return {};
}

// The view itself: a tree or a list whose children are the rows it shows.
class ViewAccessible : public QAccessibleWidget {
public:
    // The role is fixed when the interface is built: Tree for a QTreeView, List for any other
    // view.
    explicit ViewAccessible(QAbstractItemView *view)
        : QAccessibleWidget(view, isTree(view) ? QAccessible::Tree : QAccessible::List)
    {
    }

    // Every child query walks all the shown rows again; nothing is cached, so the answer follows
    // model and expansion changes at once, at the cost of a full walk.
    int childCount() const override
    {
        const RowAccessibility *rows = this->rows();
        return rows ? int(rows->shownRows().size()) : 0;
    }
    QAccessibleInterface *child(int index) const override
    {
        RowAccessibility *rows = this->rows();
        const std::vector<QModelIndex> shown =
            rows ? rows->shownRows() : std::vector<QModelIndex>();
        // The row interface is made and registered the first time a child is asked for.
        return index >= 0 && index < int(shown.size()) ? rows->rowInterface(shown[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Only RowAccessible children can be found; a row that is now hidden or inside a collapsed
        // branch is missing from the walk and gives -1.
        const auto *row = dynamic_cast<const RowAccessible *>(child);
        const RowAccessibility *rows = this->rows();
        if (!row || !rows)
            return -1;
        const std::vector<QModelIndex> shown = rows->shownRows();
        const auto found = std::find(shown.begin(), shown.end(), row->row());
        return found == shown.end() ? -1 : int(found - shown.begin());
    }
    QAccessibleInterface *focusChild() const override
    {
        RowAccessibility *rows = this->rows();
        // rowInterface moves the current index to column 0; an invalid current index gives null.
        return rows && view()->hasFocus() ? rows->rowInterface(view()->currentIndex()) : nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        RowAccessibility *rows = this->rows();
        // Points over the header or the scroll bars fall outside the viewport and give null; empty
        // space inside it gives an invalid index and so null as well.
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        if (!rows || !view()->viewport()->rect().contains(local))
            return nullptr;
        return rows->rowInterface(view()->indexAt(local));
    }

private:
    QAbstractItemView *view() const { return static_cast<QAbstractItemView *>(widget()); }
    RowAccessibility *rows() const { return rowAccessibility(view()); }
};

// Parenting to the view makes the view own this helper and lets rowAccessibility find it; the
// connections bind to the model and selection model present now.
RowAccessibility::RowAccessibility(QAbstractItemView *view, std::vector<RowAction> actions)
    : QObject(view)
    , m_actions(std::move(actions))
{
    if (QAbstractItemModel *model = view->model()) {
        // Every row interface is dropped before any removal, not only those of the removed rows;
        // they are made again on demand.
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                &RowAccessibility::dropRows);
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &RowAccessibility::dropRows);
    }
    if (QItemSelectionModel *selection = view->selectionModel())
        connect(selection, &QItemSelectionModel::currentChanged, this,
                &RowAccessibility::announceFocus);
    // The filter is installed so that the view's FocusIn announces the current row.
    view->installEventFilter(this);
}

// QTreeView hides rows per parent and QListView only by row number; any other view type hides
// none.
bool RowAccessibility::hidden(const QModelIndex &row) const
{
    if (const auto *tree = qobject_cast<const QTreeView *>(view()))
        return tree->isRowHidden(row.row(), row.parent());
    if (const auto *list = qobject_cast<const QListView *>(view()))
        return list->isRowHidden(row.row());
    return false;
}

// Steps down the siblings until one is not hidden; passing the last row gives an invalid index,
// which ends the walk. With rows 0 and 1 hidden and row 2 shown, starting at row 0 returns row 2.
QModelIndex RowAccessibility::firstShown(QModelIndex row) const
{
    while (row.isValid() && hidden(row))
        row = row.siblingAtRow(row.row() + 1);
    return row;
}

// In a tree this gives the rows of expanded branches in depth-first pre-order; in a list it gives
// the top-level rows under the root.
std::vector<QModelIndex> RowAccessibility::shownRows() const
{
    std::vector<QModelIndex> rows;
    const QAbstractItemView *list = view();
    if (list->model())
        for (QModelIndex row = firstShown(list->model()->index(0, 0, list->rootIndex()));
             row.isValid(); row = nextRow(row))
            rows.push_back(row);
    return rows;
}

QModelIndex RowAccessibility::nextRow(const QModelIndex &row) const
{
    // A tree goes into an open branch, else on to the next sibling of the row or of its
    // nearest ancestor that has one. The view's own layout may still be pending.
    const auto *tree = qobject_cast<const QTreeView *>(view());
    // The walk goes down only into an expanded row that has a shown child; an expanded branch
    // whose children are all hidden falls through to the siblings.
    if (tree && tree->isExpanded(row))
        if (const QModelIndex child = firstShown(row.model()->index(0, 0, row)); child.isValid())
            return child;
    // Climbs towards the root, trying the next shown sibling at each level, and never leaves the
    // root. For A (expanded: A1, A2) followed by B, the walk after A2 finds no sibling, climbs to
    // A and returns B. A list breaks out after the first level.
    for (QModelIndex at = row; at.isValid() && at != view()->rootIndex(); at = at.parent()) {
        if (const QModelIndex next = firstShown(at.siblingAtRow(at.row() + 1)); next.isValid())
            return next;
        if (!tree)
            break;
    }
    return {};
}

QAccessibleInterface *RowAccessibility::rowInterface(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    // Any column is reduced to column 0, so one interface serves the whole row.
    const QModelIndex row = index.siblingAtColumn(0);
    const auto known = std::find_if(m_rows.begin(), m_rows.end(),
                                    [&row](const auto &entry) { return entry.first == row; });
    if (known != m_rows.end())
        return QAccessible::accessibleInterface(known->second);
    auto *face = new RowAccessible(this, row);
    // The id returned by registration is kept so that dropRows can delete the interface later.
    m_rows.emplace_back(row, QAccessible::registerAccessibleInterface(face));
    return face;
}

void RowAccessibility::dropRows()
{
    for (const auto &[row, id] : m_rows)
        QAccessible::deleteAccessibleInterface(id);
    m_rows.clear();
}

void RowAccessibility::announceFocus()
{
    // Nothing is sent, and no interface is made, unless assistive technology is active and the
    // view has the focus.
    if (!QAccessible::isActive() || !view()->hasFocus())
        return;
    if (QAccessibleInterface *row = rowInterface(view()->currentIndex())) {
        QAccessibleEvent event(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

bool RowAccessibility::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::FocusIn)
        announceFocus();
    // The event is never consumed, so the view still handles its own focus.
    return false;
}

// The factory is asked about every object; it answers only for views that carry a RowAccessibility
// and returns null for all others.
QAccessibleInterface *makeViewAccessible(const QString &, QObject *object)
{
    auto *view = qobject_cast<QAbstractItemView *>(object);
    return rowAccessibility(view) ? new ViewAccessible(view) : nullptr;
}

}  // namespace

void setRowAccessibility(QAbstractItemView *view, std::vector<RowAction> actions)
{
    static std::once_flag once;
    // The factory is installed only once per process, on the first call for any view.
    std::call_once(once, [] { QAccessible::installFactory(makeViewAccessible); });
    // On a repeated call the old helper is deleted first, which drops its row interfaces and its
    // connections, and then the new one connects to the current model.
    delete rowAccessibility(view);
    new RowAccessibility(view, std::move(actions));
    // Qt makes and keeps an interface of its own for a view as soon as anything about it is
    // told, its accessible name at its creation for one: that one goes.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(view);
    // A ViewAccessible that already exists is kept, since it finds the new helper through
    // rowAccessibility on every query.
    if (face && !dynamic_cast<ViewAccessible *>(face))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

}  // namespace quenbo

#include "view_accessible.moc"
