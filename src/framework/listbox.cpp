/*
 * Implements a flat list control on a tree widget whose top-level items are the rows. Property
 * setters from the class table configure the view, and scripts add, read, tag, select and sort
 * rows through the public methods. User input is turned into framework events through raiseEvent:
 * keys, mouse presses, cell clicks, context menus and a per-cell paint hook supplied by a private
 * item delegate. Drags that start in the list itself go to the tree's own row moving, while
 * outside drags are filtered by acceptedFiles against the type names collected by AcceptFileDrop
 * before DropObject is raised.
 */
#include "framework/listbox.h"

#include "framework/desktop_services.h"
#include "framework/drag_item.h"
#include "framework/file_type.h"
#include "framework/graphics.h"
#include "framework/menu_item.h"

#include <QCollator>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace framework
{

// Raises CellBackgroundPaint before the list draws a cell; False lets it draw over it.
class Listbox::BackgroundDelegate : public QStyledItemDelegate
{
public:
    // The delegate is parented to the list, so Qt deletes it with the list; m_list is the control
    // the paint event is raised on.
    explicit BackgroundDelegate(Listbox *list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The painter is saved, moved so that (0, 0) is the cell's top-left corner, and clipped to
        // the cell. A handler can then draw in cell coordinates without spilling into neighbouring
        // cells.
        painter->save();
        painter->translate(option.rect.topLeft());
        painter->setClipRect(QRect(QPoint(0, 0), option.rect.size()));
        Graphics graphics(painter, option.rect.size());
        // When no value comes back from the handler, value_or(false) treats it as unhandled, so
        // the default drawing still happens.
        const bool handled =
            m_list->raiseEvent(CellBackgroundPaint, &graphics, index.row(), index.column())
                .value_or(false);
        // The transform and clip are undone before the default paint, which works in the list's
        // own coordinates from option.rect.
        painter->restore();
        if (!handled)
            QStyledItemDelegate::paint(painter, option, index);
    }

private:
    Listbox *m_list;
};

// The rows are flat top-level items, so no root decoration is drawn, and every row has the same
// height. Drops must be accepted on the viewport as well, because that is where the drag events
// arrive. Heading clicks do nothing, since sorting happens only through Sort.
Listbox::Listbox()
{
    setColumnCount(1);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemDelegate(new BackgroundDelegate(this));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(true);
    setHeaderLabels({QString()});
}

QList<EventDeclaration> Listbox::declaredEvents() const
{
    return {Open,
            KeyDown,
            CellBackgroundPaint,
            DropObject,
            ConstructContextualMenu,
            ContextualMenuAction,
            MouseDown,
            CellClick};
}

void Listbox::AddRow(const QString &text)
{
    // Each row starts with only its first column's text; other columns read as empty until set.
    auto *item = new QTreeWidgetItem(QStringList{text});
    // Rows move between rows when dragged, never into one another.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    addTopLevelItem(item);
    // LastIndex reports the row just added: after three AddRow calls on an empty list it is 2.
    m_lastIndex = topLevelItemCount() - 1;
}

QString Listbox::Cell(int row, int column) const
{
    // A row outside the list gives a null item and so an empty string.
    const QTreeWidgetItem *item = topLevelItem(row);
    return item != nullptr ? item->text(column) : QString();
}

QVariant Listbox::CellTag(int row, int column) const
{
    // Tags are kept per column under Qt::UserRole; a missing row gives an invalid QVariant.
    const QTreeWidgetItem *item = topLevelItem(row);
    return item != nullptr ? item->data(column, Qt::UserRole) : QVariant();
}

void Listbox::SetCellTag(int row, int column, const QVariant &tag)
{
    // A row outside the list is ignored without error.
    if (QTreeWidgetItem *item = topLevelItem(row))
        item->setData(column, Qt::UserRole, tag);
}

void Listbox::SetScrollPosition(int row)
{
    // The scroll bar is set first; only when the row exists is it also brought to the top of the
    // view.
    verticalScrollBar()->setValue(row);
    if (QTreeWidgetItem *item = topLevelItem(row))
        scrollToItem(item, QAbstractItemView::PositionAtTop);
}

int Listbox::ScrollPosition() const
{
    // The index under the viewport's point (1, 1) is the top visible row; an empty list, or blank
    // space there, reads as 0.
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

int Listbox::ListIndex() const
{
    // The rows are scanned in order, so with several selected this is the lowest one, and -1 when
    // none is.
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (topLevelItem(row)->isSelected())
            return row;
    }
    return -1;
}

int Listbox::SelCount() const
{
    int count = 0;
    // Counts by a full pass over the rows, one per selected row.
    for (int row = 0; row < topLevelItemCount(); ++row)
        count += topLevelItem(row)->isSelected() ? 1 : 0;
    return count;
}

bool Listbox::Selected(int row) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item != nullptr && item->isSelected();
}

