/*
 * Lays out two price boxes, three check boxes and a clear button by hand. It emits filtersChanged
 * with the current ItemFilters only when they differ from those last reported. Typing in a price
 * box restarts a one-shot pause timer, so the report comes after the pause. Return, a check box
 * toggle or the clear button reports at once.
 */
#include "ui/items/filter_strip.h"

#include <QCheckBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace quenbo {

namespace {

// What an empty price box means: the range the search keeps to without a filter.
constexpr int kLowestPrice = 1;
constexpr int kHighestPrice = 500000;

// Empty text fails toInt, so an empty box yields nullopt rather than the placeholder's figure.
std::optional<std::int32_t> priceIn(const QLineEdit *box)
{
    bool ok = false;
    const int value = box->text().toInt(&ok);
    return ok ? std::optional<std::int32_t>(value) : std::nullopt;
}

}  // namespace

FilterStrip::FilterStrip(QWidget *parent)
    : QFrame(parent)
    , m_minPrice(new QLineEdit(this))
    , m_maxPrice(new QLineEdit(this))
    , m_tmall(new QCheckBox(QStringLiteral("只看天猫"), this))
    , m_coupon(new QCheckBox(QStringLiteral("有券"), this))
    , m_freeShipping(new QCheckBox(QStringLiteral("包邮"), this))
    , m_clear(new QPushButton(QStringLiteral("清除筛选"), this))
    , m_typing(new QTimer(this))
{
    setObjectName(QStringLiteral("pnl_filter"));
    setFrameShape(QFrame::NoFrame);
    const struct {
        QLineEdit *box;
        const char *name;
        const char *caption;
        int empty;
    } prices[] = {{m_minPrice, "E_MinPrice", "最低价", kLowestPrice},
                  {m_maxPrice, "E_MaxPrice", "最高价", kHighestPrice}};
    for (const auto &price : prices) {
        auto *label = new QLabel(QString::fromUtf8(price.caption) + QStringLiteral("："), this);
        label->setObjectName(QString::fromLatin1(price.name) + QStringLiteral("_label"));
        label->setBuddy(price.box);
        price.box->setObjectName(QString::fromLatin1(price.name));
        price.box->setAccessibleName(QString::fromUtf8(price.caption));
        // The placeholder shows what an empty box means: 1 for the lowest price, 500000 for the
        // highest.
        price.box->setPlaceholderText(QString::number(price.empty));
        // The validator keeps input to whole numbers within 0..500000.
        price.box->setValidator(new QIntValidator(0, kHighestPrice, price.box));
        price.box->setToolTip(QStringLiteral("整数元，空着即 %1").arg(price.empty));
        // The style sheet gives the box its colours but the hint's, which would otherwise
        // follow the desktop's theme.
        QPalette hint = price.box->palette();
        hint.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
        price.box->setPalette(hint);
        // textEdited fires only on user edits, so clearing the boxes in code starts no timer; each
        // keystroke restarts the pause.
        connect(price.box, &QLineEdit::textEdited, m_typing, qOverload<>(&QTimer::start));
        connect(price.box, &QLineEdit::returnPressed, this, &FilterStrip::report);
    }
    m_tmall->setObjectName(QStringLiteral("cb_Tmall"));
    m_coupon->setObjectName(QStringLiteral("cb_Coupon"));
    m_freeShipping->setObjectName(QStringLiteral("cb_FreeShipping"));
    for (QCheckBox *box : {m_tmall, m_coupon, m_freeShipping})
        connect(box, &QCheckBox::toggled, this, &FilterStrip::report);
    m_clear->setObjectName(QStringLiteral("b_ClearFilter"));
    m_clear->setFocusPolicy(Qt::StrongFocus);
    m_clear->setAutoDefault(false);
    connect(m_clear, &QPushButton::clicked, this, [this] {
        for (QLineEdit *box : {m_minPrice, m_maxPrice})
            box->clear();
        for (QCheckBox *box : {m_tmall, m_coupon, m_freeShipping}) {
            // Blocking each box's signals keeps the clear from reporting up to three times; the
            // single report that follows carries every change.
            const QSignalBlocker quiet(box);
            box->setChecked(false);
        }
        report();
    });
    m_typing->setSingleShot(true);
    m_typing->setInterval(kTypingPauseMs);
    connect(m_typing, &QTimer::timeout, this, &FilterStrip::report);
    layOut();
}

ItemFilters FilterStrip::filters() const
{
    ItemFilters filters;
    filters.minPrice = priceIn(m_minPrice);
    filters.maxPrice = priceIn(m_maxPrice);
    filters.tmallOnly = m_tmall->isChecked();
    filters.withCoupon = m_coupon->isChecked();
    filters.freeShipping = m_freeShipping->isChecked();
    return filters;
}

void FilterStrip::report()
{
    // Stopping the timer means that a report made by Return or a toggle also ends a pending typing
    // pause.
    m_typing->stop();
    const ItemFilters now = filters();
    // Duplicates are suppressed: pressing Return after the pause has already reported the same
    // figures emits nothing.
    if (now == m_reported)
        return;
    m_reported = now;
    emit filtersChanged(now);
}

void FilterStrip::setAvailable(bool available)
{
    setEnabled(available);
    setToolTip(available ? QString() : QStringLiteral("筛选只用于新版商品搜索"));
}

QList<QWidget *> FilterStrip::controls() const
{
    return {m_minPrice, m_maxPrice, m_tmall, m_coupon, m_freeShipping, m_clear};
}

void FilterStrip::layOut()
{
    // Label and box, label and box, the three check boxes, the button at the right end.
    int x = 8;
    const int h = height();
    for (QLineEdit *box : {m_minPrice, m_maxPrice}) {
        // The label is found by the box's object name plus "_label", as set in the constructor, so
        // renaming a box means renaming its label too.
        auto *label = findChild<QLabel *>(box->objectName() + QStringLiteral("_label"));
        const int labelWidth = label->sizeHint().width();
        label->setGeometry(x, 0, labelWidth, h);
        x += labelWidth;
        // Boxes are 64 by 20 and vertically centred: in a strip 30 high, their top is (30 - 20) /
        // 2 = 5.
        box->setGeometry(x, (h - 20) / 2, 64, 20);
        x += 64 + 12;
    }
    for (QCheckBox *box : {m_tmall, m_coupon, m_freeShipping}) {
        const int width = box->sizeHint().width();
        box->setGeometry(x, (h - 20) / 2, width, 20);
        x += width + 10;
    }
    const int buttonWidth = std::max(72, m_clear->sizeHint().width());
    // The button keeps to the right edge with a 6-pixel margin but never starts left of x. In a
    // narrow strip it runs past the right edge instead of overlapping the check boxes.
    m_clear->setGeometry(std::max(x, width() - buttonWidth - 6), (h - 22) / 2, buttonWidth, 22);
}

void FilterStrip::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Positions depend on the strip's height and width, so every resize lays it out again.
    layOut();
}

}  // namespace quenbo
