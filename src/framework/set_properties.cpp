/*
 * Applies a control's property block, then settles its parent, place and visibility.
 */
#include "framework/set_properties.h"

#include "framework/rect_control.h"

namespace framework
{

void SetProperties(RectControl *control, const QByteArray &block)
{
    control->properties().apply(*control, block);
    control->finishProperties();
}

} // namespace framework
