#pragma once

#include "gateway/material_search.h"

#include <QFrame>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace quenbo {

// The filter strip under the search strip: the lowest and highest price in whole yuan (empty:
// none), only Tmall shops, only items with a coupon, only free shipping, and a button that
// clears them. A change is reported as the filters whole: a price once typing has paused (or
// at Enter), a check box or the button at once. Off, with a tooltip, where the item search in
// use takes no filters. GUI thread only.
class FilterStrip : public QFrame {
    Q_OBJECT

public:
    // How long typing in a price box pauses before its value counts.
    static constexpr int kTypingPauseMs = 600;

    explicit FilterStrip(QWidget *parent = nullptr);

    // The filters the controls show now.
    ItemFilters filters() const;
    // Off, saying why, when the item search in use takes no filters.
    void setAvailable(bool available);
    // The controls in their tab order.
    QList<QWidget *> controls() const;

signals:
    void filtersChanged(const ItemFilters &filters);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Reports the filters when they changed since last reported.
    void report();
    // Lays the controls out for the strip's size.
    void layOut();

    QLineEdit *m_minPrice;
    QLineEdit *m_maxPrice;
    QCheckBox *m_tmall;
    QCheckBox *m_coupon;
    QCheckBox *m_freeShipping;
    QPushButton *m_clear;
    QTimer *m_typing;
    ItemFilters m_reported;
};

}  // namespace quenbo
