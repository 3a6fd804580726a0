/*
 * Tests EnablePage, which adds the head and slideshow snippets to an HTML page and keeps the old
 * text as a ".bak<n>" backup. It also tests the helpers EnablePage builds on: RewritePageText,
 * ChooseBackupName and DetectWideText. Most tests write a page in a QTemporaryDir, run EnablePage,
 * and compare the folder's Snapshot, entry by entry, with the only entries allowed afterwards.
 * This way any leftover, a missing backup or a changed second name fails the test. Faults, edits
 * by another program, other copies holding the folder and kills are injected through the support
 * helpers around the call. The optional callback given to EnablePage counts or acts at each
 * pending-event pass. Large and generated pages are checked against ReferenceRewrite, a plain
 * byte-by-byte model of the rewrite.
 */
#include "core/files/folder_lock.h"
#include "core/files/leftover_recovery.h"
#include "core/files/sha256.h"
#include "core/files/write_mark.h"
#include "core/page_enabler.h"
#include "support/acl.h"
#include "support/full_disk.h"
#include "support/other_copy.h"
#include "support/other_process.h"
#include "support/other_program.h"
#include "support/system_call_faults.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace lumivu;

namespace
{

// Bytes from a literal, embedded NULs included.
template <qsizetype N> QByteArray Bytes(const char (&text)[N])
{
    // N counts the literal's closing NUL, so N - 1 keeps every byte; the const char * constructor
    // would stop at the first embedded NUL. Bytes("a\0b") gives three bytes.
    return QByteArray(text, N - 1);
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QVERIFY and QCOMPARE return only from this helper, so a failure is recorded but the calling
    // test goes on.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // An unreadable file gives a marker text instead of empty bytes, so it never compares equal to
    // an empty expected content.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// Everything under root, links not followed: relative path => kind and content.
QMap<QString, QByteArray> Snapshot(const QString &root)
{
    // Keys are paths relative to root, and values are prefixed with the entry's kind. A file
    // turning into a link or a folder therefore changes the map as surely as changed content does.
    QMap<QString, QByteArray> entries;
    // Hidden is needed for the dot-named leftovers, and System for pipes and dangling links, which
    // would otherwise not be listed.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = base.relativeFilePath(info.filePath());
        // Links are checked first because isDir and isFile follow them; a link to a file would
        // otherwise be recorded as that file's content.
        if (info.isSymLink())
            entries.insert(name, "link to " + info.symLinkTarget().toUtf8());
        else if (info.isDir())
            entries.insert(name, "folder");
        else if (!info.isFile())
            entries.insert(name, "special file"); // a pipe: reading it would block
        else
            entries.insert(name, "file " + ReadFile(info.filePath()));
    }
    return entries;
}

// The rewrite byte by byte, as it is described: every line end made one kind, the first
// "</head>" and the first "</body>" (in any letter case) each given its snippet, then every line
// end made CR LF.
QByteArray ReferenceRewrite(const QByteArray &page)
{
    // Every CR LF pair and every lone CR becomes one LF. For example "\r\r\n" becomes "\n\n": the
    // first CR is lone, and the next two bytes form one pair.
    QByteArray text;
    for (qsizetype i = 0; i < page.size(); ++i) {
        text += page[i] == '\r' ? '\n' : page[i];
        if (page[i] == '\r' && i + 1 < page.size() && page[i + 1] == '\n')
            ++i;
    }
    // The search runs on a lower-cased copy; toLower keeps each byte in place, so the found index
    // is valid in text. The matched tag is written back in the lower case of tag.
    const auto insert = [&text](const QByteArray &tag, QByteArray snippet) {
        const qsizetype at = text.toLower().indexOf(tag);
        if (at >= 0)
            text.replace(at, tag.size(), snippet.replace("\r\n", "\n") + tag);
    };
    // The head snippet goes in first, and the body tag is searched in text that already holds it.
    insert("</head>", HeadSnippet());
    insert("</body>", SlideshowSnippet());
    // Only LF is left as a line end at this point, so this one replace gives CR LF everywhere.
    return text.replace("\n", "\r\n");
}

// An LF-ended page with one of each end tag; after enabling it grows, since each LF becomes CR LF
// and both snippets go in.
const QByteArray kPage = "<html>\n<head><title>Album</title></head>\n<body>\n<p>Photos</p>\n"
                         "</body>\n</html>\n";

} // namespace

class TestPageEnabler : public QObject
{
    Q_OBJECT

private slots:
    void snippets();
    void rewritePageText_data();
    void rewritePageText();
    void chooseBackupName_data();
    void chooseBackupName();
    void chooseBackupNameAsksInOrder();
    void enablePage();
    void enablePageTwice();
    void enablePageLargePages_data();
    void enablePageLargePages();
    void rewriteAgreesWithTheReference_data();
    void rewriteAgreesWithTheReference();
    void enablePageWithAWrongCount_data();
    void enablePageWithAWrongCount();
    void enablePageSkipsTakenNames_data();
    void enablePageSkipsTakenNames();
    void enablePageFailures_data();
    void enablePageFailures();
    void enablePageFolderGoneDuringSearch_data();
    void enablePageFolderGoneDuringSearch();
    void enablePageKeepsPermissions_data();
    void enablePageKeepsPermissions();
    void enablePageKeepsTheOwner();
    void enablePageThroughSymlink();
    void detectWideText_data();
    void detectWideText();
    void enablePageLeavesUnfitPagesAlone_data();
    void enablePageLeavesUnfitPagesAlone();
    void enablePageWithOneEndTag_data();
    void enablePageWithOneEndTag();
    void enablePageKeepsHardLinks();
    void enablePageWithoutLinks_data();
    void enablePageWithoutLinks();
    void enablePageWithAnEventAtEveryStep_data();
    void enablePageWithAnEventAtEveryStep();
    void enablePageWrittenOverWithAnEditAtEveryStep_data();
    void enablePageWrittenOverWithAnEditAtEveryStep();
    void enablePageWhoseExchangeCannotBeUndone();
    void enablePageKeepsRights_data();
    void enablePageKeepsRights();
    void enablePageLeftAloneWithoutItsFolder_data();
    void enablePageLeftAloneWithoutItsFolder();
    void enablePageAfterAnInterruptedWriteInPlace_data();
    void enablePageAfterAnInterruptedWriteInPlace();
    void enablePageNeverLosesAnEditOnACachedFileSystem_data();
    void enablePageNeverLosesAnEditOnACachedFileSystem();
    void aWalkLooksForLeftoversOncePerFolder();
    void aWalkWaitsOnceForAFolderAnotherProgramKeeps();
    void aWalkTriesAgainAfterALockThatFailed();
    void enablePageKilledAtEveryStep_data();
    void enablePageKilledAtEveryStep();
    void enablePageSharingItsFileWithABackup();
    void enablePageKeepsSetIdBits_data();
    void enablePageKeepsSetIdBits();
    void enablePageWhereTheNameCannotBeReplaced_data();
    void enablePageWhereTheNameCannotBeReplaced();
    void enablePageWaitsForAnotherCopy();
    void enablePageLetsEventsRunThroughALargePage();
};

// Pins the snippets' exact bytes; each ends in CR LF, which the rewrite expectations below rely
// on.
void TestPageEnabler::snippets()
{
    QCOMPARE(HeadSnippet(),
             QByteArray("<link id=\"gallery\" rel=\"alternate\" href=\"photos.rss\" "
                        "type=\"application/rss+xml\">\r\n"
                        "<script type=\"text/javascript\" "
                        "src=\"http://www.lumivu.com/current/lumivu.js\"> </script>\r\n"));
    QCOMPARE(SlideshowSnippet(),
             QByteArray("<a href=\"javascript:LumivuLite.start();\">Start Slideshow <img "
                        "src=\"http://www.lumivu.com/images/LumivuButton.png\" alt=\"Lumivu\" "
                        "width=\"16\" height=\"12\" border=\"0\" align=\"absmiddle\"></a>\r\n"));
}

