#pragma once

#include "framework/listbox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

// What a list holds, row by row, from the top.

// The texts of the first column.
inline QStringList RowTexts(framework::Listbox *list)
{
    QStringList texts;
    for (int row = 0; row < list->ListCount(); ++row)
        texts.append(list->Cell(row, 0));
    return texts;
}

// The tags of the first column, as texts.
inline QStringList RowTags(framework::Listbox *list)
{
    QStringList tags;
    for (int row = 0; row < list->ListCount(); ++row)
        tags.append(list->CellTag(row, 0).toString());
    return tags;
}

// The indexes of the selected rows.
inline QList<int> SelectedRows(framework::Listbox *list)
{
    QList<int> rows;
    for (int row = 0; row < list->ListCount(); ++row) {
        if (list->Selected(row))
            rows.append(row);
    }
    return rows;
}

// Drags the files in from outside and drops them on the list, as the platform would; whether the
// list accepted the drag and the drop.
struct DropOutcome {
    bool enterAccepted;
    bool dropAccepted;
};
inline DropOutcome DropFiles(framework::Listbox *list, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &dropped);
    return {enter.isAccepted(), dropped.isAccepted()};
}
