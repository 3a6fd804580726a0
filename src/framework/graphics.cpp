/*
 * Draws into QImage-backed pictures through a Graphics wrapper around a QPainter that the Picture
 * owns. GetGraphics releases any earlier painter and Graphics before making new ones, so each call
 * replaces the Graphics that the previous call returned. A Picture may carry a mask picture whose
 * grey levels become the alpha of the composed image that DrawPicture paints.
 */
#include "framework/graphics.h"

#include <QPainter>

namespace framework
{

void Graphics::FillRect(int x, int y, int width, int height)
{
    m_painter->fillRect(QRect(x, y, width, height), QColor::fromRgb(m_foreColor));
}

void Graphics::DrawPicture(Picture *picture, int x, int y, int width, int height, int sourceX,
                           int sourceY, int sourceWidth, int sourceHeight)
{
    if (picture == nullptr)
        return;
    // Sizes left out as kLeftOut fall back to the picture's full width or height, so omitting
    // every size draws the whole picture unscaled.
    const int sw = sourceWidth == kLeftOut ? picture->Width() : sourceWidth;
    const int sh = sourceHeight == kLeftOut ? picture->Height() : sourceHeight;
    const int dw = width == kLeftOut ? picture->Width() : width;
    const int dh = height == kLeftOut ? picture->Height() : height;
    m_painter->save();
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    m_painter->drawImage(QRect(x, y, dw, dh), picture->composed(), QRect(sourceX, sourceY, sw, sh));
    m_painter->restore();
}

Picture::Picture(QImage image) : m_image(std::move(image)) {}

Picture::~Picture()
{
    // The Graphics is released before the painter it was given, and both are released before the
    // body ends and m_image is destroyed.
    m_graphics.reset();
    m_painter.reset();
}

Picture *Picture::Mask(bool create)
{
    if (!m_mask && create) {
        // A new mask is all white, which composes as fully opaque, so adding a mask changes
        // nothing until something is drawn into it.
        QImage white(m_image.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        m_mask = std::make_unique<Picture>(white);
    }
    return m_mask.get();
}

Graphics *Picture::GetGraphics()
{
    m_graphics.reset();
    m_painter.reset();
    // The three 32-bit formats are painted in place; an image in any other format is first
    // converted to ARGB32.
    if (m_image.format() != QImage::Format_RGB32 && m_image.format() != QImage::Format_ARGB32 &&
        m_image.format() != QImage::Format_ARGB32_Premultiplied)
        m_image = m_image.convertToFormat(QImage::Format_ARGB32);
    m_painter = std::make_unique<QPainter>(&m_image);
    // Each drawing replaces what is there: copying a mask in must not blend with the old one.
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_graphics = std::make_unique<Graphics>(m_painter.get(), m_image.size());
    return m_graphics.get();
}

QImage Picture::composed() const
{
    if (!m_mask)
        return m_image;
    if (m_mask->m_painter && m_mask->m_painter->isActive())
        m_mask->m_painter->end(); // finish any drawing into the mask before it is read
    QImage result = m_image.convertToFormat(QImage::Format_ARGB32);
    const QImage alpha = m_mask->m_image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < result.height() && y < alpha.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        const uchar *mask = alpha.constScanLine(y);
        // Each pixel's alpha is scaled by the mask's grey: black (0) clears it, white (255) keeps
        // it, and grey 128 turns an alpha of 255 into 128. Pixels beyond the mask's size keep
        // their alpha.
        for (int x = 0; x < result.width() && x < alpha.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]),
                            qAlpha(line[x]) * mask[x] / 255);
    }
    return result;
}

} // namespace framework