void TestPageEnabler::rewritePageText_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray head = HeadSnippet();
    const QByteArray show = SlideshowSnippet();

    // Mixed line ends, a comment after the head tag and a lone CR after the body start tag: all
    // become CR LF, and each snippet lands right before its tag.
    QTest::newRow("worked example")
        << QByteArray(
               "<html>\n<title>Album</title></head> <!-- end -->\r\n<body>\r<p>Bye</p></body>\n"
               "</html>")
        << QByteArray("<html>\r\n<title>Album</title><link id=\"gallery\" rel=\"alternate\" "
                      "href=\"photos.rss\" type=\"application/rss+xml\">\r\n<script "
                      "type=\"text/javascript\" src=\"http://www.lumivu.com/current/lumivu.js\"> "
                      "</script>\r\n</head> <!-- end -->\r\n<body>\r\n<p>Bye</p><a "
                      "href=\"javascript:LumivuLite.start();\">Start Slideshow <img "
                      "src=\"http://www.lumivu.com/images/LumivuButton.png\" alt=\"Lumivu\" "
                      "width=\"16\" height=\"12\" border=\"0\" "
                      "align=\"absmiddle\"></a>\r\n</body>\r\n</html>");
    QTest::newRow("tags alone on their lines")
        << QByteArray("<head>\n</head>\n<body>\n</body>\n")
        << "<head>\r\n" + head + "</head>\r\n<body>\r\n" + show + "</body>\r\n";
    // With neither tag only the line ends change; the page is still rewritten.
    QTest::newRow("neither tag") << QByteArray("a\nb\rc\r\nd") << QByteArray("a\r\nb\r\nc\r\nd");
    QTest::newRow("head only") << QByteArray("<head></head>\n<p>")
                               << "<head>" + head + "</head>\r\n<p>";
    QTest::newRow("body only") << QByteArray("<body>x</body>") << "<body>x" + show + "</body>";
    // Only the first of each tag gets a snippet; the second copy is left as it is.
    QTest::newRow("two of each") << QByteArray("</head></head>\n</body></body>")
                                 << head + "</head></head>\r\n" + show + "</body></body>";
    // Each tag is found on its own, so the body tag coming first does not stop the head snippet.
    QTest::newRow("body before head")
        << QByteArray("</body>\n</head>") << show + "</body>\r\n" + head + "</head>";
    // Tags are matched in any letter case and are written back in lower case, as "</head>" and
    // "</body>".
    QTest::newRow("upper and mixed case")
        << QByteArray("</HEAD>\n</Body>") << head + "</head>\r\n" + show + "</body>";
    // The first match is taken whatever its case, and it is the one lowered.
    QTest::newRow("first tag taken whatever its case")
        << QByteArray("</HeAd></head>") << head + "</head></head>";
    // None of these is a tag, including the last, which lacks its closing bracket at the end of
    // the page; the bytes come back unchanged.
    QTest::newRow("near misses")
        << QByteArray("</heads> </hea> < /head> </\xC8\xC5\xC1\xC4> </head")
        << QByteArray("</heads> </hea> < /head> </\xC8\xC5\xC1\xC4> </head");
    QTest::newRow("tag at the very end") << QByteArray("x</body>") << "x" + show + "</body>";
    // The lone CR becomes CR LF before the head snippet is put in front of the tag.
    QTest::newRow("lone CR before tag") << QByteArray("a\r</head>") << "a\r\n" + head + "</head>";
    QTest::newRow("empty page") << QByteArray() << QByteArray();
    QTest::newRow("already CR LF") << QByteArray("a\r\n\r\nb\r\n") << QByteArray("a\r\n\r\nb\r\n");
    QTest::newRow("lone CR at the end") << QByteArray("a\r") << QByteArray("a\r\n");
    QTest::newRow("lone LF at the start") << QByteArray("\na") << QByteArray("\r\na");
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QByteArray("a\r\n\r\nb");
    // Only CR followed by LF is a pair: LF then CR is two line ends, and "\r\n\n\r" below is
    // three.
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
    QTest::newRow("CR LF LF CR") << QByteArray("\r\n\n\r") << QByteArray("\r\n\r\n\r\n");
    QTest::newRow("last line without end") << QByteArray("a\nb") << QByteArray("a\r\nb");
    QTest::newRow("last line with end") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("blank lines") << QByteArray("a\n\n\nb") << QByteArray("a\r\n\r\n\r\nb");
    // A byte-order mark, NUL and invalid UTF-8 bytes pass through; the NUL after the last line end
    // is kept too, which is why Bytes is needed.
    QTest::newRow("BOM, NUL and non-UTF-8 bytes")
        << Bytes("\xEF\xBB\xBF<p>\xE9\0\xFF\x80</head>\n\0")
        << Bytes("\xEF\xBB\xBF<p>\xE9\0\xFF\x80") + head + Bytes("</head>\r\n\0");
}

void TestPageEnabler::rewritePageText()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, expected);
    // The whole output is compared byte for byte, so misplaced snippets and stray CRs both fail.
    QCOMPARE(RewritePageText(page), expected);
}

void TestPageEnabler::chooseBackupName_data()
{
    QTest::addColumn<QStringList>("taken");
    // passes is how many times the pending-event callback ran during the search.
    QTest::addColumn<int>("makeable"); // candidates bak0 .. bak<makeable-1> can be made
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("passes");

    // bak0 to bak9 all taken, so the search has to go on to a two-digit number.
    QStringList upToNine;
    for (int k = 0; k <= 9; ++k)
        upToNine << QStringLiteral("P.bak%1").arg(k);

    // One pass per candidate tried: the first free name costs one.
    QTest::newRow("first free") << QStringList() << 100 << "P.bak0" << 1;
    // Only the exact name P.bak<n> counts as taken; P.bak00 and others with the same start do not
    // stand for bak0.
    QTest::newRow("other names do not count")
        << QStringList{"P", "P.bak", "P.bak00", "Q.bak0"} << 100 << "P.bak0" << 1;
    // bak0 is taken and bak1 is free, so the search stops after two candidates and never reaches
    // the taken bak2.
    QTest::newRow("gap filled") << QStringList{"P.bak0", "P.bak2"} << 100 << "P.bak1" << 2;
    // Eleven candidates, bak0 to bak10, so numbers are not limited to one digit.
    QTest::newRow("past nine") << upToNine << 100 << "P.bak10" << 11;
    // When bak0 cannot be made, the search gives up with no result and no pass: the pass only
    // follows a name that can be made.
    QTest::newRow("nothing can be made") << QStringList() << 0 << QString() << 0;
    // bak0 and bak1 are taken and bak2 cannot be made, so there is no result after two passes.
    QTest::newRow("cannot be made after two taken")
        << QStringList{"P.bak0", "P.bak1"} << 2 << QString() << 2;
}

void TestPageEnabler::chooseBackupName()
{
    QFETCH(QStringList, taken);
    QFETCH(int, makeable);
    QFETCH(QString, expected);
    QFETCH(int, passes);

    int passCount = 0;
    // Reads the number after the last ".bak": "P.bak10" gives 10, which is compared with makeable.
    const auto canMake = [makeable](const QString &name) {
        return name.mid(name.lastIndexOf(QStringLiteral(".bak")) + 4).toInt() < makeable;
    };
    const auto exists = [&taken](const QString &name) { return taken.contains(name); };
    const std::optional<BackupName> name =
        ChooseBackupName(QStringLiteral("P"), canMake, exists, [&passCount] { ++passCount; });

    // The name and the number in BackupName must agree, and a result must come exactly when a name
    // is expected.
    QCOMPARE(name ? name->name : QString(), expected);
    QCOMPARE(name.has_value(), !expected.isEmpty());
    if (name)
        QCOMPARE(QStringLiteral("P.bak%1").arg(name->number), expected);
    QCOMPARE(passCount, passes);
}

void TestPageEnabler::chooseBackupNameAsksInOrder()
{
    QStringList calls;
    const auto canMake = [&calls](const QString &name) {
        calls << "make " + name;
        return true;
    };
    const auto exists = [&calls](const QString &name) {
        calls << "exists " + name;
        return name == QLatin1String("index.html.bak0");
    };
    // Each candidate is asked in the order can-make, pass, then exists. bak0 exists, so bak1
    // follows, and the search stops there without asking about bak2.
    const std::optional<BackupName> name = ChooseBackupName(QStringLiteral("index.html"), canMake,
                                                            exists, [&calls] { calls << "pass"; });

    QCOMPARE(name ? name->name : QString(), QStringLiteral("index.html.bak1"));
    QCOMPARE(calls, (QStringList{"make index.html.bak0", "pass", "exists index.html.bak0",
                                 "make index.html.bak1", "pass", "exists index.html.bak1"}));
    // Without a pending-pass callback the search works the same.
    QCOMPARE(ChooseBackupName(QStringLiteral("index.html"), canMake, exists)->name,
             QStringLiteral("index.html.bak1"));
}

void TestPageEnabler::enablePage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The page has no second name, so it is replaced as a whole and its old file becomes the
    // backup.
    const QString page = dir.filePath("index.html");
    WriteFile(page, kPage);

    const QDateTime modifiedBefore = QFileInfo(page).lastModified();

    const PageResult result = EnablePage(page);

    QCOMPARE(result.outcome.kind, OutcomeKind::Done);
    QCOMPARE(result.outcome.backupPath, dir.filePath("index.html.bak0"));
    QVERIFY(result.outcome.ok());
    // The page as it was is the backup itself, not a copy: it keeps its time.
    QCOMPARE(QFileInfo(result.outcome.backupPath).lastModified(), modifiedBefore);
    // Exactly two entries: the rewritten page and bak0 holding the old bytes, and no leftover
    // names.
    const QMap<QString, QByteArray> expected = {
        {"index.html", "file <html>\r\n<head><title>Album</title>" + HeadSnippet() +
                           "</head>\r\n<body>\r\n<p>Photos</p>\r\n" + SlideshowSnippet() +
                           "</body>\r\n</html>\r\n"},
        {"index.html.bak0", "file " + kPage},
    };
    QCOMPARE(Snapshot(dir.path()), expected);
}

void TestPageEnabler::enablePageTwice()
{
    // Nothing stops a page from being enabled twice: the second run adds both snippets again and
    // backs up the once-enabled text.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    WriteFile(page, kPage);

    QCOMPARE(EnablePage(page).outcome.kind, OutcomeKind::Done);
    const QByteArray once = ReadFile(page);
    const PageResult second = EnablePage(page);

    QCOMPARE(second.outcome.kind, OutcomeKind::Done);
    // bak0 is taken by the first run, so the second backup is bak1.
    QCOMPARE(second.outcome.backupPath, dir.filePath("index.html.bak1"));
    QCOMPARE(ReadFile(dir.filePath("index.html.bak0")), kPage);
    QCOMPARE(ReadFile(dir.filePath("index.html.bak1")), once);
    const QByteArray twice = ReadFile(page);
    // The second snippets go right before the same tags, so each pair of snippets sits together in
    // front of its tag.
    QVERIFY(twice.contains(HeadSnippet() + HeadSnippet() + "</head>\r\n<body>"));
    QVERIFY(twice.contains(SlideshowSnippet() + SlideshowSnippet() + "</body>\r\n</html>"));
    QCOMPARE(twice.count(HeadSnippet()), 2);
    QCOMPARE(twice.count(SlideshowSnippet()), 2);
}

void TestPageEnabler::enablePageLargePages_data()
{
    QTest::addColumn<QByteArray>("page");

    // Larger than the pieces the files are written in, so pieces are joined and split.
    const QByteArray endings[] = {"\n", "\r", "\r\n", "\r\r\n", "\n\r"};
    QByteArray shortLines = "<html><head><title>Big</title></head>\n<body>\n";
    QByteArray mixedLines = shortLines;
    // Lines are added until the page passes 700 KiB; the mixed page takes its line ends in turn
    // from the five kinds, by i % 5.
    for (int i = 0; shortLines.size() < 700 * 1024; ++i) {
        const QByteArray line = "<p><a href=\"p" + QByteArray::number(i) + ".html\">Photo</a></p>";
        shortLines += line + "\n";
        mixedLines += line + endings[i % 5];
    }
    QTest::newRow("many short lines") << shortLines + "</body></html>\n";
    // Upper-case BODY and no final line end.
    QTest::newRow("mixed line ends") << mixedLines + "</BODY></html>";
    QTest::newRow("one long line")
        << "<html><head></head><body>" + QByteArray(700 * 1024, 'x') + "</body></html>";
    // The new text goes out in pieces of a megabyte and the page is scanned in stretches of
    // sixteen: a CR LF pair across every cut, and the tags across the stretch's end.
    QByteArray cut(17 << 20, 'x');
    // A CR as the last byte of each megabyte and an LF as the first byte of the next, so every
    // pair is split at a megabyte boundary.
    for (qsizetype at = 1 << 20; at < cut.size(); at += 1 << 20) {
        cut[at - 1] = '\r';
        cut[at] = '\n';
    }
    // Starts 3 bytes before the 16 MiB mark, so the tag's 7 bytes lie across it; this overwrites
    // the pair at that mark.
    cut.replace((16 << 20) - 3, 7, "</HEAD>");
    // Starts 9 bytes past the mark, 5 bytes after the head tag's end, so both tags fall near the
    // end of one stretch and the start of the next.
    cut.replace((16 << 20) + 9, 7, "</body>");
    QTest::newRow("pieces and stretches cut through pairs and tags") << cut;
}

