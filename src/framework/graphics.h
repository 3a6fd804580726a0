#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>

#include <memory>

// Drawing: a surface, and the pictures it draws and that offer surfaces of their own. The two
// classes refer to each other, so they are one unit.

namespace framework
{

class Picture;

// A drawing surface: a painter with an origin at the top-left corner of the area it draws in.
class Graphics
{
public:
    Graphics(QPainter *painter, QSize size) : m_painter(painter), m_size(size) {}

    int Width() const { return m_size.width(); }
    int Height() const { return m_size.height(); }
    void SetForeColor(quint32 rgb) { m_foreColor = rgb & 0xFFFFFF; }

    void FillRect(int x, int y, int width, int height);

    // Draws the source rectangle of `picture` scaled into the destination rectangle at (x, y);
    // kLeftOut for a width or height stands for the picture's own full width or height. A nil
    // picture draws nothing.
    static constexpr int kLeftOut = -10000;
    void DrawPicture(Picture *picture, int x, int y, int width, int height, int sourceX,
                     int sourceY, int sourceWidth, int sourceHeight);

    QPainter *painter() const { return m_painter; }

private:
    QPainter *m_painter;
    QSize m_size;
    quint32 m_foreColor = 0;
};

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