void Listbox::SetSelected(int row, bool selected)
{
    if (QTreeWidgetItem *item = topLevelItem(row)) {
        // With setCurrentItem and NoUpdate the row becomes the current (keyboard) row without
        // clearing the other selected rows in extended selection.
        item->setSelected(selected);
        if (selected)
            setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
}

void Listbox::RemoveRow(int row)
{
    // takeTopLevelItem gives nullptr for a row out of range, and deleting nullptr does nothing.
    delete takeTopLevelItem(row);
}

void Listbox::DeleteAllRows()
{
    clear();
}

void Listbox::SetColumnSortDirection(int, int direction)
{
    // Only the direction is kept: 0 turns sorting off, a positive value sorts ascending and a
    // negative one descending. The column Sort uses comes from the heading index.
    m_sortDirection = direction;
}

void Listbox::Sort()
{
    const int column = m_headingIndex;
    // Sort does nothing while no heading index is set (-1) or the direction is 0.
    if (column < 0 || m_sortDirection == 0)
        return;
    QList<QTreeWidgetItem *> items;
    // All rows are taken out and put back in the new order, so the item objects, with their tags
    // and flags, survive the sort.
    while (topLevelItemCount() > 0)
        items.append(takeTopLevelItem(0));
    // The C locale's collation knows no numeric mode; English orders file names as people expect.
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    // Numbers compare by value and case is ignored: ascending, "b", "A", "a10", "a9" become "A",
    // "a9", "a10", "b".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const bool ascending = m_sortDirection > 0;
    // A stable sort keeps rows whose text compares equal in the order they had; descending just
    // inverts the comparison instead of reversing the result.
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        const int order = collator.compare(a->text(column), b->text(column));
        return ascending ? order < 0 : order > 0;
    });
    addTopLevelItems(items);
}

QString Listbox::Heading(int column) const
{
    // Headings live in the header item's columns.
    return headerItem()->text(column);
}

void Listbox::SetHeading(int column, const QString &text)
{
    headerItem()->setText(column, text);
}

void Listbox::AcceptFileDrop(const QString &fileTypeName)
{
    // Each type name is kept once, in the order first accepted; every dropped file is checked
    // against all of them.
    if (!m_acceptedTypes.contains(fileTypeName))
        m_acceptedTypes.append(fileTypeName);
}

// The result keeps the drop's order and holds each file at most once, because the inner loop stops
// at the first matching type. Remote URLs and directories are skipped. Files with unusable names
// go to unnamable whatever their type, before any type check.
QStringList Listbox::acceptedFiles(const QMimeData *mime, QStringList *unnamable) const
{
    QStringList files;
    if (mime == nullptr || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        // A name whose bytes are not UTF-8 cannot be told apart from others as text, and the file
        // could not be found again by it: it is set aside, for the window to say so.
        const QByteArray nameBytes =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // The name is re-encoded from the decoded text and compared with the raw bytes of the
        // URL's path; when decoding to text lost bytes, the two differ.
        if (QFile::encodeName(url.toLocalFile()) != nameBytes) {
            if (unnamable != nullptr)
                unnamable->append(url.toLocalFile());
            continue;
        }
        const QFileInfo info(url.toLocalFile());
        if (info.isDir())
            continue;
        for (const QString &type : m_acceptedTypes) {
            if (FileTypeRegistry::matches(type, info.fileName())) {
                files.append(info.absoluteFilePath());
                break;
            }
        }
    }
    return files;
}