void TestPageEnabler::enablePageLargePages()
{
    QFETCH(QByteArray, page);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("index.html");
    WriteFile(path, page);

    const PageResult result = EnablePage(path);

    QCOMPARE(result.outcome.kind, OutcomeKind::Done);
    // The backup holds the input exactly, and the page equals the model's rewrite.
    QVERIFY(ReadFile(result.outcome.backupPath) == page);
    QVERIFY(ReadFile(path) == ReferenceRewrite(page));
}

void TestPageEnabler::rewriteAgreesWithTheReference_data()
{
    QTest::addColumn<QByteArray>("page");

    // A tag at every place of a sixteen-byte block, and across two blocks.
    for (int at = 0; at < 40; ++at) {
        // at bytes before the head tag move it through each offset from 0 to 39. A CR then at % 7
        // LFs gives pairs and lone CRs, and the trailing run of z bytes varies the length.
        const QByteArray before(at, 'a');
        QTest::addRow("tag at %d", at) << before + "</HeAd>\r" + QByteArray(at % 7, '\n') +
                                              "</bOdY>" + QByteArray(33 - at % 33, 'z');
    }
    // Runs of line ends long enough to overflow a byte lane of the vector count many times.
    for (const QByteArray &end : {QByteArray("\n"), QByteArray("\r"), QByteArray("\r\n")}) {
        QTest::addRow("run of %d-byte line ends", int(end.size()))
            << "<head></head>" + end.repeated(70000) + "<body></body>" + end.repeated(4097);
    }
    // Pages made of the bytes that matter, in a fixed random order.
    QRandomGenerator random(20261212);
    const QByteArray pieces[] = {"\r",      "\n",      "\r\n",    "<",    "/", "</head>",
                                 "</body>", "</HEAD>", "</Body>", "head", "x", QByteArray("\0", 1),
                                 "\xE9",    ">"};
    // The generator's seed is fixed, so the same pages come every run. The first 140 are under 120
    // bytes and the last 10 reach up to 40000.
    for (int i = 0; i < 150; ++i) {
        QByteArray page;
        const int length = int(random.bounded(i < 140 ? 120 : 40000));
        while (page.size() < length)
            page += pieces[random.bounded(int(std::size(pieces)))];
        QTest::addRow("generated %d", i) << page;
    }
}

void TestPageEnabler::rewriteAgreesWithTheReference()
{
    QFETCH(QByteArray, page);
    // RewritePageText must equal the model for every generated shape.
    QVERIFY(RewritePageText(page) == ReferenceRewrite(page));
}

void TestPageEnabler::enablePageWithAWrongCount_data()
{
    QTest::addColumn<qsizetype>("skew");
    QTest::newRow("one byte too many") << qsizetype(1);
    QTest::newRow("one byte too few") << qsizetype(-1);
    QTest::newRow("far too few") << qsizetype(-4000);
}

// The size EnablePage computes for the rewrite is put off by skew, so the written size no longer
// matches the prediction.
void TestPageEnabler::enablePageWithAWrongCount()
{
    QFETCH(qsizetype, skew);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    // Long enough for the vector loops, with line ends that grow.
    const QByteArray bytes = kPage + QByteArray("<p>photo</p>\n").repeated(400);
    WriteFile(page, bytes);

    page_enabler_testing::SetComputedSizeSkew(skew);
    const PageResult result = EnablePage(page);
    // The in-memory rewrite runs under the same skew, and as checked below it gives nothing.
    const QByteArray inMemory = RewritePageText(bytes);
    // Put back before any QCOMPARE can return, so a failure here does not leave the skew set for
    // later tests.
    page_enabler_testing::SetComputedSizeSkew(0);

    // An internal error of that page: reported, the page untouched, nothing else left.
    QCOMPARE(result.outcome.kind, OutcomeKind::CannotWrite);
    // The mismatch is reported as an internal error, not as a file-system errno.
    QCOMPARE(result.outcome.error, FileResult::kInternalError);
    QVERIFY(result.outcome.backupPath.isEmpty());
    QCOMPARE(Snapshot(dir.path()), (QMap<QString, QByteArray>{{"index.html", "file " + bytes}}));
    QVERIFY(inMemory.isEmpty());
}

void TestPageEnabler::enablePageSkipsTakenNames_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("danglingLinks");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("passes");

    // One pass per candidate (two here); then, for a page of less than a megabyte, one each after
    // it is read, scanned and written, one between reading and writing, and one after the file
    // that came out of the page's place is read back to be checked.
    QTest::newRow("gap") << QStringList{"index.html.bak0", "index.html.bak2"} << QStringList()
                         << QStringList() << "index.html.bak1" << 7;
    // bak0 is a folder holding more folders; it counts as taken like a file.
    QTest::newRow("folder chain") << QStringList() << QStringList{"index.html.bak0/a/b"}
                                  << QStringList() << "index.html.bak1" << 7;
    // A link whose target is missing still takes the name: a free name must not have even a
    // dangling link under it.
    QTest::newRow("dangling link") << QStringList() << QStringList()
                                   << QStringList{"index.html.bak0"} << "index.html.bak1" << 7;
}

void TestPageEnabler::enablePageSkipsTakenNames()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, danglingLinks);
    QFETCH(QString, expected);
    QFETCH(int, passes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    WriteFile(page, kPage);
    for (const QString &name : files)
        WriteFile(dir.filePath(name), "old backup");
    for (const QString &path : folders)
        QVERIFY(QDir(dir.path()).mkpath(path));
    for (const QString &name : danglingLinks)
        QVERIFY(QFile::link(dir.filePath("nowhere/" + name), dir.filePath(name)));
    // Built from the folder before the run, so the files, folders and links put there must all
    // survive unchanged.
    QMap<QString, QByteArray> expectedEntries = Snapshot(dir.path());
    expectedEntries.insert("index.html", "file " + RewritePageText(kPage));
    expectedEntries.insert(expected, "file " + kPage);

    int passCount = 0;
    const PageResult result = EnablePage(page, [&passCount] { ++passCount; });

    QCOMPARE(result.outcome.kind, OutcomeKind::Done);
    QCOMPARE(result.outcome.backupPath, dir.filePath(expected));
    QCOMPARE(passCount, passes);
    QCOMPARE(Snapshot(dir.path()), expectedEntries);
}

enum class Fixture {
    // Each value sets up one way for EnablePage to fail or to be refused.
    NoPage,
    PageIsFolder,
    PageIsPipe,
    DanglingLinkPage,
    BackupNameTooLong,
    DiskFullForNewPage,
    DiskFullForBackupOfLinkedPage,
    DiskFullForLinkedPage,
};

void TestPageEnabler::enablePageFailures_data()
{
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<OutcomeKind>("failure");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("backupMade");

    // The message for a full disk, which three rows expect as their reason.
    const QString noSpace = qt_error_string(ENOSPC);
    QTest::newRow("no page") << Fixture::NoPage << OutcomeKind::Missing << qt_error_string(ENOENT)
                             << false;
    // A folder is refused before it is read, and no errno is given.
    QTest::newRow("page is a folder")
        << Fixture::PageIsFolder << OutcomeKind::NotRegularFile << QString() << false;
    // Opened for reading, it would block the walk for ever.
    QTest::newRow("page is a named pipe")
        << Fixture::PageIsPipe << OutcomeKind::NotRegularFile << QString() << false;
    // The link is followed, so a page whose target is gone is missing, with ENOENT.
    QTest::newRow("page is a dangling link")
        << Fixture::DanglingLinkPage << OutcomeKind::Missing << qt_error_string(ENOENT) << false;
    // A link with a name so long that no backup name can be made beside it, while its target could
    // be written.
    QTest::newRow("backup cannot be written") << Fixture::BackupNameTooLong << OutcomeKind::NoBackup
                                              << qt_error_string(ENAMETOOLONG) << false;
    // The new page is written in full before the old one becomes the backup.
    QTest::newRow("disk full for the new page")
        << Fixture::DiskFullForNewPage << OutcomeKind::CannotWrite << noSpace << false;
    // A page with a second name is written over in place, after a copy as its backup.
    QTest::newRow("disk full for the backup of a page with two names")
        << Fixture::DiskFullForBackupOfLinkedPage << OutcomeKind::NoBackup << noSpace << false;
    // The backup copy is complete, so it stays and is reported, and the page is put back as it
    // was.
    QTest::newRow("disk full for a page with two names, put back")
        << Fixture::DiskFullForLinkedPage << OutcomeKind::CannotWrite << noSpace << true;
}

