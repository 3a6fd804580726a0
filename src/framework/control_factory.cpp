/*
 * Creates a control from a class name by testing the name against each known framework class in
 * turn and returning a new instance of the first match; the caller owns the result.
 */
#include "framework/control_factory.h"

#include "framework/canvas.h"
#include "framework/edit_field.h"
#include "framework/group_box.h"
#include "framework/listbox.h"
#include "framework/push_button.h"
#include "framework/static_text.h"

namespace framework
{

RectControl *NewControl(const char *className)
{
    // The comparison is exact and case-sensitive, so "groupbox" or an empty name falls through to
    // nullptr.
    const QByteArray name(className);
    if (name == "GroupBox")
        return new GroupBox;
    if (name == "StaticText")
        return new StaticText;
    if (name == "EditField")
        return new EditField;
    if (name == "PushButton")
        return new PushButton;
    if (name == "Listbox")
        return new Listbox;
    if (name == "Canvas")
        return new Canvas;
    return nullptr;
}

} // namespace framework
