/*
 * Tests how the About box draws its two pictures from application resources. The icon and its mask
 * are scaled onto the 64 by 64 canvas, while the larger badge and its mask are drawn from their
 * top-left corner without scaling. TestResources is installed as the application's resource fork
 * and records each picture id requested. init installs it with pictures 168 to 171 after releasing
 * any cached pictures, and cleanup deletes windows, releases pictures and uninstalls it. The tests
 * render canvases into images and compare pixels.
 */
#include "framework/canvas.h"
#include "framework/graphics.h"
#include "framework/resource_fork.h"
#include "info_windows/about_pictures.h"
#include "info_windows/about_window.h"
#include "support/app_test_main.h"

#include <QPainter>

using namespace framework;

namespace
{

// Resources made up by the test, which count what is asked of them.
class TestResources : public ResourceFork
{
public:
    QHash<int, QImage> images;
    QList<int> asked;

    // Records every request before looking the id up, so a missing picture asked for twice appears
    // twice in asked; an id with no image yields null.
    std::unique_ptr<Picture> GetPicture(int id) override
    {
        asked.append(id);
        if (!images.contains(id))
            return nullptr;
        return std::make_unique<Picture>(images.value(id));
    }
};

// Colours of the three quadrants the tests expect to see; the fourth quadrant is yellow and is
// hidden when the mask is used.
const QColor kTopLeft = Qt::red, kTopRight = Qt::green, kBottomLeft = Qt::blue;

// An icon of four coloured quadrants; its mask hides the bottom-right one.
QImage QuadrantIcon(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // With an odd size the right and bottom quadrants take the extra pixel, e.g. a width of 5
    // gives 2 and 3.
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, kTopLeft);
    painter.fillRect(w, 0, size.width() - w, h, kTopRight);
    painter.fillRect(0, h, w, size.height() - h, kBottomLeft);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return image;
}

QImage QuadrantMask(QSize size)
{
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(Qt::white);
    // Black marks hidden pixels; the rectangle reaches past the image and is clipped to the
    // bottom-right quadrant.
    QPainter(&mask).fillRect(size.width() / 2, size.height() / 2, size.width(), size.height(),
                             Qt::black);
    return mask;
}

// A badge larger than its canvas: a different colour at every place of its top-left 216 by
// 30 pixels, black beyond them.
QImage BigBadge()
{
    QImage image(300, 60, QImage::Format_RGB32);
    image.fill(Qt::black);
    // The colour x, y*8, 200 differs at every place within 216 by 30 (x up to 215, y*8 up to 232),
    // so any shifted or scaled drawing changes some compared pixel.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 216; ++x)
            image.setPixel(x, y, qRgb(x, y * 8, 200));
    return image;
}

// Hides the badge's columns 100 to 109.
QImage BadgeMask()
{
    QImage mask(300, 60, QImage::Format_Grayscale8);
    mask.fill(Qt::white);
    QPainter(&mask).fillRect(100, 0, 10, 60, Qt::black);
    return mask;
}

// Renders the widget onto a transparent image of its own size, which runs its paint code.
QImage Render(QWidget *canvas)
{
    QImage image(canvas->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    canvas->render(&image);
    return image;
}

// Releases the cached icon, badge and their masks, so the next paint asks the resources again.
void ReleasePictures()
{
    ReleaseAboutMask();
    ReleaseAboutIcon();
    ReleaseMwTarvexHzMdMask();
    ReleaseMwTarvexHzMd();
}

} // namespace

class TestAboutPictures : public QObject
{
    Q_OBJECT
private:
    TestResources *m_resources = nullptr;

    AboutWindow *newBox()
    {
        // Deletes any open box first, so each call shows a freshly built box while the pictures
        // cached earlier stay cached.
        qDeleteAll(Window::openWindows());
        AboutWindow *box = instance::AboutWindow();
        box->Show(true);
        return box;
    }

private slots:
    void init()
    {
        qDeleteAll(Window::openWindows());
        ReleasePictures();
        m_resources = new TestResources;
        m_resources->images = {{168, QuadrantMask({128, 128})},
                               {169, QuadrantIcon({128, 128})},
                               {170, BadgeMask()},
                               {171, BigBadge()}};
        resource_fork_testing::SetAppResourceFork(m_resources);
    }

    void cleanup()
    {
        // No About box may paint with what the test made up once the test is over.
        qDeleteAll(Window::openWindows());
        ReleasePictures();
        resource_fork_testing::SetAppResourceFork(nullptr);
        delete m_resources;
        m_resources = nullptr;
    }

    // Two boxes, each painted twice, request each picture only once, picture before mask: icon 169
    // then mask 168, badge 171 then mask 170.
    void eachPictureIsLoadedOnceAcrossPaintsAndBoxes()
    {
        for (int box = 0; box < 2; ++box) {
            AboutWindow *about = newBox();
            for (int paint = 0; paint < 2; ++paint) {
                Render(about->ControlByName("AppIconCanvas"));
                Render(about->ControlByName("TarvexIconCanvas"));
            }
        }
        QCOMPARE(m_resources->asked, (QList<int>{169, 168, 171, 170}));
    }