void TestPageEnabler::enablePageFailures()
{
    QFETCH(Fixture, fixture);
    QFETCH(OutcomeKind, failure);
    QFETCH(QString, reason);
    QFETCH(bool, backupMade);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString name = QStringLiteral("index.html");
    // Only the disk-full fixtures create a FullDisk; reset after the run gives the room back
    // before Snapshot reads the folder.
    std::optional<FullDisk> disk;
    switch (fixture) {
    case Fixture::NoPage:
        break;
    case Fixture::PageIsFolder:
        QVERIFY(QDir(dir.path()).mkpath(name + "/inner"));
        break;
    case Fixture::PageIsPipe:
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(name)).constData(), 0644), 0);
        break;
    case Fixture::DanglingLinkPage:
        QVERIFY(QFile::link(dir.filePath("gone.html"), dir.filePath(name)));
        break;
    case Fixture::BackupNameTooLong:
        WriteFile(dir.filePath("real.html"), kPage);
        // A page name long enough that no backup name fits beside it, while the real file it links
        // to has a short name.
        name = QString(246, QLatin1Char('p')) + ".html";
        QVERIFY(QFile::link(dir.filePath("real.html"), dir.filePath(name)));
        break;
    case Fixture::DiskFullForNewPage:
        WriteFile(dir.filePath(name), kPage);
        disk.emplace(kPage.size());
        break;
    case Fixture::DiskFullForBackupOfLinkedPage:
    case Fixture::DiskFullForLinkedPage:
        WriteFile(dir.filePath(name), kPage);
        QCOMPARE(::link(QFile::encodeName(dir.filePath(name)).constData(),
                        QFile::encodeName(dir.filePath("album.html")).constData()),
                 0);
        // Room for half the backup; or for the whole backup, then one failed write of the page
        // and room again to put it back.
        if (fixture == Fixture::DiskFullForBackupOfLinkedPage)
            disk.emplace(kPage.size() / 2);
        else
            disk.emplace(kPage.size(), true);
        break;
    }
    const QString page = dir.filePath(name);
    // The expected folder is the folder before the run, plus the backup where one is kept, so a
    // failure leaves nothing else behind.
    QMap<QString, QByteArray> expectedEntries = Snapshot(dir.path());
    if (backupMade)
        expectedEntries.insert(name + ".bak0", "file " + kPage);

    const PageResult result = EnablePage(page);
    disk.reset();

    QCOMPARE(result.outcome.kind, failure);
    // An error of 0 is compared as an empty reason; otherwise errno is turned into its message
    // text.
    QCOMPARE(result.outcome.error == 0 ? QString() : qt_error_string(result.outcome.error), reason);
    QCOMPARE(result.outcome.backupPath, backupMade ? page + ".bak0" : QString());
    QCOMPARE(Snapshot(dir.path()), expectedEntries);
}

void TestPageEnabler::enablePageFolderGoneDuringSearch_data()
{
    QTest::addColumn<bool>("firstNameTaken");

    // Gone before the free name is written / gone before the next name can be made.
    QTest::newRow("first name free") << false;
    QTest::newRow("first name taken") << true;
}

void TestPageEnabler::enablePageFolderGoneDuringSearch()
{
    QFETCH(bool, firstNameTaken);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("site"));
    WriteFile(dir.filePath("site/index.html"), kPage);
    if (firstNameTaken)
        WriteFile(dir.filePath("site/index.html.bak0"), "old backup");
    QMap<QString, QByteArray> expectedEntries;
    const QMap<QString, QByteArray> before = Snapshot(dir.path());
    // After the run the folder is under its new name with every entry as before: nothing was
    // written into it.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        expectedEntries.insert(QString(it.key()).replace("site", "moved"), it.value());

    // The folder is moved away while pending events run during the search.
    const auto moveFolder = [&dir] {
        // Once the folder is gone, the search itself has no folder to look in, and the page cannot
        // be read.
        if (QFileInfo::exists(dir.filePath("site")))
            QVERIFY(QDir(dir.path()).rename("site", "moved"));
    };
    const PageResult result = EnablePage(dir.filePath("site/index.html"), moveFolder);

    // The page is read after the search: it is gone with its folder.
    QCOMPARE(result.outcome.kind, OutcomeKind::Missing);
    QVERIFY(!result.outcome.ok());
    QVERIFY(result.outcome.backupPath.isEmpty());
    QCOMPARE(Snapshot(dir.path()), expectedEntries);
}

void TestPageEnabler::enablePageKeepsPermissions_data()
{
    QTest::addColumn<int>("mode");

    QTest::newRow("0640") << 0640;
    QTest::newRow("0600") << 0600;
    QTest::newRow("0644") << 0644;
    QTest::newRow("0444") << 0444;
    QTest::newRow("0750") << 0750;
}

void TestPageEnabler::enablePageKeepsPermissions()
{
    QFETCH(int, mode);
    // Turns an octal mode into Qt flags: i = 0, 1, 2 gives read, write and exec, shifted by 6 for
    // owner and 3 for group. 0640 gives ReadOwner, WriteOwner and ReadGroup.
    const auto permissions = [](int bits) {
        QFileDevice::Permissions result;
        const int owner[] = {QFileDevice::ReadOwner, QFileDevice::WriteOwner,
                             QFileDevice::ExeOwner};
        const int group[] = {QFileDevice::ReadGroup, QFileDevice::WriteGroup,
                             QFileDevice::ExeGroup};
        const int other[] = {QFileDevice::ReadOther, QFileDevice::WriteOther,
                             QFileDevice::ExeOther};
        for (int i = 0; i < 3; ++i) {
            const int bit = 4 >> i;
            if (bits & (bit << 6))
                result |= QFileDevice::Permission(owner[i]);
            if (bits & (bit << 3))
                result |= QFileDevice::Permission(group[i]);
            if (bits & bit)
                result |= QFileDevice::Permission(other[i]);
        }
        return result;
    };
    // Qt's User flags describe what the running user may do, not the stored mode, so they are
    // masked out of both sides.
    const QFileDevice::Permissions user =
        QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    WriteFile(page, kPage);
    QVERIFY(QFile::setPermissions(page, permissions(mode)));

    const PageResult result = EnablePage(page);

    QCOMPARE(result.outcome.kind, OutcomeKind::Done);
    // Even the 0444 page, which its owner cannot write, is enabled and keeps its mode.
    QCOMPARE(ReadFile(page), RewritePageText(kPage));
    QCOMPARE(QFile::permissions(page) & ~user, permissions(mode));
    // The backup keeps the page's mode as well.
    QCOMPARE(QFile::permissions(result.outcome.backupPath) & ~user, permissions(mode));
}

void TestPageEnabler::enablePageKeepsTheOwner()
{
    // Giving a file to another user needs root, so the test is skipped otherwise.
    if (::geteuid() != 0)
        QSKIP("only an administrator can give a file to another user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    WriteFile(page, kPage);
    QCOMPARE(::chown(QFile::encodeName(page).constData(), 4321, 4322), 0);

    const PageResult result = EnablePage(page);

    QCOMPARE(result.outcome.kind, OutcomeKind::Done);
    QCOMPARE(ReadFile(page), RewritePageText(kPage));
    for (const QString &path : {page, result.outcome.backupPath}) {
        // Both the new page and the backup keep the uid and gid given to the page before the run.
        QCOMPARE(QFileInfo(path).ownerId(), 4321u);
        QCOMPARE(QFileInfo(path).groupId(), 4322u);
    }
}

void TestPageEnabler::enablePageThroughSymlink()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("site"));
    QVERIFY(QDir(dir.path()).mkdir("store"));
    WriteFile(dir.filePath("store/real.html"), kPage);
    // A relative link in site to the real file in store.
    QVERIFY(QFile::link("../store/real.html", dir.filePath("site/index.html")));
    const QString linkTarget = QFileInfo(dir.filePath("site/index.html")).symLinkTarget();

    // The link is followed for reading and writing, while the backup is named after the link.
    const PageResult result = EnablePage(dir.filePath("site/index.html"));

    QCOMPARE(result.outcome.kind, OutcomeKind::Done);
    QCOMPARE(result.outcome.backupPath, dir.filePath("site/index.html.bak0"));
    // The link stays a link, its target holds the rewrite, and the backup is a separate file
    // beside the link with the old text.
    const QMap<QString, QByteArray> expected = {
        {"site", "folder"},
        {"site/index.html", "link to " + linkTarget.toUtf8()},
        {"site/index.html.bak0", "file " + kPage},
        {"store", "folder"},
        {"store/real.html", "file " + RewritePageText(kPage)},
    };
    QCOMPARE(Snapshot(dir.path()), expected);
}

// The page in UTF-16 or UTF-32, with or without a byte-order mark.
QByteArray Encoded(const QByteArray &ascii, int width, bool bigEndian, bool mark)
{
    QByteArray out;
    // Writes one code unit in width bytes, low byte first or high byte first. For width 2
    // big-endian, 'A' (0x41) gives 00 41.
    const auto put = [&](uint c) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            out += char((c >> shift) & 0xFF);
        }
    };
    // The mark is U+FEFF, written in the same width and byte order as the text.
    if (mark)
        put(0xFEFF);
    for (const char c : ascii)
        put(uchar(c));
    return out;
}

void TestPageEnabler::detectWideText_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<WideText>("expected");

    QTest::newRow("ascii") << kPage << WideText::None;
    // A UTF-8 byte-order mark is still narrow text and is rewritten as bytes.
    QTest::newRow("utf-8 with a mark") << "\xEF\xBB\xBF" + kPage << WideText::None;
    QTest::newRow("latin-1") << QByteArray("<p>caf\xE9 \xE0 la cr\xE8me</p></body>")
                             << WideText::None;
    // Three zero bytes in a long page are not enough to call it wide text.
    QTest::newRow("a few zero bytes") << kPage + QByteArray(3, '\0') + kPage << WideText::None;
    QTest::newRow("empty") << QByteArray() << WideText::None;
    QTest::newRow("utf-16 le, mark") << Encoded(kPage, 2, false, true) << WideText::Utf16;
    QTest::newRow("utf-16 be, mark") << Encoded(kPage, 2, true, true) << WideText::Utf16;
    // Wide text is found without a mark too, in either byte order.
    QTest::newRow("utf-16 le, no mark") << Encoded(kPage, 2, false, false) << WideText::Utf16;
    QTest::newRow("utf-16 be, no mark") << Encoded(kPage, 2, true, false) << WideText::Utf16;
    QTest::newRow("utf-32 le, mark") << Encoded(kPage, 4, false, true) << WideText::Utf32;
    QTest::newRow("utf-32 be, no mark") << Encoded(kPage, 4, true, false) << WideText::Utf32;
}

void TestPageEnabler::detectWideText()
{
    QFETCH(QByteArray, page);
    QFETCH(WideText, expected);
    QCOMPARE(DetectWideText(page), expected);
}

