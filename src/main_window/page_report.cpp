#include "main_window/page_report.h"

#include "main_window/outcome_wording.h"

#include <QDir>
#include <QFileInfo>

namespace
{

QString Pages(int count)
{
    return count == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(count);
}

// What became of the page, in the words of the report: those of its outcome, and for a page
// enabled without one of its end tags, which snippet it lacks and where its backup is.
QString WhatBecameOf(const lumivu::PageResult &result)
{
    const QString said = outcome_wording::PageText(result.outcome);
    if (!result.outcome.ok())
        return said;
    const QString backup = QFileInfo(result.outcome.backupPath).fileName();
    return result.headSnippetPlaced
               ? QStringLiteral("%1, but no </body> found: the slideshow link was not added "
                                "(backup: %2)")
                     .arg(said, backup)
               : QStringLiteral("%1, but no </head> found: the feed link and the viewer's script "
                                "were not added (backup: %2)")
                     .arg(said, backup);
}

} // namespace

void PageReport::Add(const QString &pagePath, const lumivu::PageResult &result)
{
    ++m_pages;
    const bool enabled = result.outcome.ok();
    if (enabled && result.headSnippetPlaced && result.slideshowSnippetPlaced)
        return;
    // Every other outcome counts as not enabled, a backup left under its hidden name too: the
    // page's text from before is not where its backups are.
    ++(enabled ? m_partial : m_failed);
    m_lines << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(pagePath),
                                            WhatBecameOf(result));
}

QString PageReport::Summary() const
{
    QStringList sentences;
    if (m_failed > 0) {
        sentences
            << QStringLiteral("%1 of %2 could not be enabled.").arg(m_failed).arg(Pages(m_pages));
    }
    if (m_partial > 0) {
        sentences << QStringLiteral("%1 %2 enabled without one of the two insertions.")
                         .arg(Pages(m_partial),
                              m_partial == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    }
    sentences << QStringLiteral("The details list each of them and why.");
    return sentences.join(u'\n');
}
