#include "info_windows/about_window.h"

#include "core/about_texts.h"
#include "core/tag_markup.h"
#include "framework/application.h"
#include "framework/canvas.h"
#include "framework/desktop_services.h"
#include "framework/edit_field.h"
#include "framework/graphics.h"
#include "framework/static_text.h"
#include "info_windows/about_pictures.h"
#include "info_windows/about_window_design.h"
#include "info_windows/text_document_styled_text.h"

using framework::CheckNil;
using framework::Graphics;

namespace
{

// The two layouts: the notice's and the badge's tops and the box's height. The short form moves
// everything below the credits field up by its height and the gap under it (140 + 8).
struct Form {
    int copyrightTop;
    int badgeTop;
    int height;
};
constexpr Form kWithCredits{280, 324, 366};
constexpr Form kWithoutCredits{132, 176, 218};

using PictureAccessor = framework::Picture *(*)();

// The mask picture is copied into the picture's own mask at every paint, so the picture is
// drawn with it applied. The mask picture is asked for only once the picture's mask is there.
void CopyMask(PictureAccessor picture, PictureAccessor maskPicture)
{
    framework::Picture *mask = CheckNil(picture(), "picture")->Mask(true);
    Graphics *surface = CheckNil(CheckNil(mask, "mask")->GetGraphics(), "mask graphics");
    surface->DrawPicture(maskPicture(), 0, 0, Graphics::kLeftOut, Graphics::kLeftOut, 0, 0,
                         Graphics::kLeftOut, Graphics::kLeftOut);
}

} // namespace

AboutWindow::AboutWindow() : framework::Window(kClassName) {}

void AboutWindow::Layout()
{
    framework::SetProperties(this, about_window_design::WindowBlock());
}

void AboutWindow::CreateControls()
{
    _CreateControls0();
}

void AboutWindow::_CreateControls0()
{
    using framework::Handler;
    CreateDeclaredControls(
        about_window_design::Controls(),
        {
            {"AppIconCanvas", "Paint", Handler<&AboutWindow::AppIconCanvas_Paint>},
            {"StatAppName", "Open", Handler<&AboutWindow::StatAppName_Open>},
            {"StatAppVersion", "Open", Handler<&AboutWindow::StatAppVersion_Open>},
            {"EditAppCredits", "Open", Handler<&AboutWindow::EditAppCredits_Open>},
            {"StatAppCopyright", "Open", Handler<&AboutWindow::StatAppCopyright_Open>},
            {"TarvexIconCanvas", "MouseDown", Handler<&AboutWindow::TarvexIconCanvas_MouseDown>},
            {"TarvexIconCanvas", "Paint", Handler<&AboutWindow::TarvexIconCanvas_Paint>},
        });
}

void AboutWindow::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileCloseWindow"), [this] { return _FileCloseWindow_Action(); });
}

bool AboutWindow::_FileCloseWindow_Action()
{
    close();
    return false;
}

// The labels and the field keep their design-time fonts.
void AboutWindow::StatAppName_Open(framework::StaticText *) {}
void AboutWindow::StatAppVersion_Open(framework::StaticText *) {}
void AboutWindow::EditAppCredits_Open(framework::EditField *) {}
void AboutWindow::StatAppCopyright_Open(framework::StaticText *) {}

void AboutWindow::AppIconCanvas_Paint(framework::Canvas *, Graphics *g)
{
    CopyMask(&AboutIcon, &AboutMask);
    CheckNil(g, "graphics");
    // The whole icon, whatever its size, fills the 64 by 64 canvas.
    framework::Picture *icon = CheckNil(AboutIcon(), "AboutIcon");
    g->DrawPicture(AboutIcon(), 0, 0, 64, 64, 0, 0, icon->Width(), icon->Height());
}

void AboutWindow::TarvexIconCanvas_Paint(framework::Canvas *, Graphics *g)
{
    CopyMask(&MwTarvexHzMd, &MwTarvexHzMdMask);
    CheckNil(g, "graphics");
    // The badge is drawn unscaled: only its top-left 216 by 30 pixels show.
    g->DrawPicture(MwTarvexHzMd(), 0, 0, 216, 30, 0, 0, 216, 30);
}

bool AboutWindow::TarvexIconCanvas_MouseDown(framework::Canvas *, int, int)
{
    framework::Desktop().ShowURL(QStringLiteral("http://www.qt.io"));
    return false;
}

void AboutWindow::Show(bool useCredits)
{
    UseCredits = useCredits;
    SetupWindow();
    framework::Window::Show();
}

void AboutWindow::SetupWindow()
{
    ControlAs<framework::StaticText>(QStringLiteral("StatAppName"))
        ->SetText(QStringLiteral("Lumivu Enabler"));
    ControlAs<framework::StaticText>(QStringLiteral("StatAppVersion"))
        ->SetText(QStringLiteral("Version ") + VersionString());
    ControlAs<framework::StaticText>(QStringLiteral("StatAppCopyright"))
        ->SetText(lumivu::AboutRightsNotice());
    if (UseCredits) {
        SetCreditsFieldText(lumivu::AboutCreditsText(), true);
        SetControlTop(QStringLiteral("StatAppCopyright"), kWithCredits.copyrightTop);
        ControlByName(QStringLiteral("EditAppCredits"))->setVisible(true);
        // The field follows the edges, so the design height gives it back its design size.
        SetHeight(kWithCredits.height);
        SetControlTop(QStringLiteral("TarvexIconCanvas"), kWithCredits.badgeTop);
    } else {
        ControlByName(QStringLiteral("EditAppCredits"))->setVisible(false);
        SetControlTop(QStringLiteral("StatAppCopyright"), kWithoutCredits.copyrightTop);
        SetHeight(kWithoutCredits.height);
        SetControlTop(QStringLiteral("TarvexIconCanvas"), kWithoutCredits.badgeTop);
    }
}

void AboutWindow::SetCreditsFieldText(const QString &text, bool isMarkup)
{
    const auto field = [this] {
        return ControlAs<framework::EditField>(QStringLiteral("EditAppCredits"));
    };
    field()->SetText(text);
    if (!isMarkup)
        return;
    lumivu::TextEditStyledText styled(*CheckNil(field()->textEdit(), "credits editor"));
    lumivu::ApplyTagMarkup(styled, lumivu::TagMarkupForm::AboutCredits);
}

QString AboutWindow::VersionString() const
{
    const auto number = [](int value) { return QString::number(value); };
    const framework::Application *app = framework::AppObject();
    QString version = number(app->MajorVersion()) + QLatin1Char('.') + number(app->MinorVersion()) +
                      QLatin1Char('.') + number(app->BugVersion());
    switch (app->StageCode()) {
    case 0: // development
        version += QStringLiteral(" Dev. (");
        break;
    case 1: // alpha
        version += QStringLiteral("a (");
        break;
    case 2: // beta
        version += QStringLiteral("b (");
        break;
    case 3: // final
        version += QStringLiteral(" (");
        break;
    default: // an unknown stage shows the three numbers alone
        return version;
    }
    return version + number(app->NonReleaseVersion()) + QLatin1Char(')');
}

void AboutWindow::SetControlTop(const QString &controlName, int top)
{
    QWidget *control = ControlByName(controlName);
    control->move(control->x(), top);
}

namespace instance
{

::AboutWindow *AboutWindow()
{
    return framework::ImplicitInstance<::AboutWindow>();
}

} // namespace instance

namespace about_window_testing
{
void SetCreditsFieldText(AboutWindow &box, const QString &text, bool isMarkup)
{
    box.SetCreditsFieldText(text, isMarkup);
}
} // namespace about_window_testing