void TestPageEnabler::enablePageLeavesUnfitPagesAlone_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<OutcomeKind>("failure");

    // A page with neither end tag is refused as NoEndTags rather than rewritten for line ends
    // alone.
    QTest::newRow("no end tags") << QByteArray("<html>\n<p>only text</p>\n</html>\n")
                                 << OutcomeKind::NoEndTags;
    QTest::newRow("empty page") << QByteArray() << OutcomeKind::NoEndTags;
    // UTF-16 and UTF-32 pages are refused with their own outcomes, and no byte of them is
    // rewritten.
    QTest::newRow("utf-16") << Encoded(kPage, 2, false, true) << OutcomeKind::Utf16Text;
    QTest::newRow("utf-16 without a mark")
        << Encoded(kPage, 2, true, false) << OutcomeKind::Utf16Text;
    QTest::newRow("utf-32") << Encoded(kPage, 4, false, true) << OutcomeKind::Utf32Text;
}

void TestPageEnabler::enablePageLeavesUnfitPagesAlone()
{
    QFETCH(QByteArray, page);
    QFETCH(OutcomeKind, failure);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("index.html");
    WriteFile(path, page);

    const PageResult result = EnablePage(path);

    QCOMPARE(result.outcome.kind, failure);
    // A refused page has no backup path and leaves the folder exactly as it was.
    QVERIFY(result.outcome.backupPath.isEmpty());
    // Exactly as it was, and no backup.
    QCOMPARE(Snapshot(dir.path()), (QMap<QString, QByteArray>{{"index.html", "file " + page}}));
}

void TestPageEnabler::enablePageWithOneEndTag_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("head");
    QTest::addColumn<bool>("body");

    // A single end tag is enough to enable a page; the result says which snippets were placed.
    QTest::newRow("head only") << QByteArray("<head></head>\n<p>x</p>\n") << true << false;
    QTest::newRow("body only") << QByteArray("<p>x</p>\n</BODY>\n") << false << true;
}

void TestPageEnabler::enablePageWithOneEndTag()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, head);
    QFETCH(bool, body);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("index.html");
    WriteFile(path, page);

    const PageResult result = EnablePage(path);

    QCOMPARE(result.outcome.kind, OutcomeKind::Done);
    QCOMPARE(result.headSnippetPlaced, head);
    QCOMPARE(result.slideshowSnippetPlaced, body);
    // The page gets the rewrite, and the backup gets its old text.
    QCOMPARE(ReadFile(path), RewritePageText(page));
    QCOMPARE(ReadFile(result.outcome.backupPath), page);
}

void TestPageEnabler::enablePageKeepsHardLinks()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    const QString other = dir.filePath("album.html");
    WriteFile(page, kPage);
    // album.html is a second name for the same file, so replacing index.html by a new file would
    // leave album.html holding the old text.
    QCOMPARE(::link(QFile::encodeName(page).constData(), QFile::encodeName(other).constData()), 0);

    const PageResult result = EnablePage(page);

    QCOMPARE(result.outcome.kind, OutcomeKind::Done);
    // Both names show the rewrite, and the backup is a separate file with the old text.
    QCOMPARE(Snapshot(dir.path()), (QMap<QString, QByteArray>{
                                       {"album.html", "file " + RewritePageText(kPage)},
                                       {"index.html", "file " + RewritePageText(kPage)},
                                       {"index.html.bak0", "file " + kPage},
                                   }));
    struct stat pageStat, otherStat;
    QCOMPARE(::stat(QFile::encodeName(page).constData(), &pageStat), 0);
    QCOMPARE(::stat(QFile::encodeName(other).constData(), &otherStat), 0);
    // Still one inode under both names: the page was written in place, not replaced.
    QCOMPARE(pageStat.st_ino, otherStat.st_ino);
}

void TestPageEnabler::enablePageWithoutLinks_data()
{
    QTest::addColumn<int>("missing"); // 1: no files without a name, 2: nor exchanges, 3: nor links

    QTest::newRow("no files without a name") << 1;
    QTest::newRow("nor exchanges of two names") << 2;
    QTest::newRow("nor links") << 3;
}

void TestPageEnabler::enablePageWithoutLinks()
{
    QFETCH(int, missing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    WriteFile(page, kPage);
    PageResult result;
    {
        // The rules stay in force for this block only. Each row adds one failing call to the
        // previous row's, and the "-" rules stand for no fault in rows that leave one out.
        const FailingCalls fileSystem{
            {"openat:unnamed", EOPNOTSUPP},
            {missing >= 2 ? "renameat2:exchange" : "-", EINVAL},
            {missing >= 3 ? "linkat" : "-", EPERM},
        };
        result = EnablePage(page);
    }

    // Enabled all the same, and no temporary name is left behind.
    QCOMPARE(result.outcome.kind, OutcomeKind::Done);
    // Each way round succeeds, and no hidden leftover name is left in the folder.
    QCOMPARE(Snapshot(dir.path()), (QMap<QString, QByteArray>{
                                       {"index.html", "file " + RewritePageText(kPage)},
                                       {"index.html.bak0", "file " + kPage},
                                   }));
}

// The ways another program or another copy can get in during a run.
enum class Event { EditByRename, Touch, EditInPlaceTimePutBack, BackupNameClaimed };

void TestPageEnabler::enablePageWithAnEventAtEveryStep_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("nth");
    QTest::addColumn<Event>("event");
    QTest::addColumn<OutcomeKind>("failure");

    // The folder, named as the page's and as its file's, is opened twice to be locked first.
    const struct {
        const char *call;
        int nth;
        const char *step;
    } steps[] = {
        {"openat", 3, "the new page is made"},
        {"fchown", 1, "it is given the owner"},
        {"write", 1, "it is written"},
        {"fchmod", 1, "it is given the mode"},
        {"fsync", 1, "it is synced"},
        {"linkat", 1, "it takes the backup name"},
        {"renameat2", 1, "it is exchanged with the page"},
    };
    // Before the folder is taken, the page has not been read: the edit is what gets enabled.
    QTest::newRow("saved by rename before the folder is taken")
        << "flock" << 1 << Event::EditByRename << OutcomeKind::Done;
    for (const auto &step : steps) {
        // At every later step an edit saved by rename is caught, and the run gives up with
        // ChangedMeanwhile.
        QTest::addRow("saved by rename before %s", step.step)
            << step.call << step.nth << Event::EditByRename << OutcomeKind::ChangedMeanwhile;
        // Only the bytes tell a change: a touch changes none, and the page is enabled.
        QTest::addRow("touched before %s", step.step)
            << step.call << step.nth << Event::Touch << OutcomeKind::Done;
        // Even right before the exchange: the file that comes out is read again to the byte.
        QTest::addRow("written over, time put back, before %s", step.step)
            << step.call << step.nth << Event::EditInPlaceTimePutBack
            << OutcomeKind::ChangedMeanwhile;
    }
    // Another copy writes bak0 just before it is taken: the run goes on to bak1 and still
    // succeeds.
    QTest::newRow("another copy claims the backup name")
        << "linkat" << 1 << Event::BackupNameClaimed << OutcomeKind::Done;
}

void TestPageEnabler::enablePageWithAnEventAtEveryStep()
{
    QFETCH(QString, call);
    QFETCH(int, nth);
    QFETCH(Event, event);
    QFETCH(OutcomeKind, failure);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    WriteFile(page, kPage);
    // The same size, so that only the time or the status change tells.
    const QByteArray edited = QByteArray(kPage).replace("Photos", "Images");
    // Set when the hook runs, so a row whose call never happens fails rather than passing
    // unchecked.
    bool happened = false;

    PageResult result;
    {
        // The hook runs once, before the nth call of that name, while other is alive.
        const BeforeCall other(call.toStdString(), nth, [&] {
            happened = true;
            switch (event) {
            case Event::EditByRename:
                EditAsOtherProgram(page, OtherProgramEdit::SaveByRename, edited);
                break;
            case Event::Touch:
                EditAsOtherProgram(page, OtherProgramEdit::Touch, edited);
                break;
            case Event::EditInPlaceTimePutBack:
                EditAsOtherProgram(page, OtherProgramEdit::WriteInPlaceTimePutBack, edited);
                break;
            case Event::BackupNameClaimed:
                WriteFile(dir.filePath("index.html.bak0"), "another copy's backup");
                break;
            }
        });
        result = EnablePage(page);
    }

    QVERIFY(happened);
    QCOMPARE(result.outcome.kind, failure);
    QMap<QString, QByteArray> expected;
    switch (event) {
    case Event::EditByRename:
    case Event::EditInPlaceTimePutBack:
        // Only the row before the folder is taken ends Done after a rename, and the edit then
        // becomes both the enabled page and the backup.
        if (failure == OutcomeKind::Done) {
            expected = {{"index.html", "file " + RewritePageText(edited)},
                        {"index.html.bak0", "file " + edited}};
        } else {
            // When the run gives up, the edit stands as the page, and no backup or leftover is
            // left.
            expected = {{"index.html", "file " + edited}};
        }
        break;
    case Event::Touch:
        // The touch changes no byte, so the page is enabled from its original text.
        expected = {{"index.html", "file " + RewritePageText(kPage)},
                    {"index.html.bak0", "file " + kPage}};
        break;
    case Event::BackupNameClaimed:
        // bak0 keeps the other copy's bytes, and this run's backup goes to bak1.
        expected = {{"index.html", "file " + RewritePageText(kPage)},
                    {"index.html.bak0", "file another copy's backup"},
                    {"index.html.bak1", "file " + kPage}};
        break;
    }
    QCOMPARE(Snapshot(dir.path()), expected);
    // A backup path is reported exactly when the page was enabled.
    QCOMPARE(result.outcome.backupPath.isEmpty(), failure != OutcomeKind::Done);
}

void TestPageEnabler::enablePageWrittenOverWithAnEditAtEveryStep_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("nth");
    QTest::addColumn<bool>("backupMade");

    // The page has a second name, so it is written over, after a copy as its backup and a mark
    // that names it: the folder is opened twice to be locked, the page is opened (the fourth
    // openat), then the copy's calls (one write, one fsync), the mark's (one write, one fsync, and
    // the folder's fsync), then the page's.
    QTest::newRow("saved by rename before the page is opened for writing")
        << "openat" << 4 << false;
    QTest::newRow("saved by rename before room is reserved") << "fallocate" << 1 << true;
    // The third write, after the copy's and the mark's writes.
    QTest::newRow("saved by rename before the page is written") << "write" << 3 << true;
    QTest::newRow("saved by rename before the page is cut to size") << "ftruncate" << 1 << true;
    // The fourth fsync, after the copy's, the mark's and the folder's.
    QTest::newRow("saved by rename before the page is synced") << "fsync" << 4 << true;
}

