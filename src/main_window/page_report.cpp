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

// Whether the page holds its new text: done, or done with its old text left under a hidden name.
bool Enabled(const lumivu::Outcome &outcome)
{
    return outcome.ok() || outcome.kind == lumivu::OutcomeKind::BackupLeftHidden;
}

// What became of the page, in the words of the report: those of its outcome, and for a page
// enabled without one of its end tags, which snippet it lacks (and where its backup is, unless the
// outcome says where its old text is).
QString WhatBecameOf(const lumivu::PageResult &result)
{
    const QString said = outcome_wording::PageText(result.outcome);
    if (!Enabled(result.outcome) || (result.headSnippetPlaced && result.slideshowSnippetPlaced))
        return said;
    if (!result.outcome.ok()) {
        return result.headSnippetPlaced
                   ? QStringLiteral("%1; no </body> found: the slideshow link was not added")
                         .arg(said)
                   : QStringLiteral("%1; no </head> found: the feed link and the viewer's script "
                                    "were not added")
                         .arg(said);
    }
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
    const bool enabled = Enabled(result.outcome);
    const bool whole = result.headSnippetPlaced && result.slideshowSnippetPlaced;
    if (result.outcome.ok() && whole)
        return;
    // A page whose backup is left under a hidden name holds its new text: it counts as enabled,
    // and the summary says that its backup is not where its backups are.
    if (!enabled)
        ++m_failed;
    else if (!whole)
        ++m_partial;
    else
        ++m_backupHidden;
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
    if (m_backupHidden > 0) {
        sentences << (m_backupHidden == 1
                          ? QStringLiteral("1 page was enabled, but its backup could not take its "
                                           "name.")
                          : QStringLiteral("%1 were enabled, but their backups could not take "
                                           "their names.")
                                .arg(Pages(m_backupHidden)));
    }
    sentences << QStringLiteral("The details list each of them and why.");
    return sentences.join(u'\n');
}
