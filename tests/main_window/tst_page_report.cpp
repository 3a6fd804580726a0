#include "main_window/page_report.h"

#include <QTest>

#include <cerrno>

using lumivu::PageFailure;
using lumivu::PageResult;

// What the report says of each way a page can end: the line of its details, and whether the
// summary counts it as not enabled, enabled in part, or not at all.
class TestPageReport : public QObject
{
    Q_OBJECT
private slots:
    void linePerPage_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<bool>("head");
        QTest::addColumn<bool>("body");
        QTest::addColumn<QString>("line"); // empty: nothing to report

        QTest::newRow("enabled") << int(PageFailure::None) << 0 << "/a/p.html.bak0" << true << true
                                 << "";
        QTest::newRow("enabled without the slideshow link")
            << int(PageFailure::None) << 0 << "/a/p.html.bak0" << true << false
            << "/a/p.html: enabled, but no </body> found: the slideshow link was not added "
               "(backup: p.html.bak0)";
        QTest::newRow("missing") << int(PageFailure::Missing) << ENOENT << "" << false << false
                                 << "/a/p.html: missing file (No such file or directory); left "
                                    "unchanged";
        QTest::newRow("utf-16") << int(PageFailure::Utf16Text) << 0 << "" << false << false
                                << "/a/p.html: UTF-16 text is not supported; left unchanged";
        QTest::newRow("no end tags") << int(PageFailure::NoEndTags) << 0 << "" << false << false
                                     << "/a/p.html: no </head> or </body> found; left unchanged";
        QTest::newRow("cannot write, no backup")
            << int(PageFailure::CannotWrite) << ENOSPC << "" << false << false
            << "/a/p.html: cannot write (No space left on device); left unchanged";
        QTest::newRow("cannot write, with a backup")
            << int(PageFailure::CannotWrite) << ENOSPC << "/a/p.html.bak3" << false << false
            << "/a/p.html: cannot write (No space left on device); the page is unchanged and has "
               "a backup: p.html.bak3";
        QTest::newRow("changed") << int(PageFailure::ChangedMeanwhile) << 0 << "" << false << false
                                 << "/a/p.html: changed while it was being enabled; left as it "
                                    "now is";
        QTest::newRow("changed after its backup")
            << int(PageFailure::ChangedMeanwhile) << 0 << "/a/p.html.bak0" << false << false
            << "/a/p.html: changed while it was being enabled; left as it now is, and its text "
               "from before the change is in p.html.bak0";
        QTest::newRow("damaged") << int(PageFailure::Damaged) << EIO << "/a/p.html.bak0" << false
                                 << false
                                 << "/a/p.html: cannot write, and the page could not be put back "
                                    "as it was (Input/output error); its text from before is in "
                                    "p.html.bak0";
    }
    void linePerPage()
    {
        QFETCH(int, failure);
        QFETCH(int, error);
        QFETCH(QString, backup);
        QFETCH(bool, head);
        QFETCH(bool, body);
        QFETCH(QString, line);

        PageResult result;
        result.failure = PageFailure(failure);
        result.status = lumivu::FileResult{error};
        result.backupPath = backup;
        result.headSnippetPlaced = head;
        result.slideshowSnippetPlaced = body;
        PageReport report;
        report.Add("/a/p.html", result);

        QCOMPARE(report.IsEmpty(), line.isEmpty());
        QCOMPARE(report.Details(), line);
    }

    void summaryCountsPages()
    {
        PageReport report;
        PageResult enabled;
        enabled.headSnippetPlaced = enabled.slideshowSnippetPlaced = true;
        PageResult partial;
        partial.headSnippetPlaced = true;
        PageResult failed;
        failed.failure = PageFailure::Missing;
        for (const PageResult &result : {enabled, partial, failed, failed, enabled})
            report.Add("/a/p.html", result);
        QCOMPARE(report.Summary(), QString("2 of 5 pages could not be enabled.\n"
                                           "1 page was enabled without one of the two "
                                           "insertions.\n"
                                           "The details list each of them and why."));
    }
};

QTEST_GUILESS_MAIN(TestPageReport)
#include "tst_page_report.moc"