void TestPageEnabler::enablePageWrittenOverWithAnEditAtEveryStep()
{
    QFETCH(QString, call);
    QFETCH(int, nth);
    QFETCH(bool, backupMade);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    WriteFile(page, kPage);
    // A second name, so the page is written over in place rather than replaced.
    QCOMPARE(::link(QFile::encodeName(page).constData(),
                    QFile::encodeName(dir.filePath("album.html")).constData()),
             0);
    const QByteArray edited = QByteArray(kPage).replace("Photos", "Images");

    PageResult result;
    {
        const BeforeCall editor(call.toStdString(), nth, [&] {
            EditAsOtherProgram(page, OtherProgramEdit::SaveByRename, edited);
        });
        result = EnablePage(page);
    }

    // Never reported as enabled: the edit stands, the second name keeps the old text, and so does
    // the backup, when it was made.
    QCOMPARE(result.outcome.kind, OutcomeKind::ChangedMeanwhile);
    // album.html still names the old file, which is left with its old text: the write in place
    // stops once the edit is seen.
    QMap<QString, QByteArray> expected{
        {"album.html", "file " + kPage},
        {"index.html", "file " + edited},
    };
    if (backupMade)
        expected.insert("index.html.bak0", "file " + kPage);
    QCOMPARE(Snapshot(dir.path()), expected);
}

void TestPageEnabler::enablePageWhoseExchangeCannotBeUndone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    WriteFile(page, kPage);
    const QByteArray edited = QByteArray(kPage).replace("Photos", "Images");

    PageResult result;
    {
        // Saved by rename right before the exchange, and the exchange back fails.
        const BeforeCall editor("renameat2", 1, [&] {
            EditAsOtherProgram(page, OtherProgramEdit::SaveByRename, edited);
        });
        // The second renameat2, the one meant to undo the exchange, fails with EIO.
        const FailingCalls undo{{"renameat2", EIO, 2}};
        result = EnablePage(page);
    }

    // Said as such, with the place of the other program's text.
    QCOMPARE(result.outcome.kind, OutcomeKind::ChangeNotPutBack);
    QCOMPARE(result.outcome.error, EIO);
    QCOMPARE(result.outcome.backupPath, dir.filePath("index.html.bak0"));
    // The exchange had already put the rewrite of the pre-edit text under the page's name, and the
    // edit ended up under bak0.
    QCOMPARE(Snapshot(dir.path()), (QMap<QString, QByteArray>{
                                       {"index.html", "file " + RewritePageText(kPage)},
                                       {"index.html.bak0", "file " + edited},
                                   }));
}

// The file systems a page is enabled on, as the faults they are made of.
enum class FileSystem { Local, NoExchange, Fuse, NoProc };

std::vector<FailingCalls::Rule> FaultsOf(FileSystem fileSystem)
{
    // Local fails nothing, and NoExchange makes exchanges fail. Fuse adds unnamed files that
    // cannot be opened, and NoProc makes links through /proc and through a descriptor fail.
    switch (fileSystem) {
    case FileSystem::Local:
        return {};
    case FileSystem::NoExchange:
        return {{"renameat2:exchange", EINVAL}};
    case FileSystem::Fuse:
        return {{"openat:unnamed", EOPNOTSUPP}, {"renameat2:exchange", EINVAL}};
    case FileSystem::NoProc:
        return {{"linkat:proc", ENOENT}, {"linkat:descriptor", EPERM}};
    }
    return {};
}

void TestPageEnabler::enablePageKilledAtEveryStep_data()
{
    QTest::addColumn<FileSystem>("fileSystem");
    QTest::addColumn<bool>("twoNames");
    // The least number of calls the run must pass through, so a loop that stops early cannot pass.
    QTest::addColumn<int>("leastCalls");

    QTest::newRow("exchanged") << FileSystem::Local << false << 8;
    // Writing a page with a second name takes more calls, with its copy and its mark, than
    // replacing one.
    QTest::newRow("written over, for a page with a second name") << FileSystem::Local << true << 15;
    QTest::newRow("moved aside, where names cannot be exchanged")
        << FileSystem::NoExchange << false << 8;
    QTest::newRow("moved aside, without unnamed files (a FUSE mount)")
        << FileSystem::Fuse << false << 8;
    QTest::newRow("without descriptor links under /proc") << FileSystem::NoProc << false << 8;
}

void TestPageEnabler::enablePageKilledAtEveryStep()
{
    QFETCH(FileSystem, fileSystem);
    QFETCH(bool, twoNames);
    QFETCH(int, leastCalls);
    const QByteArray enabled = RewritePageText(kPage);
    // The faults of the file system stay in force for every run of the loop.
    const FailingCalls faults(FaultsOf(fileSystem));
    QStringList killedAt;
    // Each run is killed before one more call than the last, until a run finishes before reaching
    // its nth call.
    for (int nth = 1;; ++nth) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString page = dir.filePath("index.html");
        WriteFile(page, kPage);
        if (twoNames) {
            QCOMPARE(::link(QFile::encodeName(page).constData(),
                            QFile::encodeName(dir.filePath("album.html")).constData()),
                     0);
        }

        // Gives the name of the call the run was killed before, or an empty string when EnablePage
        // finished first.
        const std::string call = RunKilledBeforeCall(nth, [&] { EnablePage(page); });
        if (call.empty())
            break;
        killedAt << QString::fromStdString(call);
        const QString where =
            QStringLiteral("killed before call %1 (%2)").arg(nth).arg(call.data());

        // The next run in the folder first puts right what the kill left. Then: nothing but the
        // page, its second name and its backup; the page as it was or enabled; a backup only ever
        // holds the page's text from before, and an enabled page always has one.
        QVERIFY2(RecoverLeftovers(dir.path()).lost.isEmpty(), qPrintable(where));
        QMap<QString, QByteArray> entries = Snapshot(dir.path());
        // take removes each entry it reads, so the emptiness check below sees only what remains.
        const QByteArray pageNow = entries.take("index.html");
        if (twoNames)
            QVERIFY2(entries.take("album.html") == pageNow, qPrintable(where));
        // An absent backup comes back as empty bytes, which the next checks treat as no backup.
        const QByteArray backup = entries.take("index.html.bak0");
        QVERIFY2(entries.isEmpty(), qPrintable(where + ": " + entries.keys().join(", ")));
        QVERIFY2(pageNow == "file " + kPage || pageNow == "file " + enabled, qPrintable(where));
        QVERIFY2(backup.isEmpty() || backup == "file " + kPage, qPrintable(where));
        if (pageNow == "file " + enabled)
            QVERIFY2(backup == "file " + kPage, qPrintable(where));

        // And the run goes on as usual: the page as it now is gets enabled, with a backup of it.
        const PageResult next = EnablePage(page);
        QVERIFY2(next.outcome.kind == OutcomeKind::Done, qPrintable(where));
        // mid(5) drops the "file " prefix that Snapshot put on the content.
        QVERIFY2(ReadFile(page) == RewritePageText(pageNow.mid(5)), qPrintable(where));
        QVERIFY2(ReadFile(next.outcome.backupPath) == pageNow.mid(5), qPrintable(where));
    }
    // Every call killed at is listed on failure.
    QVERIFY2(killedAt.size() >= leastCalls, qPrintable(killedAt.join(", ")));
}

void TestPageEnabler::enablePageSharingItsFileWithABackup()
{
    // An interrupted run of an older version left the page's file under a backup name too.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    WriteFile(page, kPage);
    // bak0 is another name for the page's file, so writing the page in place would change the
    // backup too.
    QCOMPARE(::link(QFile::encodeName(page).constData(),
                    QFile::encodeName(dir.filePath("index.html.bak0")).constData()),
             0);

    const PageResult result = EnablePage(page);

    // Swapped, not written over: the old backup keeps the original.
    QCOMPARE(result.outcome.kind, OutcomeKind::Done);
    // bak0 is taken, so this run's backup is bak1; both hold the old text.
    QCOMPARE(Snapshot(dir.path()), (QMap<QString, QByteArray>{
                                       {"index.html", "file " + RewritePageText(kPage)},
                                       {"index.html.bak0", "file " + kPage},
                                       {"index.html.bak1", "file " + kPage},
                                   }));
}

void TestPageEnabler::enablePageKeepsSetIdBits_data()
{
    QTest::addColumn<int>("mode");
    // The set-user-ID and set-group-ID bits, with modes that others may read and run.
    QTest::newRow("set-user-ID") << 04755;
    QTest::newRow("set-group-ID") << 02775;
}

void TestPageEnabler::enablePageKeepsSetIdBits()
{
    QFETCH(int, mode);
    if (::geteuid() != 0)
        QSKIP("needs root, to act as another user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Open to all, so the page's owner can create files in the folder while acting as that user.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString page = dir.filePath("index.html");
    const QByteArray native = QFile::encodeName(page);
    WriteFile(page, kPage);
    // The page is given to kNobody, and the run below acts as that user.
    QCOMPARE(::chown(native.constData(), kNobody, kNobody), 0);
    QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);

    PageResult result;
    {
        // The user who owns the page: writing as that user clears the set-ID bits.
        AsOtherUser nobody(kNobody);
        if (!nobody.ok())
            QSKIP("no second user id to act as");
        result = EnablePage(page);
    }

    QCOMPARE(result.outcome.kind, OutcomeKind::Done);
    QCOMPARE(ReadFile(page), RewritePageText(kPage));
    for (const QString &path : {page, result.outcome.backupPath}) {
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The full mode, set-ID bits included, is kept on both the page and the backup, and so is
        // the owner.
        QCOMPARE(int(st.st_mode & 07777), mode);
        QCOMPARE(st.st_uid, kNobody);
    }
}

void TestPageEnabler::enablePageWhereTheNameCannotBeReplaced_data()
{
    QTest::addColumn<int>("error");
    // Each errno makes the exchange fail.
    QTest::newRow("a page that is a mount point") << EBUSY;
    QTest::newRow("a page on another file system than its backup") << EXDEV;
}

