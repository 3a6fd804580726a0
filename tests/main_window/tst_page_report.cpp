/*
 * Checks PageReport, which gathers one PageResult per page and produces a details text and a
 * summary. linePerPage builds a single result from an outcome kind, an error number, a backup path
 * and whether the head and slideshow snippets were placed, then checks the one details line,
 * whether the report is empty, and the summary. summaryCountsPages adds seven results and checks
 * how the summary counts failed, partly enabled and backup-hidden pages together.
 */
#include "main_window/page_report.h"

#include <QTest>

#include <cerrno>

using lumivu::OutcomeKind;
using lumivu::PageResult;

// Lets OutcomeKind be a column of a QTest data table.
Q_DECLARE_METATYPE(lumivu::OutcomeKind)

namespace
{

// The summary of a report of one page, by how it counts that page.
const QString kNotEnabled = "1 of 1 page could not be enabled.\n"
                            "The details list each of them and why.";
// The two insertions are the head lines (feed link and viewer's script) and the slideshow link, as
// the detail lines below name them.
const QString kEnabledInPart = "1 page was enabled without one of the two insertions.\n"
                               "The details list each of them and why.";
// For BackupLeftHidden pages that got both insertions.
const QString kBackupHidden = "1 page was enabled, but its backup could not take its name.\n"
                              "The details list each of them and why.";

} // namespace

