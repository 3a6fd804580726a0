#pragma once

#include "framework/listbox.h"

#include <QList>
#include <QStringList>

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
