#include "ui/items/item_delegate.h"

#include "assets/uzipfile.h"
#include "core/number_format.h"
#include "core/price_promotion.h"
#include "core/split_title.h"
#include "core/ucommon.h"
#include "ui/items/item_list_model.h"
#include "ui/widgets/archive_pictures.h"
#include "ui/widgets/picture_qt.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <ctime>

namespace quenbo {

namespace {

constexpr const char *kButtonNames[] = {"1", "1_1", "1_2", "2", "2_1", "2_2",
                                        "3", "3_1", "3_2", "4", "4_1", "4_2"};
constexpr int kButtonX = 600;
// The texts' columns: the title and seller, the price and credit, the cash-back and sales; the
// values of the middle column start at kValueLeft, the cash-back at kCashBackLeft, the sales at
// kVolumeLeft (or later, after a wider label). A text ends kGap before what comes right of it.
constexpr int kLeft = 85;
constexpr int kMiddleLeft = 304;
constexpr int kValueLeft = 349;
constexpr int kRightLeft = 460;
constexpr int kCashBackLeft = 518;
constexpr int kVolumeLeft = 540;
constexpr int kGap = 4;
constexpr int kButtonTops[] = {4, 31, 57};
// Mouse areas, both ends included: x 601..659, y from kAreaTops[k] for 21 rows.
constexpr int kAreaLeft = 601;
constexpr int kAreaRight = 659;
constexpr int kAreaTops[] = {5, 32, 58};
constexpr int kAreaHeight = 21;
constexpr int kThumbnailFirst = 1;
constexpr int kPreviewFirst = 2;
constexpr int kPreviewLast = 80;

const QColor kTitleColour(37, 61, 223);
const QColor kSellerColour(255, 20, 20);
const QColor kValueColour(9, 139, 200);
const QColor kVolumeColour(249, 59, 39);
const QColor kSeparatorColour(168, 168, 168);
// A favourite's price today and its change sit between the price and the credit, and between
// the cash-back and the sales: lower is cheaper, so a drop is green and a rise red, as prices
// are coloured in China.
constexpr int kWatchTop = 30;
const QColor kTodayColour(64, 64, 64);
const QColor kDropColour(0, 140, 60);
const QColor kRiseColour(220, 30, 30);
const QColor kQuietColour(128, 128, 128);
// Under today's item search a lowered price shows the price before it under it, and a coupon
// that still holds a chip beside that: white on the red the platform's own coupons use.
const QColor kBeforeColour(118, 118, 118);
const QColor kChipText(255, 255, 255);
const QColor kChipColour(255, 80, 0);
constexpr int kChipPadding = 3;

QColor trendColour(PriceWatchView::Trend trend)
{
    switch (trend) {
    case PriceWatchView::Trend::Down:
        return kDropColour;
    case PriceWatchView::Trend::Up:
        return kRiseColour;
    case PriceWatchView::Trend::Unknown:
    case PriceWatchView::Trend::Same:
        return kTodayColour;
    case PriceWatchView::Trend::Gone:
    case PriceWatchView::Trend::OldId:
        break;
    }
    return kQuietColour;
}

QFont rowFont(int points, bool bold)
{
    QFont font(QStringLiteral("新宋体"));
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

QFont measuringFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    return font;
}

QString text(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// A tooltip that shows the platform's text as it is, even where it looks like markup.
QString plainTip(const std::string &utf8)
{
    return Qt::convertFromPlainText(text(utf8), Qt::WhiteSpaceNormal);
}

// A picture of the archive scaled to fill the thumbnail square as a row's thumbnail does,
// keeping the detail of a twice-size twin; null when the entry is missing or does not decode.
QImage archiveSquare(const TZipFile &zip, const char *name)
{
    const QImage picture = archivePicture(zip, name, StillFormat::Jpeg);
    if (picture.isNull())
        return {};
    const qreal ratio = picture.devicePixelRatio();
    const int side = qRound(ItemDelegate::kThumbnailSide * ratio);
    QImage square = picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    square.setDevicePixelRatio(ratio);
    return square;
}

}  // namespace

ItemDelegate::ItemDelegate(const TCommon &common, const TZipFile &zip, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_common(common)
    , m_zip(zip)
    , m_selected(archivePicture(zip, "treedown", StillFormat::Bitmap))
    , m_noPicture(archiveSquare(zip, "nopic"))
    , m_standBy(archiveSquare(zip, "loadimg"))
    , m_titleFont(rowFont(9, false))
    , m_valueFont(rowFont(15, true))
    , m_measureFont(measuringFont())
    , m_titleMetrics(m_titleFont)
    , m_valueMetrics(m_valueFont)
    , m_measureMetrics(m_measureFont)
{
    // A label is never cut: its box ends where its ink does (a full-width colon's right half is
    // blank), so that a value may start right after it.
    const auto label = [this](int x, int y, const char *caption) {
        const QString content = QString::fromUtf8(caption);
        const int width = m_titleMetrics.tightBoundingRect(content).right() + 1;
        return TextField{QRect(x, y, width, m_titleMetrics.height()), y + m_titleMetrics.ascent(),
                         content, &m_titleFont, Qt::black};
    };
    m_labels = {label(kLeft, 50, "掌柜："), label(kMiddleLeft, 10, "淘宝价："),
                label(kMiddleLeft, 50, "信  誉："), label(kRightLeft, 10, "购物返现："),
                label(kRightLeft, 50, "30天销售记录：")};
    // The seller follows its label's full width, colon included.
    m_sellerLeft = kLeft + m_titleMetrics.horizontalAdvance(m_labels[Seller].text);
    for (int points = 14; points >= 10; --points) {
        const QFont face = rowFont(points, true);
        m_smallerValues.push_back({face, QFontMetrics(face)});
    }
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i] = archivePicture(zip, kButtonNames[i], StillFormat::Bitmap);
}

int ItemDelegate::buttonAt(QPoint point)
{
    if (point.x() < kAreaLeft || point.x() > kAreaRight)
        return -1;
    for (int k = 0; k < ButtonCount; ++k)
        if (point.y() >= kAreaTops[k] && point.y() < kAreaTops[k] + kAreaHeight)
            return k;
    return -1;
}

bool ItemDelegate::onThumbnail(QPoint point)
{
    return point.x() >= kPreviewFirst && point.x() <= kPreviewLast && point.y() >= kPreviewFirst &&
           point.y() <= kPreviewLast;
}

void ItemDelegate::setHot(const QModelIndex &row, int button)
{
    m_hot = row;
    for (int k = 0; k < ButtonCount; ++k)
        m_hover[std::size_t(k)] = k == button;
}

void ItemDelegate::setPressed(int button)
{
    for (int k = 0; k < ButtonCount; ++k)
        m_pressed[std::size_t(k)] = k == button;
}

QSize ItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

void ItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int viewWidth = view ? view->viewport()->width() : option.rect.width();
    const int width = m_columnWidth > 0 ? m_columnWidth : viewWidth;
    painter->save();
    painter->setClipRect(QRect(0, option.rect.top(), viewWidth, kRowHeight), Qt::IntersectClip);
    painter->translate(0, option.rect.top());
    drawRow(*painter, index, option.state & QStyle::State_Selected, width, viewWidth);
    if (option.state & QStyle::State_HasFocus) {
        // A dotted frame along the row's edge: where the keys act, over whatever the row shows.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(64, 64, 64), 1, Qt::DotLine));
        painter->drawRect(QRect(0, 0, width, kRowHeight).adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

void ItemDelegate::drawRow(QPainter &painter, const QModelIndex &index, bool selected, int width,
                           int viewWidth) const
{
    const ItemListModel::Row *found = ItemRow(index);
    if (!found)
        return;
    const ItemListModel::Row &row = *found;
    const TTaoBaoData &record = row.record;

    drawButtons(painter, record, Normal);
    if (selected) {
        if (!m_selected.isNull())
            painter.drawImage(QRect(0, 0, width, kRowHeight), m_selected);
        drawButtons(painter, record, Normal);
    }
    if (m_hot.isValid() && m_hot.row() == index.row()) {
        drawButtons(painter, record, Hot);
        drawButtons(painter, record, Down);
    }

    switch (row.picture) {
    case ItemListModel::Picture::Shown:
        painter.drawImage(QPoint(kThumbnailFirst, kThumbnailFirst), row.thumbnail);
        break;
    case ItemListModel::Picture::None:
        if (!m_noPicture.isNull())
            painter.drawImage(QPoint(kThumbnailFirst, kThumbnailFirst), m_noPicture);
        break;
    case ItemListModel::Picture::Waiting:
        // An item without a picture address has no square at all.
        if (record.HasPicture && !m_standBy.isNull())
            painter.drawImage(QPoint(kThumbnailFirst, kThumbnailFirst), m_standBy);
        break;
    }

    const QImage *icon = creditIcon(record.CreditScore);
    if (icon)
        painter.drawImage(QPoint(kValueLeft, 47), *icon);
    const PriceWatchView *watch = row.watch ? &*row.watch : nullptr;
    const std::vector<TextField> fields = textFields(record, watch);
    for (const TextField &text : fields) {
        if (text.colour == kChipText) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kChipColour);
            painter.drawRoundedRect(text.box.adjusted(-kChipPadding, 0, kChipPadding, 0), 3, 3);
        }
        painter.setFont(*text.font);
        painter.setPen(text.colour);
        painter.drawText(text.box.left(), text.baseline, text.text);
    }
    if (watch)
        drawPriceLine(painter, priceLineBox(fields), watch->line, trendColour(watch->trend));

    painter.setPen(kSeparatorColour);
    painter.drawLine(0, kRowHeight - 1, viewWidth, kRowHeight - 1);
}

void ItemDelegate::drawButtons(QPainter &painter, const TTaoBaoData &record, State state) const
{
    const int favourite = m_common.Favourites.contains(record.NumIid) ? 3 : 2;
    const int pictures[] = {0, 1, favourite};
    for (int k = 0; k < ButtonCount; ++k) {
        const bool wanted = state == Normal || (state == Hot && m_hover[std::size_t(k)]) ||
                            (state == Down && m_pressed[std::size_t(k)]);
        if (!wanted)
            continue;
        const QImage &picture = m_buttons[std::size_t(pictures[k] * 3 + state)];
        if (!picture.isNull())
            painter.drawImage(QPoint(kButtonX, kButtonTops[k]), picture);
        if (state == Down)
            m_pressed[std::size_t(k)] = false;
    }
}

QRect ItemDelegate::priceLineBox(const std::vector<TextField> &fields)
{
    for (const TextField &field : fields)
        if (field.box.top() == kWatchTop && field.box.left() == kMiddleLeft)
            return QRect(QPoint(field.box.right() + 1 + kGap, kWatchTop + 1),
                         QPoint(kRightLeft - kGap - 1, kWatchTop + field.box.height() - 2));
    return {};
}

void ItemDelegate::drawPriceLine(QPainter &painter, const QRect &box,
                                 const std::vector<double> &line, QColor colour)
{
    if (line.size() < 2 || box.width() < 8 || box.height() < 4)
        return;
    const auto [low, high] = std::minmax_element(line.begin(), line.end());
    const double span = *high - *low;
    QPolygonF points;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const double x = box.left() + double(box.width() - 1) * double(i) / double(line.size() - 1);
        // A flat history is drawn across the middle.
        const double share = span > 0 ? (line[i] - *low) / span : 0.5;
        points << QPointF(x, box.bottom() - share * (box.height() - 1));
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.2));
    painter.drawPolyline(points);
    painter.setBrush(colour);
    painter.drawEllipse(points.back(), 1.5, 1.5);
    painter.restore();
}

