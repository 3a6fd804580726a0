#pragma once

#include <QSize>

class QPainter;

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

} // namespace framework
