#include "framework/rect_control.h"

#include "framework/runtime_exception.h"

#include <QApplication>

namespace framework
{

QFont DesignFont(const QString &name)
{
    QFont font = QApplication::font();
    if (name == QLatin1String("SmallSystem"))
        font.setPointSizeF(qMax(7.0, font.pointSizeF() - 1.0));
    return font;
}

void RectControl::applyProperty(const PropertyRecord &record)
{
    const QByteArray &name = record.name;
    const auto integer = [&] { return std::get<qint32>(record.value); };
    const auto boolean = [&] { return std::get<bool>(record.value); };
    if (name == "Name") {
        widget()->setObjectName(std::get<QString>(record.value));
    } else if (name == "Left") {
        designRect.moveLeft(integer());
    } else if (name == "Top") {
        designRect.moveTop(integer());
    } else if (name == "Width") {
        designRect.setWidth(integer());
    } else if (name == "Height") {
        designRect.setHeight(integer());
    } else if (name == "LockLeft") {
        lockLeft = boolean();
    } else if (name == "LockTop") {
        lockTop = boolean();
    } else if (name == "LockRight") {
        lockRight = boolean();
    } else if (name == "LockBottom") {
        lockBottom = boolean();
    } else if (name == "Enabled") {
        widget()->setEnabled(boolean());
    } else if (name == "Visible") {
        m_visible = boolean();
    } else if (name == "HelpTag") {
        widget()->setToolTip(std::get<QString>(record.value));
    } else if (name == "TextFont") {
        m_font = DesignFont(std::get<QString>(record.value));
        applyFont(m_font);
    } else if (name == "TextSize") {
        if (integer() > 0)
            m_font.setPointSize(integer());
        applyFont(m_font);
    } else if (name == "Bold") {
        m_font.setBold(boolean());
        applyFont(m_font);
    } else if (name == "Italic") {
        m_font.setItalic(boolean());
        applyFont(m_font);
    } else if (name == "Underline") {
        m_font.setUnderline(boolean());
        applyFont(m_font);
    } else if (name == "InitialParent") {
        initialParent = std::get<QString>(record.value);
    } else {
        applyClassProperty(record);
    }
}

void RectControl::finishProperties()
{
    QWidget *self = widget();
    QRect place = designRect;
    if (!initialParent.isEmpty()) {
        // The control stands in its window's content until now, as does every control it can
        // name as its parent.
        QWidget *content = checkNil(self->parentWidget(), "window of a control");
        QWidget *parent =
            checkNil(content->findChild<QWidget *>(initialParent), "initial parent of a control");
        const QPoint offset = parent->mapTo(content, QPoint(0, 0));
        self->setParent(parent);
        place.translate(-offset);
    }
    self->setGeometry(place);
    self->setVisible(m_visible);
}

} // namespace framework
