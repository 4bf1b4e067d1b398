/*
 * Draws a button from up to three pictures (normal, hot, pressed) chosen by whether the pointer is
 * over it and whether it is down. The normal picture sets the button's size and gates the other
 * two: without it the style draws an ordinary push button. Enter and leave events keep the hot
 * flag that shownPicture reads at paint time.
 */
#include "ui/picture_button.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace quenbo {

namespace {

// The size the picture covers on screen: a picture drawn for a high-density screen holds more
// pixels than that.
QSize logicalSize(const QImage &picture)
{
    // Pixel size divided by the device pixel ratio: a 150x46 picture at ratio 2 gives 75x23.
    return picture.deviceIndependentSize().toSize();
}

}  // namespace

PictureButton::PictureButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::setPicture(State state, const QImage &picture)
{
    switch (state) {
    case State::Normal:
        m_normal = picture;
        // Only a non-null normal picture resizes the button; hot and pressed pictures never change
        // its size.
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
    // The given width and height count only while no normal picture is set.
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
    // Hot applies only while the pointer is inside and a hot picture exists; a missing pressed
    // picture falls back to this choice.
    const QImage &hotOrNormal = m_hot && !m_hotPicture.isNull() ? m_hotPicture : m_normal;
    if (isDown())
        return m_pressed.isNull() ? hotOrNormal : m_pressed;
    return hotOrNormal;
}

QSize PictureButton::sizeHint() const
{
    // The fallback size is used only while no normal picture is set.
    return m_normal.isNull() ? QSize(75, 23) : logicalSize(m_normal);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    const QImage shown = shownPicture();
    if (!shown.isNull()) {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), shown);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    painter.drawControl(QStyle::CE_PushButton, option);
}

void PictureButton::enterEvent(QEnterEvent *event)
{
    m_hot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent *event)
{
    m_hot = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace quenbo
