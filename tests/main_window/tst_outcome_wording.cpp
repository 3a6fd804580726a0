/*
 * Checks the wording of save outcomes: ErrorText turns an error number into words, FeedText builds
 * the message for a feed's save at a given path, and PageText builds the shorter phrase for a
 * page. Each Outcome carries a kind, an error number, an optional backup path and, for a held
 * folder, the holder's details; the tests fill these in and compare against whole expected
 * strings. Beyond fixed rows, they check that every kind up to kCount gets a wording of its own
 * with no brace left over. They also check that paths and holder names containing placeholder-like
 * text come out unchanged.
 */
#include "main_window/outcome_wording.h"

#include <QSet>
#include <QTest>

#include <cerrno>

using lumivu::Outcome;
using lumivu::OutcomeKind;

// QTest::addColumn and QFETCH can carry the enum in data rows only once it is registered as a
// metatype.
Q_DECLARE_METATYPE(lumivu::OutcomeKind)

namespace
{

// The feed path that every FeedText call is given and that each expected message quotes.
const QString kFeed = "/site/album/photos.rss";

} // namespace

// The words of the outcomes themselves: the text of an error number, and the Step 1 message of
// every way a feed's save can end, those that the file system hardly ever gives included.
class TestOutcomeWording : public QObject
{
    Q_OBJECT
private slots:
    void errorText_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        // Error 0 gives empty text, so an outcome without an error adds no error line.
        QTest::newRow("none") << 0 << "";
        // System error numbers take the system's own message, so this row depends on the
        // platform's wording for ENOSPC.
        QTest::newRow("the system's") << ENOSPC << "No space left on device";
        // The application's own codes in outcome_error get texts of their own in place of a system
        // message.
        QTest::newRow("not a regular file")
            << int(lumivu::outcome_error::kNotRegularFile) << "not a regular file";
        QTest::newRow("internal error")
            << int(lumivu::outcome_error::kInternalError)
            << "internal error: the new text did not come out as computed";
        QTest::newRow("folder in use")
            << int(lumivu::outcome_error::kFolderInUse) << "another program is holding the folder";
        QTest::newRow("no unnamed links") << int(lumivu::outcome_error::kNoUnnamedLinks)
                                          << "a file without a name cannot be given one here";
        QTest::newRow("untrusted link") << int(lumivu::outcome_error::kUntrustedLink)
                                        << "a link that another user made in a shared folder";
    }
    void errorText()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        // Compared as whole strings, so any change in wording fails the row.
        QCOMPARE(outcome_wording::ErrorText(error), text);
    }

    void feedText_data()
    {
        QTest::addColumn<OutcomeKind>("kind");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("message");

        // Done names only the path; with no error and no backup, no further line follows.
        QTest::newRow("saved") << OutcomeKind::Done << 0 << ""
                               << "The feed was saved as \"/site/album/photos.rss\".";
        // A failing outcome puts its error text on a line of its own after the sentence, here
        // "\nPermission denied".
        QTest::newRow("cannot read") << OutcomeKind::CannotRead << EACCES << ""
                                     << "The feed was not saved as \"/site/album/photos.rss\": "
                                        "the file there could not be read.\nPermission denied";
        QTest::newRow("cannot write") << OutcomeKind::CannotWrite << ENOSPC << ""
                                      << "The feed could not be saved as "
                                         "\"/site/album/photos.rss\".\nNo space left on device";
        QTest::newRow("changed") << OutcomeKind::ChangedMeanwhile << 0 << ""
                                 << "The feed was not saved as \"/site/album/photos.rss\": another "
                                    "program changed the file while it was being saved, and it "
                                    "was left as it is.\nPlease try again.";
        // With a backup path, the moved-aside version's location is quoted inside the sentence,
        // and the message ends with a request to try again rather than an error line.
        QTest::newRow("change kept aside")
            << OutcomeKind::ChangeKeptAside << 0 << "/site/album/.photos.rss.lumivu-kept-x7"
            << "The feed was not saved as \"/site/album/photos.rss\": another program changed the "
               "file while it was being saved, and that program's version could not be put back "
               "under its name: it is now in \"/site/album/.photos.rss.lumivu-kept-x7\".\n"
               "Please try again.";
        // Here the save itself went through, so the sentence says it was saved, still reports
        // where the other program's version went, and ends with the error.
        QTest::newRow("change not put back")
            << OutcomeKind::ChangeNotPutBack << EIO << "/site/album/.photos.rss.lumivu-kept-x7"
            << "The feed was saved as \"/site/album/photos.rss\", but another program changed the "
               "file at the last moment, and that program's version could not be put back: it is "
               "now in \"/site/album/.photos.rss.lumivu-kept-x7\".\nInput/output error";
        QTest::newRow("damaged") << OutcomeKind::Damaged << EIO << ""
                                 << "The feed could not be saved as \"/site/album/photos.rss\", "
                                    "and the file could not be put back as it was.\n"
                                    "Input/output error";
        // For Damaged, a backup path adds a third line after the error, naming the copy the file
        // is put back from.
        QTest::newRow("damaged, with its copy")
            << OutcomeKind::Damaged << EIO << "/site/album/.photos.rss.lumivu-copy-x70"
            << "The feed could not be saved as \"/site/album/photos.rss\", and the file could not "
               "be put back as it was.\nInput/output error\nIts content from before is in "
               "\"/site/album/.photos.rss.lumivu-copy-x70\", from which Lumivu Enabler puts it "
               "back the next time it works in this folder.";
        QTest::newRow("folder cannot be locked")
            << OutcomeKind::CannotLockFolder << EIO << ""
            << "The feed was not saved as \"/site/album/photos.rss\": its folder could not be "
               "locked.\nInput/output error";
        // With error 0, this message ends without an error line.
        QTest::newRow("write interrupted")
            << OutcomeKind::WriteInterrupted << 0 << ""
            << "The feed was not saved as \"/site/album/photos.rss\": an earlier write of this "
               "file was interrupted, and the copy it was to be put back from is gone or no longer "
               "matches, so the file "
               "was left as it is.";
        // Although the error is set, UntrustedLink's message carries no error line after the
        // sentence.
        QTest::newRow("untrusted link")
            << OutcomeKind::UntrustedLink << int(lumivu::outcome_error::kUntrustedLink) << ""
            << "The feed was not saved as \"/site/album/photos.rss\": it is a link that another "
               "user made in a shared folder, which is not followed.";
        // Kinds that only pages end in are said as a failed save, should a feed ever end so.
        QTest::newRow("a page's kind")
            << OutcomeKind::NotRegularFile << int(lumivu::outcome_error::kNotRegularFile) << ""
            << "The feed could not be saved as \"/site/album/photos.rss\".\nnot a regular file";
    }
    // The outcome is built with no holder; only the kind, error and backup path vary across rows.
    void feedText()
    {
        QFETCH(OutcomeKind, kind);
        QFETCH(int, error);
        QFETCH(QString, backup);
        QFETCH(QString, message);
        const Outcome outcome{.kind = kind, .error = error, .backupPath = backup};
        QCOMPARE(outcome_wording::FeedText(outcome, kFeed), message);
    }

    // A folder kept past the wait: another copy of the application is named so only when it is
    // one; any other holder by its name and process, with its user when that is another, or as
    // another program when it cannot be told. A name shows every character that cannot break or
    // turn the line as it is, and any other as U+FFFD.
    void folderHeld_data()
    {
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("uid");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<bool>("thisApplication");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("feed");
        // thisApplication alone picks the "another copy" wording; pid and name are not shown.
        QTest::newRow("another copy")
            << qint64(4242) << "lumivu-enabler" << qint64(1000) << "" << false << true
            << "another copy of Lumivu Enabler is working in this folder; left unchanged"
            << "The feed was not saved as \"/site/album/photos.rss\": another copy of Lumivu "
               "Enabler is working in this folder.\nPlease try again when it is done.";
        QTest::newRow("another program")
            << qint64(4242) << "python3" << qint64(1000) << "" << false << false
            << "python3 (process 4242) is holding this folder; left unchanged"
            << "The feed was not saved as \"/site/album/photos.rss\": python3 (process 4242) is "
               "holding its folder.\nPlease try again when it is done.";
        // With pid 0, no name and uid -1, the holder is worded as another program, and no process
        // or user is shown.
        QTest::newRow("a holder that cannot be told")
            << qint64(0) << "" << qint64(-1) << "" << false << false
            << "another program is holding this folder; left unchanged"
            << "The feed was not saved as \"/site/album/photos.rss\": another program is holding "
               "its folder.\nPlease try again when it is done.";
        // A process bearing the application's name but with thisApplication false is still named
        // by name, process and user, since otherUser is set.
        QTest::newRow("another user's process of this application's name")
            << qint64(4242) << "lumivu-enabler" << qint64(65534) << "nobody" << true << false
            << "lumivu-enabler (process 4242, user nobody) is holding this folder; left unchanged"
            << "The feed was not saved as \"/site/album/photos.rss\": lumivu-enabler (process "
               "4242, user nobody) is holding its folder.\nPlease try again when it is done.";
        // otherUser with an empty user name shows the numeric uid instead.
        QTest::newRow("another user's process, a user without a name")
            << qint64(4242) << "drv" << qint64(54321) << "" << true << false
            << "drv (process 4242, user 54321) is holding this folder; left unchanged"
            << "The feed was not saved as \"/site/album/photos.rss\": drv (process 4242, user "
               "54321) is holding its folder.\nPlease try again when it is done.";
        // The line feed becomes U+FFFD, so the name stays on one line.
        QTest::newRow("a line feed in its name")
            << qint64(4242) << "x\n/a/b.html: en" << qint64(1000) << "" << false << false
            << "x\uFFFD/a/b.html: en (process 4242) is holding this folder; left unchanged"
            << "The feed was not saved as \"/site/album/photos.rss\": x\uFFFD/a/b.html: en "
               "(process 4242) is holding its folder.\nPlease try again when it is done.";
        // Tab, escape, delete and the C1 control U+0085 each become U+FFFD, while the printable
        // "[2J" after the escape stays.
        QTest::newRow("a tab, an escape, a delete and a C1 control in its name")
            << qint64(4242) << "\tdrv\x1b[2J\x7f\u0085 1" << qint64(1000) << "" << false << false
            << "\uFFFDdrv\uFFFD[2J\uFFFD\uFFFD 1 (process 4242) is holding this folder; left "
               "unchanged"
            << "The feed was not saved as \"/site/album/photos.rss\": "
               "\uFFFDdrv\uFFFD[2J\uFFFD\uFFFD "
               "1 (process 4242) is holding its folder.\nPlease try again when it is done.";
        // The right-to-left override, the line and paragraph separators and the zero-width space
        // are each replaced as well.
        QTest::newRow("a direction override and a line separator in its name")
            << qint64(4242) << "\u202Exe.txt\u2028\u2029\u200B" << qint64(1000) << "" << false
            << false
            << "\uFFFDxe.txt\uFFFD\uFFFD\uFFFD (process 4242) is holding this folder; left "
               "unchanged"
            << "The feed was not saved as \"/site/album/photos.rss\": "
               "\uFFFDxe.txt\uFFFD\uFFFD\uFFFD "
               "(process 4242) is holding its folder.\nPlease try again when it is done.";
        QTest::newRow("a line feed in its user's name")
            << qint64(4242) << "drv" << qint64(54321) << "ann\nx" << true << false
            << "drv (process 4242, user ann\uFFFDx) is holding this folder; left unchanged"
            << "The feed was not saved as \"/site/album/photos.rss\": drv (process 4242, user "
               "ann\uFFFDx) is holding its folder.\nPlease try again when it is done.";
        // "%1", "{holder}" and the user name "%2" come back literally, so holder text is not
        // filled in a second time.
        QTest::newRow("a name that looks like a placeholder")
            << qint64(4242) << "%1 {holder}" << qint64(54321) << "%2" << true << false
            << "%1 {holder} (process 4242, user %2) is holding this folder; left unchanged"
            << "The feed was not saved as \"/site/album/photos.rss\": %1 {holder} (process 4242, "
               "user %2) is holding its folder.\nPlease try again when it is done.";
    }
    void folderHeld()
    {
        QFETCH(qint64, pid);
        QFETCH(QString, name);
        QFETCH(qint64, uid);
        QFETCH(QString, userName);
        QFETCH(bool, otherUser);
        QFETCH(bool, thisApplication);
        QFETCH(QString, page);
        QFETCH(QString, feed);
        // Every row is a FolderInUse outcome with its matching error code; only the holder
        // changes. Each row checks both the page and the feed wording.
        const Outcome outcome{.kind = OutcomeKind::FolderInUse,
                              .error = lumivu::outcome_error::kFolderInUse,
                              .holder = {.pid = pid,
                                         .name = name,
                                         .uid = uid,
                                         .userName = userName,
                                         .otherUser = otherUser,
                                         .thisApplication = thisApplication}};
        QCOMPARE(outcome_wording::PageText(outcome), page);
        QCOMPARE(outcome_wording::FeedText(outcome, kFeed), feed);
    }

    // Every kind is said in words of its own for a page, and for a feed unless only a page ends
    // so, with every placeholder filled in.
    void everyKindIsWordedOnItsOwn()
    {
        // Kinds that only a page ends in; FeedText must give each of them the same text as
        // CannotWrite with the same error.
        const QList<OutcomeKind> pageOnly = {
            OutcomeKind::Missing,         OutcomeKind::NotRegularFile, OutcomeKind::Utf16Text,
            OutcomeKind::Utf32Text,       OutcomeKind::NoEndTags,      OutcomeKind::NoBackup,
            OutcomeKind::BackupLeftHidden};
        // The reference text that the page-only kinds must equal.
        const QString cannotWrite =
            outcome_wording::FeedText({.kind = OutcomeKind::CannotWrite, .error = EIO}, kFeed);
        QSet<QString> pageTexts;
        QSet<QString> feedTexts;
        // Kinds are taken as the values 0 up to kCount, so the loop covers every kind only while
        // they run contiguously from zero.
        for (int k = 0; k < int(OutcomeKind::kCount); ++k) {
            const OutcomeKind kind = OutcomeKind(k);
            // Every kind gets the same error and backup path, so differing texts can only come
            // from the kind.
            const Outcome outcome{.kind = kind, .error = EIO, .backupPath = "/site/album/b.bak0"};
            const QString page = outcome_wording::PageText(outcome);
            const QString feed = outcome_wording::FeedText(outcome, kFeed);
            // A brace left in the text would mean a placeholder was not filled in.
            QVERIFY2(!page.isEmpty() && !page.contains(u'{') && !page.contains(u'}'),
                     qPrintable(page));
            QVERIFY2(feed.contains(kFeed) && !feed.contains(u'{') && !feed.contains(u'}'),
                     qPrintable(feed));
            pageTexts.insert(page);
            if (pageOnly.contains(kind))
                QCOMPARE(feed, cannotWrite);
            else
                feedTexts.insert(feed);
        }
        // Sets drop duplicates, so their sizes equal the number of kinds only if no two kinds
        // share a text; the feed set leaves out the seven page-only kinds.
        QCOMPARE(pageTexts.size(), int(OutcomeKind::kCount));
        QCOMPARE(feedTexts.size(), int(OutcomeKind::kCount) - pageOnly.size());
    }

    // A path is given as it is, even one that looks like a placeholder.
    void pathsAreNotFilledIn()
    {
        // The braces in this backup path, and in the feed path below, must come out literally.
        const Outcome outcome{
            .kind = OutcomeKind::Damaged, .error = EIO, .backupPath = "/{place}/{reason}.bak0"};
        // The page phrase names only the backup's file name, "{reason}.bak0", while the feed
        // message quotes the whole path.
        QCOMPARE(outcome_wording::PageText(outcome),
                 QString("cannot write, and the page could not be put back as it was "
                         "(Input/output error); its text from before is in {reason}.bak0"));
        QCOMPARE(outcome_wording::FeedText(outcome, "/{backup}/photos.rss"),
                 QString("The feed could not be saved as \"/{backup}/photos.rss\", and the file "
                         "could not be put back as it was.\nInput/output error\nIts content from "
                         "before is in \"/{place}/{reason}.bak0\", from which Lumivu Enabler "
                         "puts it back the next time it works in this folder."));
    }
};

QTEST_GUILESS_MAIN(TestOutcomeWording)
#include "tst_outcome_wording.moc"
