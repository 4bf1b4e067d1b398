/*
 * Shows a still picture or plays a GIF's frames. m_frames and m_delaysMs run in parallel, one
 * delay per frame. A single-shot timer fires showNextFrame, which advances m_frame, counts down
 * m_loopsLeft at each wrap and rearms the timer through scheduleFrame until the last play ends on
 * its last frame.
 */
#include "ui/widgets/picture_box.h"

#include "pictures/gif_image.h"
#include "ui/widgets/picture_qt.h"

#include <QPainter>

namespace quenbo {

namespace {

// Frames asking for less are shown this long, as browsers do, so a GIF without delays does
// not spin.
constexpr int kMinFrameDelayMs = 20;
constexpr int kDefaultFrameDelayMs = 100;

}  // namespace

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PictureBox::showNextFrame);
}

void PictureBox::setStretch(bool stretch)
{
    m_stretch = stretch;
    update();
}

void PictureBox::setPicture(const QImage &picture)
{
    m_timer.stop();
    m_frames.clear();
    m_delaysMs.clear();
    if (!picture.isNull()) {
        m_frames.push_back(picture);
        // A zero delay keeps m_delaysMs in step with m_frames; a single frame is never scheduled.
        m_delaysMs.push_back(0);
    }
    m_frame = 0;
    update();
}

void PictureBox::setAnimation(const TGifImage &gif, qreal devicePixelRatio)
{
    // Clears the frames and stops the timer first, so an animation set while another plays starts
    // over.
    setPicture({});
    for (const GifFrame &frame : gif.Frames()) {
        m_frames.push_back(toQImage(frame.image));
        m_frames.back().setDevicePixelRatio(devicePixelRatio);
        // A delay of 0 or 10 ms is shown for 100 ms; 20 ms stays 20 ms.
        m_delaysMs.push_back(frame.delayMs < kMinFrameDelayMs ? kDefaultFrameDelayMs
                                                              : frame.delayMs);
    }
    if (gif.LoopCount() == 0)
        m_loopsLeft = -1;
    else if (gif.LoopCount() == TGifImage::kNoLoopExtension)
        m_loopsLeft = 0;
    else
        m_loopsLeft = gif.LoopCount();
    scheduleFrame();
    update();
}

QImage PictureBox::currentPicture() const
{
    return m_frames.empty() ? QImage() : m_frames[m_frame];
}

void PictureBox::scheduleFrame()
{
    // One frame or none never starts the timer, so isAnimating stays false.
    if (m_frames.size() > 1)
        m_timer.start(m_delaysMs[m_frame]);
}

void PictureBox::showNextFrame()
{
    if (m_frame + 1 < m_frames.size()) {
        ++m_frame;
    } else {
        if (m_loopsLeft == 0)
            return;  // the last frame stays
        if (m_loopsLeft > 0)
            --m_loopsLeft;
        m_frame = 0;
    }
    update();
    // With 3 frames and m_loopsLeft 2, frames 0 to 2 play three times; on the third arrival at
    // frame 2 m_loopsLeft is 0, and the timer is not restarted.
    if (m_frame + 1 < m_frames.size() || m_loopsLeft != 0)
        scheduleFrame();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_frames.empty())
        return;
    QPainter painter(this);
    const QImage &picture = m_frames[m_frame];
    if (m_stretch)
        painter.drawImage(rect(), picture);
    else
        painter.drawImage(QPoint(0, 0), picture);
}

}  // namespace quenbo
