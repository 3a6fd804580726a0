#include "main_window/page_report.h"

#include <QDir>
#include <QFileInfo>

using lumivu::PageFailure;

namespace
{

QString Pages(int count)
{
    return count == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(count);
}

QString WithReason(const QString &text, const QString &reason)
{
    return reason.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, reason);
}

// What became of the page, in the words of the report.
QString Outcome(const lumivu::PageResult &result)
{
    const QString backup = QFileInfo(result.backupPath).fileName();
    switch (result.failure) {
    case PageFailure::None:
        return result.headSnippetPlaced
                   ? QStringLiteral("enabled, but no </body> found: the slideshow link was not "
                                    "added (backup: %1)")
                         .arg(backup)
                   : QStringLiteral("enabled, but no </head> found: the feed link and the "
                                    "viewer's script were not added (backup: %1)")
                         .arg(backup);
    case PageFailure::CannotWrite:
        if (backup.isEmpty())
            break;
        return QStringLiteral("%1; the page is unchanged and has a backup: %2")
            .arg(WithReason(DescribePageFailure(result.failure), result.status.reason()), backup);
    case PageFailure::ChangedMeanwhile:
        return backup.isEmpty()
                   ? QStringLiteral("%1; left as it now is")
                         .arg(DescribePageFailure(result.failure))
                   : QStringLiteral("%1; left as it now is, and its text from before the change "
                                    "is in %2")
                         .arg(DescribePageFailure(result.failure), backup);
    case PageFailure::Damaged:
        return QStringLiteral("%1; its text from before is in %2")
            .arg(WithReason(DescribePageFailure(result.failure), result.status.reason()), backup);
    default:
        break;
    }
    return QStringLiteral("%1; left unchanged")
        .arg(WithReason(DescribePageFailure(result.failure), result.status.reason()));
}

} // namespace

void PageReport::Add(const QString &pagePath, const lumivu::PageResult &result)
{
    ++m_pages;
    const bool enabled = result.failure == PageFailure::None;
    if (enabled && result.headSnippetPlaced && result.slideshowSnippetPlaced)
        return;
    ++(enabled ? m_partial : m_failed);
    m_lines << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(pagePath), Outcome(result));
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