void TestPageEnabler::enablePageWhereTheNameCannotBeReplaced()
{
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    WriteFile(page, kPage);
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(page).constData(), &before), 0);

    PageResult result;
    {
        const FailingCalls fileSystem{{"renameat2:exchange", error}};
        result = EnablePage(page);
    }

    // Written in place after a complete backup, and only one backup.
    QCOMPARE(result.outcome.kind, OutcomeKind::Done);
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(page).constData(), &after), 0);
    // The same inode: the page was written over in place, after its backup was complete.
    QCOMPARE(after.st_ino, before.st_ino);
    // Only one backup and no leftover, even though the exchange was tried first.
    QCOMPARE(Snapshot(dir.path()), (QMap<QString, QByteArray>{
                                       {"index.html", "file " + RewritePageText(kPage)},
                                       {"index.html.bak0", "file " + kPage},
                                   }));
}

void TestPageEnabler::enablePageWaitsForAnotherCopy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    WriteFile(page, kPage);
    // Another copy of the application holds the folder.
    OtherCopy other(dir.path());
    QVERIFY(other.tryLock());

    int passes = 0;
    bool untouchedWhileHeld = false;
    const PageResult result = EnablePage(page, [&] {
        // Only the first pass checks the folder and lets go; later passes only count.
        if (++passes == 1) {
            // Waiting, events running: nothing done yet. Then the other copy is done.
            untouchedWhileHeld =
                Snapshot(dir.path()) == QMap<QString, QByteArray>{{"index.html", "file " + kPage}};
            other.release();
        }
    });

    QVERIFY(untouchedWhileHeld);
    QCOMPARE(result.outcome.kind, OutcomeKind::Done);
    QCOMPARE(ReadFile(page), RewritePageText(kPage));
    QCOMPARE(ReadFile(result.outcome.backupPath), kPage);
}

void TestPageEnabler::enablePageLetsEventsRunThroughALargePage()
{
    constexpr qsizetype kMegabytes = 24;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    QByteArray bytes = "<html><head></head><body>\n";
    // 24 MiB of one long line, with both tags around it.
    bytes += QByteArray(kMegabytes << 20, 'x');
    bytes += "</body></html>\n";
    WriteFile(page, bytes);

    // Where the work stands at each pass: bytes read, bytes written.
    qint64 passes = 0;
    const PageResult result = EnablePage(page, [&] { ++passes; });

    QCOMPARE(result.outcome.kind, OutcomeKind::Done);
    // At least one pass for every megabyte read, and one for every megabyte written.
    QVERIFY2(passes >= 2 * kMegabytes, qPrintable(QString::number(passes)));
}

// Every extended attribute of the file, with its value.
QMap<QByteArray, QByteArray> Attributes(const QString &path)
{
    QMap<QByteArray, QByteArray> attributes;
    const QByteArray native = QFile::encodeName(path);
    QByteArray names(4096, '\0');
    // The names come back NUL-separated; a negative size, for an error, is taken as no attributes.
    const ssize_t size = ::listxattr(native.constData(), names.data(), size_t(names.size()));
    for (const QByteArray &name : names.left(std::max<ssize_t>(size, 0)).split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value(4096, '\0');
        const ssize_t got =
            ::getxattr(native.constData(), name.constData(), value.data(), size_t(value.size()));
        // Each value is cut to the length getxattr gave, and an error gives an empty value.
        attributes.insert(name, value.left(std::max<ssize_t>(got, 0)));
    }
    return attributes;
}

void TestPageEnabler::enablePageKeepsRights_data()
{
    QTest::addColumn<bool>("acl");
    QTest::addColumn<bool>("userAttribute");
    QTest::addColumn<bool>("twoNames");
    // attributesRefused makes fsetxattr fail, so a new file cannot be given the page's attributes.
    QTest::addColumn<bool>("attributesRefused"); // the new file cannot take them

    QTest::newRow("an ACL entry for another user, swapped") << true << false << false << false;
    QTest::newRow("a user attribute, swapped") << false << true << false << false;
    QTest::newRow("both, written over for a second name") << true << true << true << false;
    QTest::newRow("both, where a new file cannot take them: written over")
        << true << true << false << true;
}

void TestPageEnabler::enablePageKeepsRights()
{
    QFETCH(bool, acl);
    QFETCH(bool, userAttribute);
    QFETCH(bool, twoNames);
    QFETCH(bool, attributesRefused);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    WriteFile(page, kPage);
    // With mode 0640 the ACL entry for another user adds rights the mode alone does not give.
    QCOMPARE(::chmod(QFile::encodeName(page).constData(), 0640), 0);
    const QByteArray native = QFile::encodeName(page);
    if (acl) {
        const QByteArray value = AclGivingUserReadWrite(kNobody);
        if (::setxattr(native.constData(), "system.posix_acl_access", value.constData(),
                       size_t(value.size()), 0) != 0)
            QSKIP("the test folder's file system takes no ACL");
    }
    if (userAttribute && ::setxattr(native.constData(), "user.album", "summer", 6, 0) != 0)
        QSKIP("the test folder's file system takes no user attributes");
    if (twoNames) {
        QCOMPARE(
            ::link(native.constData(), QFile::encodeName(dir.filePath("album.html")).constData()),
            0);
    }
    const QMap<QByteArray, QByteArray> before = Attributes(page);
    // The page must have at least one attribute, or the comparisons below would prove nothing.
    QVERIFY(!before.isEmpty());
    struct stat was;
    QCOMPARE(::stat(native.constData(), &was), 0);

    PageResult result;
    {
        // Where a new file cannot take the attributes, the page is written over rather than
        // replaced.
        const FailingCalls fileSystem{{attributesRefused ? "fsetxattr" : "-", EOPNOTSUPP}};
        result = EnablePage(page);
    }

    // Who may read and write the page, and its backup, is exactly as before; the mode no wider.
    QCOMPARE(result.outcome.kind, OutcomeKind::Done);
    QCOMPARE(ReadFile(page), RewritePageText(kPage));
    struct stat now;
    QCOMPARE(::stat(native.constData(), &now), 0);
    // The mode is exactly as before, not widened by the ACL's mask or anything else.
    QCOMPARE(now.st_mode & 07777, was.st_mode & 07777);
    QCOMPARE(Attributes(page), before);
    // A copy made as the backup carries them too, where a new file can take them.
    if (!attributesRefused)
        QCOMPARE(Attributes(result.outcome.backupPath), before);
    QCOMPARE(ReadFile(result.outcome.backupPath), kPage);
}

void TestPageEnabler::enablePageLeftAloneWithoutItsFolder_data()
{
    QTest::addColumn<bool>("hungCopy");
    QTest::addColumn<OutcomeKind>("kind");
    QTest::addColumn<int>("error");

    // A copy that holds the folder and never lets go: EnablePage waits, then gives up with
    // FolderInUse.
    QTest::newRow("another copy hangs while it holds the folder")
        << true << OutcomeKind::FolderInUse << FileResult::kFolderInUse;
    // The lock call itself fails with EIO, and the run does not wait.
    QTest::newRow("the lock fails with an I/O error")
        << false << OutcomeKind::CannotLockFolder << EIO;
}

void TestPageEnabler::enablePageLeftAloneWithoutItsFolder()
{
    QFETCH(bool, hungCopy);
    QFETCH(OutcomeKind, kind);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    WriteFile(page, kPage);
    OtherCopy other(dir.path());
    if (hungCopy)
        QVERIFY(other.tryLock());
    // The wait is saved and shortened to 20 ms so the hung copy costs little, then restored after
    // the run.
    const auto wait = WaitForAnotherCopy();
    folder_lock_testing::SetWaitForAnotherCopy(std::chrono::milliseconds(20));
    int passes = 0;

    PageResult result;
    {
        const FailingCalls lock{{hungCopy ? "-" : "flock", EIO}};
        result = EnablePage(page, [&] { ++passes; });
    }
    folder_lock_testing::SetWaitForAnotherCopy(wait);
    other.release();

    // Given up, with events run while it waited, and the folder as it was.
    QCOMPARE(result.outcome.kind, kind);
    QCOMPARE(result.outcome.error, error);
    // Events run only while waiting for the hung copy; a failed lock returns at once.
    QCOMPARE(passes > 0, hungCopy);
    QCOMPARE(Snapshot(dir.path()), (QMap<QString, QByteArray>{{"index.html", "file " + kPage}}));
}

void TestPageEnabler::enablePageAfterAnInterruptedWriteInPlace_data()
{
    QTest::addColumn<bool>("backupThere");
    QTest::newRow("its backup is there: put back, then enabled") << true;
    QTest::newRow("its backup is gone: left alone, and said") << false;
}

void TestPageEnabler::enablePageAfterAnInterruptedWriteInPlace()
{
    QFETCH(bool, backupThere);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    // A run killed while it wrote the page in place: the page written over, its mark beside it.
    const QByteArray torn = RewritePageText(kPage);
    WriteFile(page, torn);
    QCOMPARE(::link(QFile::encodeName(page).constData(),
                    QFile::encodeName(dir.filePath("album.html")).constData()),
             0);
    if (backupThere)
        WriteFile(dir.filePath("index.html.bak0"), kPage);
    struct stat written;
    QCOMPARE(::stat(QFile::encodeName(page).constData(), &written), 0);
    // The mark names the backup, the page's device and inode, the backup's size and SHA-256, and
    // the digest blocks of the new text.
    InPlaceMark mark;
    mark.copy = "index.html.bak0";
    mark.fileDevice = written.st_dev;
    mark.fileInode = written.st_ino;
    mark.copySize = kPage.size();
    mark.copySha256 = Sha256Of(kPage);
    mark.newText = DigestBlocks(torn, kPage.size());
    // The mark goes under the bare Mark name beside the page.
    WriteFile(dir.filePath(".index.html.lumivu-mark"), mark.text());

    const PageResult result = EnablePage(page);

    if (backupThere) {
        // Put back in place (its second name sees it too), then enabled as usual.
        QCOMPARE(result.outcome.kind, OutcomeKind::Done);
        // The old text is put back from bak0 and the page is enabled again as usual, so bak1 holds
        // the old text, and album.html sees it too.
        QCOMPARE(Snapshot(dir.path()), (QMap<QString, QByteArray>{
                                           {"album.html", "file " + RewritePageText(kPage)},
                                           {"index.html", "file " + RewritePageText(kPage)},
                                           {"index.html.bak0", "file " + kPage},
                                           {"index.html.bak1", "file " + kPage},
                                       }));
    } else {
        QCOMPARE(result.outcome.kind, OutcomeKind::WriteInterrupted);
        // With no backup to put back, the page, its second name and the mark are left exactly as
        // they were, and the run says so.
        QCOMPARE(Snapshot(dir.path()), (QMap<QString, QByteArray>{
                                           {".index.html.lumivu-mark", "file " + mark.text()},
                                           {"album.html", "file " + torn},
                                           {"index.html", "file " + torn},
                                       }));
    }
}