const ControlProperties &Listbox::classProperties()
{
    using Rows = ControlProperties::Rows;
    // The table is built once and shared by every list. Rows without a setter only hold their
    // value, and HeadingIndex writes straight into m_headingIndex.
    static const ControlProperties table(
        "Listbox",
        HeaderRows() + VisibilityRows() + EnabledRows() +
            Rows{
                {prop::ColumnCount, 1,
                 [](Listbox &list, qint32 count) { list.setColumnCount(qMax(1, count)); }},
                {prop::ColumnWidths, QString()},
                {prop::HasHeading, false,
                 [](Listbox &list, bool on) { list.setHeaderHidden(!on); }},
                {prop::UseFocusRing, true},
                // The first line holds the headings, tab-separated; further lines are rows.
                {prop::InitialValue, QString(),
                 [](Listbox &list, const QString &value) {
                     // For example, "Name\tSize\rfoo\t3\rbar" on two columns sets the headings
                     // Name and Size and adds the rows "foo" and "bar"; only each row's first
                     // column is read. An empty value sets heading 0 to empty and adds no rows.
                     const QStringList lines = value.split(u'\r');
                     const QStringList headings = lines.value(0).split(u'\t');
                     for (int column = 0; column < list.columnCount() && column < headings.size();
                          ++column)
                         list.SetHeading(column, headings[column]);
                     for (int i = 1; i < lines.size(); ++i)
                         list.AddRow(lines[i].section(u'\t', 0, 0));
                 }},
                {prop::HeadingIndex, -1, &Listbox::m_headingIndex},
                {prop::ScrollbarHorizontal, false,
                 [](Listbox &list, bool on) {
                     // Off means never shown; on shows the bar only when the content overflows.
                     list.setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded
                                                          : Qt::ScrollBarAlwaysOff);
                 }},
                {prop::ScrollBarVertical, true,
                 [](Listbox &list, bool on) {
                     list.setVerticalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded
                                                        : Qt::ScrollBarAlwaysOff);
                 }},
                {prop::GridLinesHorizontal, 0},
                {prop::GridLinesVertical, 0},
                {prop::DefaultRowHeight, -1},
                {prop::ScrollWidth, -1},
                {prop::ScrollOffset, 0},
            } +
            FontRows() +
            Rows{
                {prop::Hierarchical, false},
                {prop::EnableDrag, false},
                {prop::EnableDragReorder, false,
                 [](Listbox &list, bool on) {
                     // InternalMove lets the user move rows within this list only. Drops stay
                     // accepted whatever the mode, since outside file drops come through the same
                     // drag events.
                     list.setDragEnabled(on);
                     list.setDragDropMode(on ? QAbstractItemView::InternalMove
                                             : QAbstractItemView::NoDragDrop);
                     list.setDefaultDropAction(Qt::MoveAction);
                     list.setDropIndicatorShown(on);
                     list.setAcceptDrops(true);
                 }},
                {prop::RequiresSelection, false},
                {prop::SelectionType, 0,
                 [](Listbox &list, qint32 type) {
                     // Type 1 allows several rows with Shift and Ctrl; every other value allows
                     // one.
                     list.setSelectionMode(type == 1 ? QAbstractItemView::ExtendedSelection
                                                     : QAbstractItemView::SingleSelection);
                 }},
                {prop::ColumnsResizable, false,
                 [](Listbox &list, bool on) {
                     // Resizable columns are dragged by the user; otherwise the sections stretch
                     // to fill the width.
                     list.header()->setSectionResizeMode(on ? QHeaderView::Interactive
                                                            : QHeaderView::Stretch);
                 }},
                {prop::AutoHideScrollbars, true},
            } +
            DataBindingRows() + ParentRows());
    return table;
}