std::pair<QString, QString> ItemDelegate::titleLines(const std::string &title) const
{
    const QString whole = text(title);
    if (m_titleMetrics.horizontalAdvance(whole) <= kTitleWidth)
        return {whole, QString()};
    // The first line holds what fits, the second the rest, cut with "…" when the room ends.
    auto [first, second] =
        SplitTitle(title, kTitleWidth, [this](char32_t c) { return measureWidth(c); });
    // The measuring font can be narrower than the title font, so that no split is found or the
    // first line is still too wide to draw; the title font's own widths then split it.
    if ((first.empty() && second.empty()) ||
        m_titleMetrics.horizontalAdvance(text(TrimTitleLine(first))) > kTitleWidth)
        std::tie(first, second) =
            SplitTitle(title, kTitleWidth, [this](char32_t c) { return titleWidth(c); });
    if (first.empty() && second.empty())
        first = title;
    return {m_titleMetrics.elidedText(text(TrimTitleLine(first)), Qt::ElideRight, kTitleWidth),
            m_titleMetrics.elidedText(text(TrimTitleLine(second)), Qt::ElideRight, kTitleWidth)};
}

ItemDelegate::TextField ItemDelegate::field(int x, int y, int right, const QFont &font,
                                            QColor colour, const QString &content) const
{
    const int width = std::max(0, right - x);
    if (&font != &m_valueFont)
        return {QRect(x, y, width, m_titleMetrics.height()), y + m_titleMetrics.ascent(),
                m_titleMetrics.elidedText(content, Qt::ElideRight, width), &font, colour};
    const int baseline = y + m_valueMetrics.ascent();
    const auto placed = [&](const QFont &face, const QFontMetrics &metrics, const QString &shown) {
        return TextField{QRect(x, baseline - metrics.ascent(), width, metrics.height()), baseline,
                         shown, &face, colour};
    };
    // Qt's own test of whether the text fits: elidedText cuts it exactly when it does not.
    const QFont *face = &m_valueFont;
    const QFontMetrics *metrics = &m_valueMetrics;
    QString shown = metrics->elidedText(content, Qt::ElideRight, width);
    for (auto smaller = m_smallerValues.begin();
         shown != content && smaller != m_smallerValues.end(); ++smaller) {
        face = &smaller->font;
        metrics = &smaller->metrics;
        shown = metrics->elidedText(content, Qt::ElideRight, width);
    }
    return placed(*face, *metrics, shown);
}

