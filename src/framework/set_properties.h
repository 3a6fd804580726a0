#pragma once

#include <QByteArray>

namespace framework
{

class Window;
class RectControl;

// _SetProperties: decodes a design-time property block by the receiver's class and applies
// every record to it, in order. Malformed bytes raise PropertyBlockError.
void SetProperties(Window *window, const QByteArray &block);
void SetProperties(RectControl *control, const QByteArray &block);

} // namespace framework
