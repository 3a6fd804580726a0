#pragma once

#include <QByteArray>

namespace framework
{

class RectControl;

// _SetProperties: decodes a control's design-time property block by the control's class and
// applies every record to it, in order. Malformed bytes raise PropertyBlockError. (A window's
// block is applied by the overload beside the window.)
void SetProperties(RectControl *control, const QByteArray &block);

} // namespace framework
