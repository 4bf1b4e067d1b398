/*
 * Paints one category row in coordinates local to its cell: the painter is moved to the row's
 * top-left, so the fills, marker, text and frame all start at (0, 0). The hot colour goes down
 * first and the selected colour over it. Each row is indented by its depth, which levelOf counts
 * from the model's parent chain. The parent marker is drawn as is, or turned a quarter about its
 * own centre when the view has the row expanded. sizeHint keeps the option's width and gives every
 * row the same height.
 */
#include "ui/categories/category_delegate.h"

#include "ui/categories/category_model.h"

#include <QPainter>
#include <QTreeView>

#include <algorithm>

namespace quenbo {

namespace {

// Vertical offsets of the marker and of the text inside the cell, measured after paint has moved
// the painter to the row.
constexpr int kMarkerTop = 7;
constexpr int kTextTop = 5;

// Counts ancestors until the invalid root index: a top-level row is 0, its child 1, a grandchild
// 2.
int levelOf(QModelIndex index)
{
    int level = 0;
    for (index = index.parent(); index.isValid(); index = index.parent())
        ++level;
    return level;
}

}  // namespace

CategoryDelegate::CategoryDelegate(QImage parentMarker, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_parentMarker(std::move(parentMarker))
{
}

void CategoryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    // A row that is not a category of a CategoryModel draws nothing, not even its background.
    const TShopClass *category = CategoryModel::category(index);
    if (!category)
        return;
    // The clip, translation, font and pen set below are undone by the matching restore at the end,
    // so the view's painter comes back as it was.
    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    painter->translate(option.rect.topLeft());
    const QRect cell(QPoint(), option.rect.size());
    if (index == m_hot)
        painter->fillRect(cell, kHotColor);
    if (option.state & QStyle::State_Selected)
        painter->fillRect(cell, kSelectedColor);

    const int level = levelOf(index);
    // Example: level 0 puts the marker at x 3 and the text at 12; level 2 puts the marker at 20
    // and the text at 32.
    const int markerX = level == 0 ? 3 : 10 * level;
    const int textX = level == 0 ? 12 : 10 * level + 12;
    if (category->IsParent == "true" && !m_parentMarker.isNull()) {
        // The marker points right while the category is closed and down while it is open.
        const auto *tree = qobject_cast<const QTreeView *>(option.widget);
        if (tree && tree->isExpanded(index)) {
            painter->save();
            // Translating to the marker's centre, rotating and translating back turns the image in
            // place, so the open marker takes the same spot as the closed one.
            const QPointF centre =
                QRectF(QPointF(markerX, kMarkerTop), m_parentMarker.size()).center();
            painter->translate(centre);
            painter->rotate(90);
            painter->translate(-centre);
            painter->drawImage(QPoint(markerX, kMarkerTop), m_parentMarker);
            painter->restore();
        } else {
            painter->drawImage(QPoint(markerX, kMarkerTop), m_parentMarker);
        }
    }

    QFont font = option.font;
    font.setFamily(QStringLiteral("新宋体"));
    font.setPointSize(9);
    painter->setFont(font);
    painter->setPen(Qt::black);
    // The width is clamped at 0 so that a row indented past the cell's width gets an empty
    // rectangle.
    const QRect textRect(textX, kTextTop, std::max(0, cell.width() - textX),
                         cell.height() - kTextTop);
    // A name longer than the panel is cut with "…".
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(QString::fromStdString(category->Name),
                                                        Qt::ElideRight, textRect.width()));

    if (option.state & QStyle::State_HasFocus) {
        // A dotted frame along the row's edge: where the keys act, over whatever the row shows.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(64, 64, 64), 1, Qt::DotLine));
        // Shrunk by one pixel so that the frame's right and bottom lines fall inside the cell
        // rather than just past it.
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QSize CategoryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

}  // namespace quenbo
