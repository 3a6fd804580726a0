/*
 * Maps Edit menu item names to commands, decides whether each command would change anything in a
 * single-line or multi-line Qt editor right now, and carries it out. Names resolve through one
 * table. CanAct has one overload per editor class and Act mirrors it, so RunEditCommand checks
 * through CanRunEditCommand first and then dispatches on the field's actual class. A null widget,
 * or any other kind of widget, fails both casts and gets false.
 */
#include "framework/edit_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTextEdit>

namespace framework
{

namespace
{

enum class Command { None, Undo, Cut, Copy, Paste, Clear, SelectAll };

// A linear search of the six-entry table using exact, case-sensitive comparison; any unlisted name
// gives None.
Command CommandNamed(const QString &itemName)
{
    static const struct {
        const char *name;
        Command command;
    } kCommands[] = {{"EditUndo", Command::Undo},   {"EditCut", Command::Cut},
                     {"EditCopy", Command::Copy},   {"EditPaste", Command::Paste},
                     {"EditClear", Command::Clear}, {"EditSelectAll", Command::SelectAll}};
    for (const auto &entry : kCommands) {
        if (itemName == QLatin1StringView(entry.name))
            return entry.command;
    }
    return Command::None;
}

bool ClipboardHasText()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // An empty clipboard text counts as nothing to paste, and so does a clipboard that holds no
    // text.
    return clipboard != nullptr && !clipboard->text().isEmpty();
}

// A password field never hands its text out, so it offers neither Cut nor Copy.
bool CanAct(Command command, const QLineEdit *line)
{
    const bool writable = !line->isReadOnly();
    const bool selection = line->hasSelectedText();
    const bool readable = line->echoMode() == QLineEdit::Normal;
    switch (command) {
    case Command::Undo:
        return writable && line->isUndoAvailable();
    case Command::Cut:
        return writable && readable && selection;
    case Command::Copy:
        return readable && selection;
    case Command::Paste:
        return writable && ClipboardHasText();
    case Command::Clear:
        return writable && selection;
    case Command::SelectAll:
        // Select All is offered while part of the text is unselected, even in a read-only or
        // password field. With "abc" and "ab" selected, 2 < 3 gives true; an empty field gives 0 <
        // 0, which is false.
        return line->selectedText().size() < line->text().size();
    case Command::None:
        break;
    }
    return false;
}

bool CanAct(Command command, const QTextEdit *edit)
{
    const bool writable = !edit->isReadOnly();
    const QTextCursor cursor = edit->textCursor();
    const bool selection = cursor.hasSelection();
    switch (command) {
    case Command::Undo:
        return writable && edit->document()->isUndoAvailable();
    case Command::Cut:
        return writable && selection;
    case Command::Copy:
        return selection;
    case Command::Paste:
        // Unlike a line field, this uses the editor's own canPaste instead of the writable and
        // clipboard-text test.
        return edit->canPaste();
    case Command::Clear:
        return writable && selection;
    case Command::SelectAll: {
        // The document always ends in one paragraph separator that no selection covers.
        const int end = edit->document()->characterCount() - 1;
        return end > 0 && (cursor.selectionStart() > 0 || cursor.selectionEnd() < end);
    }
    case Command::None:
        break;
    }
    return false;
}

void Act(Command command, QLineEdit *line)
{
    switch (command) {
    case Command::Undo:
        line->undo();
        break;
    case Command::Cut:
        line->cut();
        break;
    case Command::Copy:
        line->copy();
        break;
    case Command::Paste:
        line->paste();
        break;
    case Command::Clear:
        line->del(); // with a selection, removes exactly the selection
        break;
    case Command::SelectAll:
        line->selectAll();
        break;
    case Command::None:
        break;
    }
}

void Act(Command command, QTextEdit *edit)
{
    switch (command) {
    case Command::Undo:
        edit->undo();
        break;
    case Command::Cut:
        edit->cut();
        break;
    case Command::Copy:
        edit->copy();
        break;
    case Command::Paste:
        edit->paste();
        break;
    case Command::Clear: {
        // The command works on a copy of the cursor and writes it back, so the visible cursor
        // shows the collapsed selection after the removal.
        QTextCursor cursor = edit->textCursor();
        cursor.removeSelectedText();
        edit->setTextCursor(cursor);
        break;
    }
    case Command::SelectAll:
        edit->selectAll();
        break;
    case Command::None:
        break;
    }
}

} // namespace

bool IsEditCommand(const QString &itemName)
{
    return CommandNamed(itemName) != Command::None;
}

bool IsTextField(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) != nullptr ||
           qobject_cast<const QTextEdit *>(widget) != nullptr;
}

bool CanRunEditCommand(const QString &itemName, const QWidget *field)
{
    const Command command = CommandNamed(itemName);
    if (command == Command::None)
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(field))
        return CanAct(command, line);
    if (const auto *edit = qobject_cast<const QTextEdit *>(field))
        return CanAct(command, edit);
    return false;
}

bool RunEditCommand(const QString &itemName, QWidget *field)
{
    // This is the same test the menu uses to enable the item, so an item that would do nothing
    // leaves the field untouched and returns false.
    if (!CanRunEditCommand(itemName, field))
        return false;
    const Command command = CommandNamed(itemName);
    if (auto *line = qobject_cast<QLineEdit *>(field))
        Act(command, line);
    else
        Act(command, qobject_cast<QTextEdit *>(field));
    return true;
}

} // namespace framework
