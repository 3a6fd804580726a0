#pragma once

#include "framework/graphics.h"

#include <QImage>
#include <QPainter>

#include <memory>

namespace framework
{

// An image with an optional mask. The mask is a picture of its own whose grey level is the
// opacity of the image's pixel at the same place: white shows the pixel, black hides it, greys
// blend. A picture without a mask is drawn opaque.
class Picture
{
public:
    explicit Picture(QImage image);
    ~Picture();

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    const QImage &image() const { return m_image; }

    // The picture's mask; with `create`, a new one (all white: everything shows) when it has none.
    Picture *Mask(bool create);
    // A drawing surface into this picture (valid until the next call or the picture's end).
    Graphics *GetGraphics();

    // The image with the mask applied as its alpha channel.
    QImage composed() const;

private:
    QImage m_image;
    std::unique_ptr<Picture> m_mask;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<Graphics> m_graphics;
};

} // namespace framework
