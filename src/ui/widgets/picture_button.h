#pragma once

#include <QAbstractButton>
#include <QImage>

namespace quenbo {

// A button drawn from three state pictures and no caption: the normal picture, the hot picture
// while the mouse is over it and the pressed picture while it is held down, each falling back
// to the picture of the state below it. Without a normal picture it is a plain button face.
// It takes the focus by Tab or a click and then shows a dotted frame; Space, Enter and Return
// press it. It can show a small arrow at its right end, pointing up or down (a sort's
// direction).
class PictureButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class State { Normal, Hot, Pressed };
    enum class Arrow { None, Up, Down };

    explicit PictureButton(QWidget *parent = nullptr);

    // A picture with a device pixel ratio above 1 is drawn at its logical size, in full detail.
    void setPicture(State state, const QImage &picture);
    QImage picture(State state) const;
    // Sets the bounds; with a normal picture the button takes that picture's logical size instead.
    void setBounds(int left, int top, int width, int height);
    bool isHot() const { return m_hot; }
    void setArrow(Arrow arrow);
    Arrow arrow() const { return m_arrow; }
    // The picture drawn now; null while the plain face is drawn.
    QImage shownPicture() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QImage m_normal;
    QImage m_hotPicture;
    QImage m_pressed;
    bool m_hot = false;
    Arrow m_arrow = Arrow::None;
};

}  // namespace quenbo
