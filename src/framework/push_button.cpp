/*
 * Builds the push button so that a click raises Action. Its property table puts Caption, Default
 * and Cancel after the header rows and before the enabled, visibility, font and parent rows.
 */
#include "framework/push_button.h"

namespace framework
{

PushButton::PushButton()
{
    connect(this, &QPushButton::clicked, this, [this] { raiseEvent(Action); });
}

const ControlProperties &PushButton::classProperties()
{
    using Rows = ControlProperties::Rows;
    // The table is built once, on the first call.
    static const ControlProperties table(
        "PushButton",
        HeaderRows() +
            Rows{
                {prop::Caption, QString(),
                 [](PushButton &button, const QString &caption) { button.setText(caption); }},
                {prop::Default, false, &PushButton::m_default},
                {prop::Cancel, false},
            } +
            EnabledRows() + VisibilityRows() + FontRows() + ParentRows());
    return table;
}

} // namespace framework
