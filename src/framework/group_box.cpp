#include "framework/group_box.h"

namespace framework
{

void GroupBox::applyClassProperty(const PropertyRecord &record)
{
    if (record.name == "Caption")
        setTitle(std::get<QString>(record.value));
}

} // namespace framework