std::vector<ItemDelegate::TextField> ItemDelegate::textFields(const TTaoBaoData &record,
                                                              const PriceWatchView *watch) const
{
    std::vector<TextField> fields;
    const auto add = [&](int x, int y, int right, const QFont &font, QColor colour,
                         const QString &content) {
        if (!content.isEmpty())
            fields.push_back(field(x, y, right, font, colour, content));
    };
    for (const TextField &label : m_labels)
        fields.push_back(label);
    const auto [first, second] = titleLines(record.Title);
    add(kLeft, 5, kLeft + kTitleWidth, m_titleFont, kTitleColour, first);
    add(kLeft, 25, kLeft + kTitleWidth, m_titleFont, kTitleColour, second);
    // A value starts at its designed place or, after a wider label, right of it.
    const auto valueLeft = [this](Label label, int designed) {
        return std::max(designed, m_labels[label].box.right() + 1);
    };
    add(m_sellerLeft, 50, kMiddleLeft - kGap, m_titleFont, kSellerColour, text(record.Nick));
    // Under today's item search a lowered price leads with what the shopper pays and the price
    // before it follows, smaller, on the same baseline; each text then takes only its width.
    const bool lowered = PriceLowered(record);
    const QString paid = text(MainPrice(record));
    const int priceLeft = valueLeft(PriceLabel, kValueLeft);
    int priceRight = kRightLeft - kGap;
    if (lowered) {
        fields[PriceLabel].text = QStringLiteral("券后价：");
        priceRight = std::min(priceRight, priceLeft + m_valueMetrics.horizontalAdvance(paid) + 2);
    }
    add(priceLeft, 5, priceRight, m_valueFont, kValueColour, paid);
    if (lowered && priceRight + kGap < kRightLeft - kGap)
        add(priceRight + kGap, 5 + m_valueMetrics.ascent() - m_titleMetrics.ascent(),
            kRightLeft - kGap, m_titleFont, kBeforeColour, text(record.Price));
    // Today's item search names no credit level but the kind of shop; a coupon that still holds
    // shows as a chip after it.
    int creditRight = valueLeft(CreditLabel, kValueLeft);
    if (!creditIcon(record.CreditScore) && record.Shop != ShopKind::Unknown) {
        const QString shop =
            record.Shop == ShopKind::Tmall ? QStringLiteral("天猫") : QStringLiteral("淘宝");
        creditRight =
            std::min(kRightLeft - kGap, creditRight + m_titleMetrics.horizontalAdvance(shop) + 2);
        add(valueLeft(CreditLabel, kValueLeft), 50, creditRight, m_titleFont, kSellerColour, shop);
    }
    if (const std::optional<TPromotion> coupon = ActiveCoupon(record, std::time(nullptr))) {
        const QString chip = text(CouponChipText(*coupon));
        const int left = creditRight + kGap + kChipPadding;
        add(left, 50,
            std::min(kRightLeft - kGap - kChipPadding,
                     left + m_titleMetrics.horizontalAdvance(chip) + 2),
            m_titleFont, kChipText, chip);
    }
    add(valueLeft(CashBackLabel, kCashBackLeft), 5, kButtonX - kGap, m_valueFont, kValueColour,
        text(formatGeneral(record.CashBack)));
    add(valueLeft(SalesLabel, kVolumeLeft), 45, kButtonX - kGap, m_valueFont, kVolumeColour,
        QString::number(record.Volume));
    if (watch) {
        // Today's price takes only its own width, so the price line can follow it.
        if (!watch->today.empty()) {
            const QString today = QStringLiteral("今日 ") + text(watch->today);
            // elidedText wants a pixel more than the advance before it keeps a text whole.
            const int width = m_titleMetrics.horizontalAdvance(today) + 2;
            add(kMiddleLeft, kWatchTop, std::min(kRightLeft - kGap, kMiddleLeft + width),
                m_titleFont, kTodayColour, today);
        }
        add(kRightLeft, kWatchTop, kButtonX - kGap, m_titleFont, trendColour(watch->trend),
            text(watch->words));
    }
    return fields;
}

