#pragma once

#include "framework/rect_control.h"

#include <QWidget>

class QLineEdit;
class QTextEdit;

namespace framework
{

// A text field: single-line (a QLineEdit) until its Multiline value makes it a multi-line,
// possibly styled one (a QTextEdit). The editor inside takes the focus for the field.
class EditField : public QWidget, public RectControl
{
    Q_OBJECT
public:
    EditField();
    static const ControlProperties &classProperties();
    const ControlProperties &properties() const override { return classProperties(); }
    QList<EventDeclaration> declaredEvents() const override { return {Open}; }
    QWidget *widget() override { return this; }

    // The whole text; line breaks of a multi-line field come back as carriage returns.
    QString Text() const;
    void SetText(const QString &text);
    void SetFocus();

    bool isMultiline() const { return m_textEdit != nullptr; }
    QLineEdit *lineEdit() const { return m_lineEdit; }
    QTextEdit *textEdit() const { return m_textEdit; }

protected:
    void applyFont(const QFont &font) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *editor() const;
    void makeMultiline();

    QLineEdit *m_lineEdit = nullptr;
    QTextEdit *m_textEdit = nullptr;
    bool m_border = true;
};

} // namespace framework
