#pragma once

#include "framework/control.h"
#include "framework/property_table.h"

#include <QFont>

namespace framework
{

// A control class of a window's design: each class gives its property table (a static
// classProperties() that properties() returns), whose class name is the control's class name.
class RectControl : public Control
{
public:
    const char *className() const final { return properties().className(); }
    virtual const ControlProperties &properties() const = 0;

    // Called after the last record: settles the parent, the place and the visibility.
    void finishProperties();

protected:
    virtual void applyFont(const QFont &font) { widget()->setFont(font); }

    // The runs of records that the control classes share, each in the order they store it,
    // with the framework's usual values: Name to TabIndex; Visible, HelpTag and AutoDeactivate;
    // Enabled; TextFont to Underline; DataSource and DataField (stored empty); InitialParent.
    static ControlProperties::Rows HeaderRows();
    static ControlProperties::Rows VisibilityRows();
    static ControlProperties::Rows EnabledRows();
    static ControlProperties::Rows FontRows();
    static ControlProperties::Rows DataBindingRows();
    static ControlProperties::Rows ParentRows();

private:
    QFont m_font;
    bool m_visible = true;
};

// The font a design-time font name stands for: "System" is the application's font,
// "SmallSystem" the same a size smaller.
QFont DesignFont(const QString &name);

} // namespace framework
