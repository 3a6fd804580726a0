#pragma once

#include "framework/control.h"
#include "framework/property_block.h"

#include <QFont>

namespace framework
{

// Design-time values every control class shares (name, place, locks, font, visibility,
// parent), applied record by record; the class-specific ones go to applyClassProperty.
class RectControl : public Control
{
public:
    virtual const PropertySchema &schema() const = 0;

    // Applies one record; records a class does not act on are accepted and ignored.
    void applyProperty(const PropertyRecord &record);
    // Called after the last record: settles the parent, the place and the visibility.
    void finishProperties();

    // The control's font, from its TextFont, TextSize, Bold, Italic and Underline.

protected:
    virtual void applyClassProperty(const PropertyRecord &record) = 0;
    virtual void applyFont(const QFont &font) { widget()->setFont(font); }

private:
    QFont m_font;
    bool m_visible = true;
};

// The font a design-time font name stands for: "System" is the application's font,
// "SmallSystem" the same a size smaller.
QFont DesignFont(const QString &name);

} // namespace framework
