#pragma once

#include "core/page_enabler.h"

#include <QString>
#include <QStringList>

// What the user is told after a walk of the page list: a short summary that fits any screen, and
// the details, one line for every page that was not enabled in full, each saying what became of
// the page and its backup.
class PageReport
{
public:
    void Add(const QString &pagePath, const lumivu::PageResult &result);

    // True when every page was enabled in full: nothing to say.
    bool IsEmpty() const { return m_lines.isEmpty(); }
    QString Summary() const;
    QString Details() const { return m_lines.join(u'\n'); }

private:
    int m_pages = 0;
    int m_failed = 0;
    int m_partial = 0;      // enabled without one of the two insertions
    int m_backupHidden = 0; // enabled in full, the backup left under a hidden name
    QStringList m_lines;
};