    void missingPictureRaisesBeforeDrawing_data()
    {
        QTest::addColumn<int>("missing");
        QTest::addColumn<QString>("canvas");
        QTest::addColumn<int>("maskPicture");
        QTest::newRow("icon") << 169 << "AppIconCanvas" << 168;
        QTest::newRow("badge") << 171 << "TarvexIconCanvas" << 170;
    }
    void missingPictureRaisesBeforeDrawing()
    {
        QFETCH(int, missing);
        QFETCH(QString, canvas);
        QFETCH(int, maskPicture);
        m_resources->images.remove(missing);
        AboutWindow *box = instance::AboutWindow();
        box->hide(); // only the calls below paint
        auto *control = box->ControlAs<Canvas>(canvas);

        // Paints onto a magenta surface that must come back unchanged, so the exception comes
        // before anything is drawn.
        QImage surface(control->size(), QImage::Format_RGB32);
        surface.fill(Qt::magenta);
        const QImage untouched = surface;
        {
            QPainter painter(&surface);
            Graphics g(&painter, surface.size());
            // Each direct call to the paint handler throws NilObjectException for the missing
            // picture, and the second call asks for that picture again.
            for (int paint = 0; paint < 2; ++paint) {
                if (canvas == QLatin1String("AppIconCanvas"))
                    QVERIFY_THROWS_EXCEPTION(NilObjectException,
                                             box->AppIconCanvas_Paint(control, &g));
                else
                    QVERIFY_THROWS_EXCEPTION(NilObjectException,
                                             box->TarvexIconCanvas_Paint(control, &g));
            }
        }
        QCOMPARE(surface, untouched);
        // Asked for again at every paint; its mask picture is never asked for.
        QCOMPARE(m_resources->asked.count(missing), 2);
        QVERIFY(!m_resources->asked.contains(maskPicture));
    }

    void iconIsScaledToTheCanvas_data()
    {
        QTest::addColumn<QSize>("iconSize");
        QTest::newRow("128 by 128, shrunk") << QSize(128, 128);
        QTest::newRow("64 by 64, unscaled") << QSize(64, 64);
        QTest::newRow("32 by 32, enlarged") << QSize(32, 32);
        QTest::newRow("100 by 50, stretched") << QSize(100, 50);
    }
    // Whatever the icon size, including the non-square 100 by 50, it fills the 64 by 64 canvas.
    // Each quadrant's centre shows its colour, the masked quadrant shows the canvas background,
    // and pixels near the corners prove the icon reaches the edges.
    void iconIsScaledToTheCanvas()
    {
        QFETCH(QSize, iconSize);
        m_resources->images[169] = QuadrantIcon(iconSize);
        m_resources->images[168] = QuadrantMask(iconSize);
        QWidget *canvas = newBox()->ControlByName("AppIconCanvas");
        const QColor background = canvas->palette().color(QPalette::Window);
        for (int paint = 0; paint < 2; ++paint) {
            const QImage shown = Render(canvas);
            QCOMPARE(shown.size(), QSize(64, 64));
            QCOMPARE(shown.pixelColor(16, 16), kTopLeft);
            QCOMPARE(shown.pixelColor(48, 16), kTopRight);
            QCOMPARE(shown.pixelColor(16, 48), kBottomLeft);
            QCOMPARE(shown.pixelColor(48, 48), background); // hidden by the mask
            QCOMPARE(shown.pixelColor(2, 2), kTopLeft);     // reaches the corners
            QCOMPARE(shown.pixelColor(61, 2), kTopRight);
        }
    }

    // Without picture 168 the icon is drawn unmasked, so its yellow quadrant shows.
    void iconWithoutItsMaskPictureShowsWhole()
    {
        m_resources->images.remove(168);
        const QImage shown = Render(newBox()->ControlByName("AppIconCanvas"));
        QCOMPARE(shown.pixelColor(48, 48), QColor(Qt::yellow));
    }

    void badgeShowsItsTopLeftUnscaled()
    {
        QWidget *canvas = newBox()->ControlByName("TarvexIconCanvas");
        const QColor background = canvas->palette().color(QPalette::Window);
        // The canvas is 216 by 30 and the badge is 300 by 60, so only the badge's top-left part is
        // expected, pixel for pixel, with columns 100 to 109 showing the background through the
        // mask.
        QImage expected(216, 30, QImage::Format_ARGB32);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 216; ++x)
                expected.setPixelColor(x, y,
                                       x >= 100 && x < 110 ? background : QColor(x, y * 8, 200));
        for (int paint = 0; paint < 2; ++paint)
            QCOMPARE(Render(canvas), expected);
    }
};

LUMIVU_APP_TEST_MAIN(TestAboutPictures)
#include "tst_about_pictures.moc"
