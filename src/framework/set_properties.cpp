#include "framework/set_properties.h"

#include "framework/rect_control.h"

namespace framework
{

void SetProperties(RectControl *control, const QByteArray &block)
{
    for (const PropertyRecord &record : DecodePropertyBlock(block, control->schema()))
        control->applyProperty(record);
    control->finishProperties();
}

} // namespace framework
