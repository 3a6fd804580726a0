#include "framework/graphics.h"

#include "framework/picture.h"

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
    const int sw = sourceWidth == kLeftOut ? picture->Width() : sourceWidth;
    const int sh = sourceHeight == kLeftOut ? picture->Height() : sourceHeight;
    const int dw = width == kLeftOut ? picture->Width() : width;
    const int dh = height == kLeftOut ? picture->Height() : height;
    m_painter->save();
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    m_painter->drawImage(QRect(x, y, dw, dh), picture->composed(), QRect(sourceX, sourceY, sw, sh));
    m_painter->restore();
}

} // namespace framework
