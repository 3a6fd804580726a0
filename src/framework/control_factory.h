#pragma once

namespace framework
{

class RectControl;

// Window.__New for a control: a new control of the named framework class ("GroupBox",
// "StaticText", "EditField", "PushButton", "Listbox", "Canvas"); nullptr for another name.
RectControl *NewControl(const char *className);

} // namespace framework