// What the report says of each way a page can end: the line of its details, and whether the
// summary counts it as not enabled, enabled in part, or not at all.
class TestPageReport : public QObject
{
    Q_OBJECT
private slots:
    void linePerPage_data()
    {
        QTest::addColumn<OutcomeKind>("kind");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<bool>("head");
        QTest::addColumn<bool>("body");
        QTest::addColumn<QString>("line");    // empty: nothing to report
        QTest::addColumn<QString>("summary"); // empty: nothing to report

        // A fully enabled Done page adds nothing, so the report stays empty.
        QTest::newRow("enabled") << OutcomeKind::Done << 0 << "/a/p.html.bak0" << true << true << ""
                                 << "";
        // Backups are named by file name only, e.g. /a/p.html.bak0 shows as p.html.bak0.
        QTest::newRow("enabled without the slideshow link")
            << OutcomeKind::Done << 0 << "/a/p.html.bak0" << true << false
            << "/a/p.html: enabled, but no </body> found: the slideshow link was not added "
               "(backup: p.html.bak0)"
            << kEnabledInPart;
        QTest::newRow("enabled without the head lines")
            << OutcomeKind::Done << 0 << "/a/p.html.bak2" << false << true
            << "/a/p.html: enabled, but no </head> found: the feed link and the viewer's script "
               "were not added (backup: p.html.bak2)"
            << kEnabledInPart;
        // The error number's system text appears in brackets, e.g. ENOENT as "No such file or
        // directory".
        QTest::newRow("missing") << OutcomeKind::Missing << ENOENT << "" << false << false
                                 << "/a/p.html: missing file (No such file or directory); left "
                                    "unchanged"
                                 << kNotEnabled;
        // For kinds with no errno, a value from lumivu::outcome_error fills the field and no
        // bracketed text appears.
        QTest::newRow("not a regular file")
            << OutcomeKind::NotRegularFile << int(lumivu::outcome_error::kNotRegularFile) << ""
            << false << false << "/a/p.html: not a regular file; left unchanged" << kNotEnabled;
        QTest::newRow("cannot read") << OutcomeKind::CannotRead << EACCES << "" << false << false
                                     << "/a/p.html: cannot read (Permission denied); left "
                                        "unchanged"
                                     << kNotEnabled;
        // Error 0 adds no bracketed text.
        QTest::newRow("utf-16") << OutcomeKind::Utf16Text << 0 << "" << false << false
                                << "/a/p.html: UTF-16 text is not supported; left unchanged"
                                << kNotEnabled;
        QTest::newRow("utf-32") << OutcomeKind::Utf32Text << 0 << "" << false << false
                                << "/a/p.html: UTF-32 text is not supported; left unchanged"
                                << kNotEnabled;
        QTest::newRow("no end tags")
            << OutcomeKind::NoEndTags << 0 << "" << false << false
            << "/a/p.html: no </head> or </body> found; left unchanged" << kNotEnabled;
        QTest::newRow("no backup") << OutcomeKind::NoBackup << ENAMETOOLONG << "" << false << false
                                   << "/a/p.html: no backup possible (File name too long); left "
                                      "unchanged"
                                   << kNotEnabled;
        QTest::newRow("cannot write, no backup")
            << OutcomeKind::CannotWrite << ENOSPC << "" << false << false
            << "/a/p.html: cannot write (No space left on device); left unchanged" << kNotEnabled;
        // A CannotWrite with a backup names that backup instead of saying only "left unchanged".
        QTest::newRow("cannot write, with a backup")
            << OutcomeKind::CannotWrite << ENOSPC << "/a/p.html.bak3" << false << false
            << "/a/p.html: cannot write (No space left on device); the page is unchanged and has "
               "a backup: p.html.bak3"
            << kNotEnabled;
        QTest::newRow("changed") << OutcomeKind::ChangedMeanwhile << 0 << "" << false << false
                                 << "/a/p.html: changed while it was being enabled; left as it "
                                    "now is"
                                 << kNotEnabled;
        // With a backup path, the line adds where the text from before the change went.
        QTest::newRow("changed after its backup")
            << OutcomeKind::ChangedMeanwhile << 0 << "/a/p.html.bak0" << false << false
            << "/a/p.html: changed while it was being enabled; left as it now is, and its text "
               "from before the change is in p.html.bak0"
            << kNotEnabled;
        QTest::newRow("change kept aside")
            << OutcomeKind::ChangeKeptAside << 0 << "/a/p.html.bak1" << false << false
            << "/a/p.html: changed by another program while it was being enabled, and that "
               "program's text could not be put back under the page's name: it is in p.html.bak1"
            << kNotEnabled;
        // Both snippets placed, yet the summary still counts this page as not enabled.
        QTest::newRow("change not put back")
            << OutcomeKind::ChangeNotPutBack << EIO << "/a/p.html.bak0" << true << true
            << "/a/p.html: changed by another program at the last moment, and its text could not "
               "be put back (Input/output error): the page now holds the enabled text made from "
               "the version before that change, and the other program's text is in p.html.bak0"
            << kNotEnabled;
        QTest::newRow("damaged") << OutcomeKind::Damaged << EIO << "/a/p.html.bak0" << false
                                 << false
                                 << "/a/p.html: cannot write, and the page could not be put back "
                                    "as it was (Input/output error); its text from before is in "
                                    "p.html.bak0"
                                 << kNotEnabled;
        // Its snippets are in, but its text from before is not under a backup name yet.
        QTest::newRow("backup left hidden")
            << OutcomeKind::BackupLeftHidden << EIO << "/a/.p.html.lumivu-swapb12-x7" << true
            << true
            << "/a/p.html: enabled, but its backup could not take its name (Input/output error); "
               "its text from before is in .p.html.lumivu-swapb12-x7, which the next run makes a "
               "backup"
            << kBackupHidden;
        // A missing slideshow link moves this page from the backup count to the enabled-in-part
        // count, and its line gains the no </body> clause.
        QTest::newRow("backup left hidden, without the slideshow link")
            << OutcomeKind::BackupLeftHidden << EIO << "/a/.p.html.lumivu-swapb12-x7" << true
            << false
            << "/a/p.html: enabled, but its backup could not take its name (Input/output error); "
               "its text from before is in .p.html.lumivu-swapb12-x7, which the next run makes a "
               "backup; no </body> found: the slideshow link was not added"
            << kEnabledInPart;
        // Who holds the folder is not known here.
        QTest::newRow("folder in use")
            << OutcomeKind::FolderInUse << int(lumivu::outcome_error::kFolderInUse) << "" << false
            << false << "/a/p.html: another program is holding this folder; left unchanged"
            << kNotEnabled;
        QTest::newRow("folder cannot be locked")
            << OutcomeKind::CannotLockFolder << EIO << "" << false << false
            << "/a/p.html: the folder could not be locked (Input/output error); left unchanged"
            << kNotEnabled;
        QTest::newRow("write interrupted")
            << OutcomeKind::WriteInterrupted << 0 << "" << false << false
            << "/a/p.html: an earlier write of this page was interrupted, and the copy it was to "
               "be put back from is gone or no longer matches; left as it is"
            << kNotEnabled;
        QTest::newRow("untrusted link")
            << OutcomeKind::UntrustedLink << int(lumivu::outcome_error::kUntrustedLink) << ""
            << false << false
            << "/a/p.html: a link that another user made in a shared folder; not followed, left "
               "unchanged"
            << kNotEnabled;
        // Placed flags do not matter for failure kinds: a read-only page still counts as not
        // enabled.
        QTest::newRow("read-only page")
            << OutcomeKind::CannotWrite << EACCES << "" << true << true
            << "/a/p.html: cannot write (Permission denied); left unchanged" << kNotEnabled;
        QTest::newRow("read-only folder")
            << OutcomeKind::NoBackup << EACCES << "" << true << true
            << "/a/p.html: no backup possible (Permission denied); left unchanged" << kNotEnabled;
    }
    void linePerPage()
    {
        QFETCH(OutcomeKind, kind);
        QFETCH(int, error);
        QFETCH(QString, backup);
        QFETCH(bool, head);
        QFETCH(bool, body);
        QFETCH(QString, line);
        QFETCH(QString, summary);

        PageResult result;
        // Designated initializers set the three outcome fields at once.
        result.outcome = {.kind = kind, .error = error, .backupPath = backup};
        result.headSnippetPlaced = head;
        result.slideshowSnippetPlaced = body;
        PageReport report;
        // Every row uses the same page path, so each line starts with "/a/p.html:".
        report.Add("/a/p.html", result);

        // A report is empty exactly when its details text is empty.
        QCOMPARE(report.IsEmpty(), line.isEmpty());
        QCOMPARE(report.Details(), line);
        if (!summary.isEmpty())
            QCOMPARE(report.Summary(), summary);
    }

