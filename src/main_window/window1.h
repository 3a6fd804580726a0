#pragma once

#include "framework/window.h"

namespace framework
{
class DragItem;
class Graphics;
class Listbox;
class MenuItem;
class PushButton;
} // namespace framework

// The main window: Step 1 (photo count, three URL patterns, Go) and Step 2 (the page list and
// Go). All its state lives in its controls, fetched by name at every use.
class Window1 : public framework::Window
{
    Q_OBJECT
public:
    static constexpr const char *kClassName = "Window1.Window1";
    Window1();

    // Step 1: writes the photo feed from the count and the three URL patterns.
    void PushButton1_Action(framework::PushButton *button);
    // Step 2: backs up and enables every listed page, top to bottom.
    void PushButton2_Action(framework::PushButton *button);
    // The expansion of one URL pattern for one photo number.
    QString ReplacePlaceHolders(const QString &pattern, qint32 number) const;

protected:
    void Layout() override;
    void CreateControls() override;
    void AddMenuHandlers() override;

private:
    void _CreateControls0();
};

namespace instance
{
// The open main window, or a new one.
::Window1 *Window1();
} // namespace instance
