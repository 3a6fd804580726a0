#pragma once

#include "framework/window.h"

namespace framework
{
class Canvas;
class EditField;
class Graphics;
class StaticText;
} // namespace framework

class AboutWindow;

namespace about_window_testing
{
// Sets the credits field as the box does when it shows (styled from markup, or as plain text).
void SetCreditsFieldText(AboutWindow &box, const QString &text, bool isMarkup);
} // namespace about_window_testing

// The About box: the application icon, name and version, the credits in a styled field, the
// rights notice and the tool badge, which opens the tool maker's web page. Declared with
// placeholder texts; Show(bool) fills it at every show, in its tall form with the credits or in
// a short form without them. Its only state of its own is whether the credits are shown.
class AboutWindow : public framework::Window
{
    Q_OBJECT
public:
    static constexpr const char *kClassName = "AboutWindow.AboutWindow";
    AboutWindow();

    // Event handlers, bound by name when the controls are created.
    void AppIconCanvas_Paint(framework::Canvas *control, framework::Graphics *g);
    void StatAppName_Open(framework::StaticText *control);
    void StatAppVersion_Open(framework::StaticText *control);
    void EditAppCredits_Open(framework::EditField *control);
    void StatAppCopyright_Open(framework::StaticText *control);
    bool TarvexIconCanvas_MouseDown(framework::Canvas *control, int x, int y);
    void TarvexIconCanvas_Paint(framework::Canvas *control, framework::Graphics *g);

    // Menu handler of "FileCloseWindow": closes the box and leaves the command unhandled.
    bool _FileCloseWindow_Action();

    // Fills the labels, shows the credits (tall form) or hides them (short form), then shows the
    // box and brings it to the front. The plain Window::Show stays available beside it.
    using framework::Window::Show;
    void Show(bool useCredits);

    void Layout() override;
    void CreateControls() override;
    void AddMenuHandlers() override;
    void _CreateControls0();

private:
    friend void about_window_testing::SetCreditsFieldText(AboutWindow &, const QString &, bool);

    void SetCreditsFieldText(const QString &text, bool isMarkup);
    void SetupWindow();
    QString VersionString() const;
    void SetControlTop(const QString &controlName, int top);

    bool UseCredits = false;
};

namespace instance
{
// The open About box, or a new one.
::AboutWindow *AboutWindow();
} // namespace instance