bool ItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                             const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const ItemListModel::Row *row = ItemRow(index);
    if (!row || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QPoint inRow = event->pos() - option.rect.topLeft();
    // Over the price, the price before it or the coupon chip: how the price comes about, and
    // what the coupon asks and until when.
    const TTaoBaoData &record = row->record;
    if (PriceLowered(record) || ActiveCoupon(record, std::time(nullptr))) {
        for (const TextField &field : textFields(record)) {
            const bool chip = field.colour == kChipText;
            const bool price = field.box.left() >= kMiddleLeft && field.box.right() < kRightLeft &&
                               field.box.top() < 50;
            if (!(chip || price) ||
                !field.box.adjusted(-kChipPadding, 0, kChipPadding, 0).contains(inRow))
                continue;
            const std::optional<TPromotion> coupon = ActiveCoupon(record, std::time(nullptr));
            const std::string tip =
                chip && coupon ? CouponTooltip(*coupon) : PriceBreakdown(record);
            if (tip.empty())
                break;
            QToolTip::showText(event->globalPos(), plainTip(tip), view,
                               field.box.translated(option.rect.topLeft()));
            return true;
        }
    }
    const std::optional<PriceWatchView> &watch = row->watch;
    if (!kTitleArea.contains(inRow) && watch && !watch->details.empty() && inRow.x() < kButtonX) {
        QToolTip::showText(event->globalPos(), plainTip(watch->details), view, option.rect);
        return true;
    }
    if (!kTitleArea.contains(inRow)) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), plainTip(row->record.Title), view,
                       QRect(option.rect.topLeft() + kTitleArea.topLeft(), kTitleArea.size()));
    return true;
}

const QImage *ItemDelegate::creditIcon(std::int32_t level) const
{
    const TGifImage *gif = m_common.CreditIcon(level);
    if (!gif || gif->Frames().empty())
        return nullptr;
    // The registry holds one icon per level and never changes, so each is converted once.
    auto [at, added] = m_creditIcons.try_emplace(level);
    if (added) {
        const std::optional<TGifImage> twin = twiceSizeGif(m_zip, std::to_string(level), *gif);
        at->second = toQImage((twin ? *twin : *gif).Frames().front().image);
        if (twin)
            at->second.setDevicePixelRatio(kTwiceSize);
    }
    return at->second.isNull() ? nullptr : &at->second;
}

int ItemDelegate::measureWidth(char32_t c) const
{
    const auto [at, added] = m_measureWidths.try_emplace(c, 0);
    if (added)
        at->second = m_measureMetrics.horizontalAdvance(QString::fromUcs4(&c, 1));
    return at->second;
}

int ItemDelegate::titleWidth(char32_t c) const
{
    const auto [at, added] = m_titleWidths.try_emplace(c, 0);
    if (added)
        at->second = m_titleMetrics.horizontalAdvance(QString::fromUcs4(&c, 1));
    return at->second;
}

}  // namespace quenbo