    void summaryCountsPages()
    {
        PageReport report;
        PageResult enabled;
        enabled.headSnippetPlaced = enabled.slideshowSnippetPlaced = true;
        PageResult partial;
        // Only the head snippet placed, so it counts as enabled without one insertion.
        partial.headSnippetPlaced = true;
        PageResult failed;
        failed.outcome.kind = OutcomeKind::Missing;
        // Copies enabled so both snippets are in, then marks the backup as left hidden.
        PageResult backupHidden = enabled;
        backupHidden.outcome.kind = OutcomeKind::BackupLeftHidden;
        for (const PageResult &result :
             {enabled, partial, failed, backupHidden, failed, enabled, backupHidden})
            report.Add("/a/p.html", result);
        // Tallies: 2 failed of 7 in all, 1 partial, 2 backup hidden; the two fully enabled pages
        // add no line.
        QCOMPARE(report.Summary(), QString("2 of 7 pages could not be enabled.\n"
                                           "1 page was enabled without one of the two "
                                           "insertions.\n"
                                           "2 pages were enabled, but their backups could not "
                                           "take their names.\n"
                                           "The details list each of them and why."));
        // Four newlines between five detail lines, one for each reported page: 1 partial, 2 failed
        // and 2 backup hidden.
        QCOMPARE(report.Details().count(u'\n'), 4);
    }
};

// Uses a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPageReport)
#include "tst_page_report.moc"
