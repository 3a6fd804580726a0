#pragma once

#include "framework/rect_control.h"

#include <QTreeWidget>
#include <QVariant>

class QMimeData;

namespace framework
{

// A list of rows with one or more columns and a heading. Raises KeyDown (Backspace and Delete
// as the characters 8 and 127 whatever the keyboard reports), CellBackgroundPaint before each
// cell is drawn, DropObject for accepted file drops, the two context-menu events, MouseDown
// and CellClick. Rows can be reordered by dragging when EnableDragReorder is set.
class Listbox : public QTreeWidget, public RectControl
{
    Q_OBJECT
public:
    // The list's events besides Open and MouseDown.
    static constexpr Event<bool(QString)> KeyDown{"KeyDown"};
    static constexpr Event<bool(Graphics *, qint32, qint32)> CellBackgroundPaint{
        "CellBackgroundPaint"};
    static constexpr Event<void(DragItem *, qint32)> DropObject{"DropObject"};
    static constexpr Event<bool(MenuItem *, qint32, qint32)> ConstructContextualMenu{
        "ConstructContextualMenu"};
    static constexpr Event<bool(MenuItem *)> ContextualMenuAction{"ContextualMenuAction"};
    static constexpr Event<bool(qint32, qint32, qint32, qint32)> CellClick{"CellClick"};

    Listbox();
    static const ControlProperties &classProperties();
    const ControlProperties &properties() const override { return classProperties(); }
    QList<EventDeclaration> declaredEvents() const override;
    QWidget *widget() override { return this; }

    void AddRow(const QString &text);
    int LastIndex() const { return m_lastIndex; }
    int ListCount() const { return topLevelItemCount(); }
    QString Cell(int row, int column) const;
    QVariant CellTag(int row, int column) const;
    void SetCellTag(int row, int column, const QVariant &tag);
    void SetScrollPosition(int row);
    int ScrollPosition() const;
    int ListIndex() const;
    int SelCount() const;
    bool Selected(int row) const;
    void SetSelected(int row, bool selected);
    void RemoveRow(int row);
    void DeleteAllRows();
    void SetHeadingIndex(int column) { m_headingIndex = column; }
    void SetColumnSortDirection(int column, int direction);
    // Puts the rows in order of the sort column: case-insensitive, numbers by value, equal
    // names keeping their order.
    void Sort();
    QString Heading(int column) const;
    void SetHeading(int column, const QString &text);

    // Accepts drops of local files of the registered file type of that name.
    void AcceptFileDrop(const QString &fileTypeName);
    // The files of a drop that the list accepts, in the drop's order.
    // The dropped files of an accepted type, as absolute paths; with unnamable, also the files
    // whose names are not valid UTF-8, which are never among the accepted ones.
    QStringList acceptedFiles(const QMimeData *mime, QStringList *unnamable = nullptr) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    class BackgroundDelegate;

    int m_lastIndex = -1;
    int m_headingIndex = -1;
    int m_sortDirection = 1;
    QStringList m_acceptedTypes;
};

} // namespace framework