void TestPageEnabler::enablePageNeverLosesAnEditOnACachedFileSystem_data()
{
    QTest::addColumn<int>("nth");
    QTest::addColumn<OtherProgramEdit>("edit");
    // Before each call of the file layer in turn, on a file system without exchange or unnamed
    // files whose attributes come from a cache: the page moved aside.
    for (int nth = 1; nth <= 9; ++nth) {
        QTest::addRow("written over before call %d", nth)
            << nth << OtherProgramEdit::WriteInPlaceTimePutBack;
        QTest::addRow("saved by rename before call %d", nth)
            << nth << OtherProgramEdit::SaveByRename;
    }
}

void TestPageEnabler::enablePageNeverLosesAnEditOnACachedFileSystem()
{
    QFETCH(int, nth);
    QFETCH(OtherProgramEdit, edit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("index.html");
    WriteFile(page, kPage);
    // The same size, so that nothing but the bytes tells.
    const QByteArray edited = QByteArray(kPage).replace("Photos", "Images");
    bool happened = false;

    PageResult result;
    {
        // Fuse faults and stale attributes together make the page be moved aside.
        const FailingCalls fuse(FaultsOf(FileSystem::Fuse));
        const StaleAttributes cache;
        // An empty name makes the hook count calls of every kind, as the rows above say.
        const BeforeCall editor("", nth, [&] {
            happened = true;
            // At that moment the page may be moved aside, and then there is no page under its name
            // to edit.
            if (QFileInfo::exists(page))
                EditAsOtherProgram(page, edit, edited);
        });
        result = EnablePage(page);
    }
    QVERIFY(happened);

    // The edit is the page, or enabled with it as the backup, or kept where the report says; the
    // page is never said to be enabled from the text before the edit once the edit was made.
    const QMap<QString, QByteArray> entries = Snapshot(dir.path());
    QByteArray all;
    for (const QByteArray &content : entries)
        all += content + '\n';
    // The edit survives under some name, or the page is its rewrite.
    QVERIFY2(all.contains(edited) || ReadFile(page) == RewritePageText(edited),
             qPrintable(QStringList(entries.keys()).join(", ")));
    // A page enabled from the pre-edit text must have that text as its backup, and the edit must
    // still be somewhere.
    if (result.outcome.kind == OutcomeKind::Done && ReadFile(page) == RewritePageText(kPage))
        QVERIFY(ReadFile(result.outcome.backupPath) == kPage && all.contains(edited));
}

void TestPageEnabler::aWalkLooksForLeftoversOncePerFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath("index.html"), kPage);
    WriteFile(dir.filePath("more.html"), kPage);
    // Half a part file, as a killed run would leave it.
    WriteFile(dir.filePath(".index.html.lumivu-part-first"), "half a pa");
    // Holds the folders this walk has already recovered.
    RecoveredFolders walk;

    // The walk's first page in the folder puts right what a killed run left there.
    QCOMPARE(EnablePage(dir.filePath("index.html"), {}, &walk).outcome.kind, OutcomeKind::Done);
    QVERIFY(!QFileInfo::exists(dir.filePath(".index.html.lumivu-part-first")));
    // Its next page does not read the folder again; a page on its own, or the next walk, does.
    WriteFile(dir.filePath(".index.html.lumivu-part-second"), "half a pa");
    // more.html is in the same folder, so the walk does not look for leftovers again, and the
    // second part file stays.
    QCOMPARE(EnablePage(dir.filePath("more.html"), {}, &walk).outcome.kind, OutcomeKind::Done);
    QVERIFY(QFileInfo::exists(dir.filePath(".index.html.lumivu-part-second")));
    // Without a walk, the folder is searched again and the part file goes.
    QCOMPARE(EnablePage(dir.filePath("more.html")).outcome.kind, OutcomeKind::Done);
    QVERIFY(!QFileInfo::exists(dir.filePath(".index.html.lumivu-part-second")));
}

namespace
{

// One page of a walk: what became of it, how often its folders' locks were tried, and how many
// pending-event passes it made.
struct WalkStep {
    PageResult result;
    int lockTries = 0;
    int passes = 0;
};

WalkStep EnableInWalk(const QString &page, RecoveredFolders *walk,
                      const std::function<void()> &onPass = {})
{
    WalkStep step;
    // With 0 as its count the hook runs before every flock while step is built, which the
    // lockTries checks rely on.
    const BeforeCall counting("flock", 0, [&] { ++step.lockTries; });
    step.result = EnablePage(
        page,
        [&] {
            ++step.passes;
            if (onPass)
                onPass();
        },
        walk);
    return step;
}

bool SameHolder(const LockHolder &a, const LockHolder &b)
{
    // Compared field by field, since LockHolder is compared with nothing else here.
    return a.pid == b.pid && a.name == b.name && a.uid == b.uid && a.userName == b.userName &&
           a.otherUser == b.otherUser && a.thisApplication == b.thisApplication;
}

} // namespace

void TestPageEnabler::aWalkWaitsOnceForAFolderAnotherProgramKeeps()
{
    QTemporaryDir held;
    QTemporaryDir other;
    QVERIFY(held.isValid() && other.isValid());
    for (const QString &page : {held.filePath("index.html"), held.filePath("more.html"),
                                held.filePath("last.html"), other.filePath("index.html")})
        WriteFile(page, kPage);
    const auto untouched = QMap<QString, QByteArray>{{"index.html", "file " + kPage},
                                                     {"last.html", "file " + kPage},
                                                     {"more.html", "file " + kPage}};
    // Another program keeps the folder; the walk must name it as the holder.
    ProgramHoldingFolder program(held.path(), "python3");
    QVERIFY(program.ok());
    OtherCopy copy(other.path());
    QVERIFY(copy.tryLock());
    const auto wait = WaitForAnotherCopy();
    const auto restore = qScopeGuard([wait] { folder_lock_testing::SetWaitForAnotherCopy(wait); });
    RecoveredFolders walk;

    // The walk's first page in the folder waits for it, and gives up.
    folder_lock_testing::SetWaitForAnotherCopy(std::chrono::milliseconds(20));
    const WalkStep first = EnableInWalk(held.filePath("index.html"), &walk);
    QCOMPARE(first.result.outcome.kind, OutcomeKind::FolderInUse);
    QCOMPARE(first.result.outcome.error, int(FileResult::kFolderInUse));
    QCOMPARE(first.result.outcome.holder.pid, qint64(program.pid()));
    QCOMPARE(first.result.outcome.holder.name, QString("python3"));
    QVERIFY(first.lockTries > 0);

    // Its next pages there are refused at once, with the same holder, however long the wait is by
    // now: no lock is tried and no events are run for them. A page of another folder is waited
    // for as ever, and enabled once its holder lets go.
    folder_lock_testing::SetWaitForAnotherCopy(kWaitForAnotherCopy);
    const WalkStep second = EnableInWalk(held.filePath("more.html"), &walk);
    const WalkStep elsewhere =
        EnableInWalk(other.filePath("index.html"), &walk, [&] { copy.release(); });
    const WalkStep third = EnableInWalk(held.filePath("last.html"), &walk);
    for (const WalkStep *refused : {&second, &third}) {
        QCOMPARE(refused->result.outcome.kind, OutcomeKind::FolderInUse);
        QCOMPARE(refused->result.outcome.error, int(FileResult::kFolderInUse));
        QVERIFY(SameHolder(refused->result.outcome.holder, first.result.outcome.holder));
        QCOMPARE(refused->lockTries, 0);
        QCOMPARE(refused->passes, 0);
    }
    QCOMPARE(elsewhere.result.outcome.kind, OutcomeKind::Done);
    QCOMPARE(elsewhere.lockTries, 2); // held at the first try, taken at the next
    QCOMPARE(ReadFile(other.filePath("index.html")), RewritePageText(kPage));
    QCOMPARE(Snapshot(held.path()), untouched);

    // A page on its own asks for the folder again.
    folder_lock_testing::SetWaitForAnotherCopy(std::chrono::milliseconds(0));
    const WalkStep single = EnableInWalk(held.filePath("more.html"), nullptr);
    QCOMPARE(single.result.outcome.kind, OutcomeKind::FolderInUse);
    QCOMPARE(single.lockTries, 1);
}

void TestPageEnabler::aWalkTriesAgainAfterALockThatFailed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath("index.html"), kPage);
    WriteFile(dir.filePath("more.html"), kPage);
    RecoveredFolders walk;

    // Only a folder that another program kept is given up for the walk: a lock that failed is
    // tried again at the next page.
    WalkStep first;
    {
        // The lock fails for the first page only.
        const FailingCalls failing{{"flock", EIO}};
        first = EnableInWalk(dir.filePath("index.html"), &walk);
    }
    const WalkStep second = EnableInWalk(dir.filePath("more.html"), &walk);

    QCOMPARE(first.result.outcome.kind, OutcomeKind::CannotLockFolder);
    QCOMPARE(first.result.outcome.error, EIO);
    QCOMPARE(second.result.outcome.kind, OutcomeKind::Done);
    // The failed folder is not remembered: the next page tries the lock once and succeeds, while
    // the first page is left as it was.
    QCOMPARE(second.lockTries, 1);
    QCOMPARE(ReadFile(dir.filePath("index.html")), kPage);
    QCOMPARE(ReadFile(dir.filePath("more.html")), RewritePageText(kPage));
}

// Runs the slots without a GUI application; the moc include serves the Q_OBJECT class declared in
// this .cpp.
QTEST_GUILESS_MAIN(TestPageEnabler)
#include "tst_page_enabler.moc"
