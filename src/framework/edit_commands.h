#pragma once

#include <QString>

class QWidget;

namespace framework
{

// The Edit items that text fields act on, by item name: EditUndo, EditCut, EditCopy,
// EditPaste, EditClear (Delete) and EditSelectAll.
bool IsEditCommand(const QString &itemName);

// Whether `widget` is a text field the Edit items act on (a line or a multi-line editor).
bool IsTextField(const QWidget *widget);

// Whether the Edit item would do something on `field` now: undo a change, cut, copy or delete
// a selection, paste text from the clipboard, or select what is not yet selected. False for
// any other item and for a null or non-text `field`.
bool CanRunEditCommand(const QString &itemName, const QWidget *field);

// Carries the Edit item out on `field`; false, and nothing done, when it cannot act.
bool RunEditCommand(const QString &itemName, QWidget *field);

} // namespace framework
