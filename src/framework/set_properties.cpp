#include "framework/set_properties.h"

#include "framework/rect_control.h"
#include "framework/window.h"

namespace framework
{

void SetProperties(Window *window, const QByteArray &block)
{
    Window::Design design = window->design();
    for (const PropertyRecord &record : DecodePropertyBlock(block, WindowSchema())) {
        const QByteArray &name = record.name;
        const auto integer = [&] { return std::get<qint32>(record.value); };
        const auto boolean = [&] { return std::get<bool>(record.value); };
        if (name == "Placement")
            design.placement = integer();
        else if (name == "Width")
            design.width = integer();
        else if (name == "Height")
            design.height = integer();
        else if (name == "MinWidth")
            design.minWidth = integer();
        else if (name == "MinHeight")
            design.minHeight = integer();
        else if (name == "MaxWidth")
            design.maxWidth = integer();
        else if (name == "MaxHeight")
            design.maxHeight = integer();
        else if (name == "Title")
            design.title = std::get<QString>(record.value);
        else if (name == "Visible")
            design.visible = boolean();
        else if (name == "CloseButton")
            design.closeButton = boolean();
        else if (name == "Resizeable")
            design.resizeable = boolean();
        else if (name == "MaximizeButton")
            design.maximizeButton = boolean();
        else if (name == "MinimizeButton")
            design.minimizeButton = boolean();
        // Frame, Composite, HasBackColor, BackColor, FullScreen, MenuBarVisible, LiveResize,
        // BalloonHelp and MacProcID are read but change nothing here.
    }
    window->ApplyDesign(design);
}

void SetProperties(RectControl *control, const QByteArray &block)
{
    for (const PropertyRecord &record : DecodePropertyBlock(block, control->schema()))
        control->applyProperty(record);
    control->finishProperties();
}

} // namespace framework
