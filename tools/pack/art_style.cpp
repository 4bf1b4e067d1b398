/*
 * Shared drawing helpers for the pack tools. newCanvas and prepare set up a picture and its
 * painter. verticalGradient, paintFace and drawCentredText draw on the pixel grid. flattenOnMatte
 * and toRgba turn the finished QImage into what GIF output and the encoders take.
 */
#include "pack/art_style.h"

#include <QFontMetrics>
#include <QPainterPath>

#include <cmath>
#include <cstring>

namespace quenbo::pack {

QFont captionFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QImage newCanvas(int width, int height, int scale, const QColor &fill)
{
    // The buffer is scale times the logical size, so 16×16 at scale 2 is 32×32 device pixels. The
    // device pixel ratio lets painters keep drawing in logical pixels.
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(fill);
    return image;
}

void prepare(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QLinearGradient verticalGradient(const QRectF &rect, const QColor &top, const QColor &bottom)
{
    // Running from top-left to bottom-left makes the colour change only vertically, with the stops
    // at the rectangle's own edges.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

void paintFace(QPainter &painter, const QRect &rect, qreal radius, const FaceStyle &style)
{
    // A one-pixel pen is centred on the half-pixel line, so the outline lands on whole pixels.
    const QRectF outline = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // save and restore keep this pen and brush from leaking into the caller's painter.
    painter.save();
    painter.setPen(QPen(style.border, 1));
    painter.setBrush(verticalGradient(outline, style.top, style.bottom));
    painter.drawRoundedRect(outline, radius, radius);
    painter.restore();
}

void drawCentredText(QPainter &painter, const QPointF &centre, const QString &text,
                     const QColor &colour)
{
    const QFontMetrics metrics(painter.font());
    // The ink rectangle is relative to the text origin on the baseline. Its top is negative for
    // glyphs above the baseline.
    const QRect ink = metrics.tightBoundingRect(text);
    // With centre x 50, ink width 20 and left 1, x = round(50 − 10 − 1) = 39, so the ink spans 40
    // to 60.
    const qreal x = std::round(centre.x() - ink.width() / 2.0 - ink.left());
    // With centre y 20, ink height 12 and top −11, the baseline is round(20 − 6 + 11) = 25, so the
    // ink spans 14 to 26.
    const qreal baseline = std::round(centre.y() - ink.height() / 2.0 - ink.top());
    painter.save();
    painter.setPen(colour);
    painter.drawText(QPointF(x, baseline), text);
    painter.restore();
}

int inkWidth(const QPainter &painter, const QString &text)
{
    return QFontMetrics(painter.font()).tightBoundingRect(text).width();
}

QImage flattenOnMatte(const QImage &image, const QColor &matte)
{
    // Straight, not premultiplied, ARGB gives colour channels that can be blended by alpha
    // directly.
    QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage result(source.size(), QImage::Format_ARGB32);
    result.setDevicePixelRatio(image.devicePixelRatio());
    for (int y = 0; y < source.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int alpha = qAlpha(in[x]);
            if (alpha < 128) {
                out[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            const auto blend = [alpha](int over, int under) {
                // Integer blend rounded to nearest. With alpha 200, over 255 and under 239: (51000
                // + 13145 + 127) / 255 = 252.
                return (over * alpha + under * (255 - alpha) + 127) / 255;
            };
            out[x] = qRgb(blend(qRed(in[x]), matte.red()), blend(qGreen(in[x]), matte.green()),
                          blend(qBlue(in[x]), matte.blue()));
        }
    }
    return result;
}

RgbaImage toRgba(const QImage &image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    RgbaImage result;
    result.allocate(rgba.width(), rgba.height());
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(result.row(y), rgba.constScanLine(y), std::size_t(rgba.width()) * 4);
    return result;
}

}  // namespace quenbo::pack
