#include "ui/widgets/picture_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace quenbo {

namespace {

// The size the picture covers on screen: a picture drawn for a high-density screen holds more
// pixels than that.
QSize logicalSize(const QImage &picture)
{
    return picture.deviceIndependentSize().toSize();
}

}  // namespace

PictureButton::PictureButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void PictureButton::setArrow(Arrow arrow)
{
    // The window shows the order after every change of the search: only a new arrow repaints.
    if (arrow == m_arrow)
        return;
    m_arrow = arrow;
    update();
}

void PictureButton::setPicture(State state, const QImage &picture)
{
    switch (state) {
    case State::Normal:
        m_normal = picture;
        if (!m_normal.isNull())
            resize(logicalSize(m_normal));
        break;
    case State::Hot:
        m_hotPicture = picture;
        break;
    case State::Pressed:
        m_pressed = picture;
        break;
    }
    update();
}

QImage PictureButton::picture(State state) const
{
    switch (state) {
    case State::Normal:
        return m_normal;
    case State::Hot:
        return m_hotPicture;
    case State::Pressed:
        return m_pressed;
    }
    return {};
}

void PictureButton::setBounds(int left, int top, int width, int height)
{
    if (!m_normal.isNull()) {
        const QSize size = logicalSize(m_normal);
        width = size.width();
        height = size.height();
    }
    setGeometry(left, top, width, height);
}

QImage PictureButton::shownPicture() const
{
    if (m_normal.isNull())
        return {};
    const QImage &hotOrNormal = m_hot && !m_hotPicture.isNull() ? m_hotPicture : m_normal;
    if (isDown())
        return m_pressed.isNull() ? hotOrNormal : m_pressed;
    return hotOrNormal;
}

QSize PictureButton::sizeHint() const
{
    return m_normal.isNull() ? QSize(75, 23) : logicalSize(m_normal);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    const QImage shown = shownPicture();
    if (shown.isNull()) {
        QStylePainter face(this);
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        face.drawControl(QStyle::CE_PushButton, option);
    }
    QPainter painter(this);
    if (!shown.isNull())
        painter.drawImage(QPoint(0, 0), shown);
    if (m_arrow != Arrow::None) {
        // A small solid triangle in the right end's middle.
        const double x = width() - 7.5;
        const double y = height() / 2.0;
        const double tip = m_arrow == Arrow::Up ? -2.5 : 2.5;
        const QPointF corners[] = {{x - 3.5, y - tip}, {x + 3.5, y - tip}, {x, y + tip}};
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(192, 0, 0));
        painter.drawPolygon(corners, 3);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    if (hasFocus()) {
        // The same dotted frame the lists draw around the row where the keys act.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(64, 64, 64), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void PictureButton::enterEvent(QEnterEvent *event)
{
    m_hot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    // Space is the button's own key; Enter and Return press it too, as on a push button.
    if (!event->isAutoRepeat() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PictureButton::leaveEvent(QEvent *event)
{
    m_hot = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace quenbo
