/*
 * Builds the GroupBox property table once, on first use: the shared header rows, then a Caption
 * row whose setter becomes the frame's title, then the enabled, visibility, font and parent rows,
 * in that order.
 */
#include "framework/group_box.h"

namespace framework
{

const ControlProperties &GroupBox::classProperties()
{
    using Rows = ControlProperties::Rows;
    static const ControlProperties table(
        "GroupBox", HeaderRows() +
                        Rows{
                            {prop::Caption, QString(),
                             [](GroupBox &box, const QString &caption) { box.setTitle(caption); }},
                        } +
                        EnabledRows() + VisibilityRows() + FontRows() + ParentRows());
    return table;
}

} // namespace framework
