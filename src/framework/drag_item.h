#pragma once

#include <QString>
#include <QStringList>

namespace framework
{

// The items of one drop, visited in the drop's order. An item may carry a file (its absolute
// path) or not (an empty entry).
class DragItem
{
public:
    explicit DragItem(QStringList items, QStringList unnamable = {})
        : m_items(std::move(items)), m_unnamable(std::move(unnamable))
    {
    }

    bool FolderItemAvailable() const
    {
        return m_index < m_items.size() && !m_items[m_index].isEmpty();
    }
    QString FolderItem() const { return m_index < m_items.size() ? m_items[m_index] : QString(); }
    // Moves to the next item; false when none is left.
    bool NextItem() { return ++m_index < m_items.size(); }

    // Dropped files left out because their names are not valid UTF-8 (shown with replacement
    // characters).
    const QStringList &UnnamableFiles() const { return m_unnamable; }

private:
    QStringList m_items;
    QStringList m_unnamable;
    qsizetype m_index = 0;
};

} // namespace framework