void Listbox::keyPressEvent(QKeyEvent *event)
{
    // Keys without text, such as the arrows, reach the handler as an empty string.
    QString key = event->text();
    if (event->key() == Qt::Key_Backspace)
        key = QString(QChar(8));
    else if (event->key() == Qt::Key_Delete)
        key = QString(QChar(127));
    // A handler that returns true consumes the key; otherwise the tree's own navigation and
    // selection run.
    if (raiseEvent(KeyDown, key).value_or(false)) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void Listbox::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // A handler that returns true swallows the press entirely: the selection does not change and
    // no CellClick follows.
    if (raiseEvent(MouseDown, at.x(), at.y()).value_or(false))
        return;
    // The default handling runs first, so a CellClick handler already sees the new selection.
    QTreeWidget::mousePressEvent(event);
    // The view's mouse events come in the viewport's coordinates.
    const QModelIndex index = indexAt(at);
    if (index.isValid()) {
        const QRect cell = visualRect(index);
        // The cell coordinates are relative to the cell: a click at (50, 40) in a cell whose
        // rectangle starts at (0, 32) gives 50 and 8.
        raiseEvent(CellClick, index.row(), index.column(), at.x() - cell.x(), at.y() - cell.y());
    }
}

void Listbox::contextMenuEvent(QContextMenuEvent *event)
{
    // The handler fills this local root menu; items it appends become its children and are deleted
    // with it when this method returns.
    MenuItem base;
    const QPoint at = event->pos();
    const bool show = raiseEvent(ConstructContextualMenu, &base, at.x(), at.y()).value_or(false);
    // The menu is shown only when the handler asks for it and added at least one item.
    if (!show || base.Count() == 0)
        return;
    QAction *chosen = Desktop().PopUpMenu(base.menu(), event->globalPos());
    // A dismissed menu gives no action, so no ContextualMenuAction is raised.
    if (MenuItem *item = MenuItem::fromAction(chosen))
        raiseEvent(ContextualMenuAction, item);
    event->accept();
}

// Files from outside are copied in when the drag carries one the list accepts.
static void AnswerExternalDrag(const Listbox *list, QDragMoveEvent *event)
{
    // Files with unusable names also make a drag acceptable, so that the drop can report them.
    QStringList unnamable;
    if (!list->acceptedFiles(event->mimeData(), &unnamable).isEmpty() || !unnamable.isEmpty()) {
        // Outside files are always offered as a copy, never a move.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void Listbox::dragEnterEvent(QDragEnterEvent *event)
{
    // The list's own drags are row reorders, left to the tree.
    if (event->source() == this)
        QTreeWidget::dragEnterEvent(event);
    else
        AnswerExternalDrag(this, event);
}

void Listbox::dragMoveEvent(QDragMoveEvent *event)
{
    // The answer is given again on every move, as the drop target may change its answer while the
    // drag goes on.
    if (event->source() == this)
        QTreeWidget::dragMoveEvent(event);
    else
        AnswerExternalDrag(this, event);
}

void Listbox::dropEvent(QDropEvent *event)
{
    if (event->source() == this) {
        // The tree moves the rows itself; no DropObject is raised for a reorder.
        QTreeWidget::dropEvent(event);
        return;
    }
    QStringList unnamable;
    const QStringList files = acceptedFiles(event->mimeData(), &unnamable);
    // The lists are worked out again from the drop's own data rather than from the last move
    // answer.
    if (files.isEmpty() && unnamable.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    DragItem items(files, unnamable);
    // Once accepted, the action is always CopyAction, which the handler receives as an integer.
    raiseEvent(DropObject, &items, int(event->dropAction()));
}

} // namespace framework
