/*
 * Supplies the runs of property rows that control classes splice into their tables, and the step
 * that places a control once its block has been applied. Header rows write position and size into
 * designRect and the lock flags into Control members. Font rows rebuild one kept QFont and reapply
 * it after each record. finishProperties then reparents the widget, sets its geometry from
 * designRect, and shows or hides it.
 */
#include "framework/rect_control.h"

#include "framework/runtime_exception.h"

#include <QApplication>

#include <limits>

namespace framework
{

// SmallSystem drops the size by one point but never below 7, so a 9-point font becomes 8 and a
// 7.5-point one becomes 7.
QFont DesignFont(const QString &name)
{
    QFont font = QApplication::font();
    if (name == QLatin1String("SmallSystem"))
        font.setPointSizeF(qMax(7.0, font.pointSizeF() - 1.0));
    return font;
}

ControlProperties::Rows RectControl::HeaderRows()
{
    // Left and Top keep the rectangle's size, so these records work whatever their order relative
    // to Width and Height.
    return {
        {prop::Name, QString(),
         [](RectControl &c, const QString &name) { c.widget()->setObjectName(name); }},
        {prop::Index, std::numeric_limits<qint32>::min()},
        {prop::Left, 0, [](RectControl &c, qint32 left) { c.designRect.moveLeft(left); }},
        {prop::Top, 0, [](RectControl &c, qint32 top) { c.designRect.moveTop(top); }},
        {prop::Width, 0, [](RectControl &c, qint32 width) { c.designRect.setWidth(width); }},
        {prop::Height, 0, [](RectControl &c, qint32 height) { c.designRect.setHeight(height); }},
        {prop::LockLeft, false, &Control::lockLeft},
        {prop::LockTop, false, &Control::lockTop},
        {prop::LockRight, false, &Control::lockRight},
        {prop::LockBottom, false, &Control::lockBottom},
        {prop::TabPanelIndex, 0},
        {prop::TabIndex, 0},
    };
}

ControlProperties::Rows RectControl::VisibilityRows()
{
    return {
        {prop::Visible, true, &RectControl::m_visible},
        {prop::HelpTag, QString(),
         [](RectControl &c, const QString &tag) { c.widget()->setToolTip(tag); }},
        {prop::AutoDeactivate, true},
    };
}

ControlProperties::Rows RectControl::EnabledRows()
{
    return {{prop::Enabled, true, [](RectControl &c, bool on) { c.widget()->setEnabled(on); }}};
}

ControlProperties::Rows RectControl::FontRows()
{
    return {
        {prop::TextFont, QStringLiteral("System"),
         [](RectControl &c, const QString &name) {
             // A TextFont record starts again from the named font and drops any size or style set
             // before it. Stored order puts TextFont ahead of the size and style records.
             c.m_font = DesignFont(name);
             c.applyFont(c.m_font);
         }},
        {prop::TextSize, 0,
         [](RectControl &c, qint32 size) {
             // A size of 0, the initial value, keeps the named font's size.
             if (size > 0)
                 c.m_font.setPointSize(size);
             c.applyFont(c.m_font);
         }},
        {prop::Bold, false,
         [](RectControl &c, bool on) {
             c.m_font.setBold(on);
             c.applyFont(c.m_font);
         }},
        {prop::Italic, false,
         [](RectControl &c, bool on) {
             c.m_font.setItalic(on);
             c.applyFont(c.m_font);
         }},
        {prop::Underline, false,
         [](RectControl &c, bool on) {
             c.m_font.setUnderline(on);
             c.applyFont(c.m_font);
         }},
    };
}

ControlProperties::Rows RectControl::DataBindingRows()
{
    return {{prop::DataSource, QString()}, {prop::DataField, QString()}};
}

ControlProperties::Rows RectControl::ParentRows()
{
    return {{prop::InitialParent, QString(), &Control::initialParent}};
}

void RectControl::finishProperties()
{
    QWidget *self = widget();
    // Geometry is set only here, after all records, so the design rectangle may be built up in any
    // order.
    QRect place = designRect;
    if (!initialParent.isEmpty()) {
        // The control stands in its window's content until now, as does every control it can
        // name as its parent.
        QWidget *content = CheckNil(self->parentWidget(), "window of a control");
        QWidget *parent =
            CheckNil(content->findChild<QWidget *>(initialParent), "initial parent of a control");
        // The place is in the content's coordinates and is shifted by the new parent's offset. For
        // example, (50, 40) under a parent at (10, 10) becomes (40, 30).
        const QPoint offset = parent->mapTo(content, QPoint(0, 0));
        self->setParent(parent);
        place.translate(-offset);
    }
    self->setGeometry(place);
    // Visibility comes last so the widget appears only once it is placed.
    self->setVisible(m_visible);
}

} // namespace framework
