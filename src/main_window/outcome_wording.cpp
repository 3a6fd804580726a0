#include "main_window/outcome_wording.h"

#include <QDir>
#include <QFileInfo>
#include <QStringView>
#include <QtGlobal>

#include <cstddef>
#include <iterator>

using lumivu::OutcomeKind;

namespace
{

// One row per kind, in the order of OutcomeKind: what the Step 2 report says of a page that ended
// so, and what the Step 1 message says of the feed. In the words,
//   {place}      is the feed's path;
//   {backup}     is the outcome's backupPath: its file name for a page, its full path for the feed;
//   { (reason)}  is " (<the text of the error>)", and nothing when there is no error;
//   {\nreason}   is the reason on a line of its own, and nothing when there is no error;
//   {holder}     is the program that holds the folder: "python3 (process 4242)", with its user
//                when that is another ("python3 (process 4242, user nobody)"), or "another
//                program" when it cannot be told.
struct Row {
    OutcomeKind kind;
    const char *page;                     // never null
    const char *pageWithBackup = nullptr; // when the outcome names a backup; null: as page
    const char *feed = nullptr;           // null: a feed never ends so
    const char *feedWithBackup = nullptr; // when the outcome names a backup; null: as feed
    // When the outcome's holder is not this application; null: as page and feed.
    const char *pageOtherHolder = nullptr;
    const char *feedOtherHolder = nullptr;
};

constexpr Row kRows[] = {
    {.kind = OutcomeKind::Done, .page = "enabled", .feed = "The feed was saved as \"{place}\"."},
    {.kind = OutcomeKind::Missing, .page = "missing file{ (reason)}; left unchanged"},
    {.kind = OutcomeKind::NotRegularFile, .page = "not a regular file; left unchanged"},
    {.kind = OutcomeKind::CannotRead,
     .page = "cannot read{ (reason)}; left unchanged",
     .feed = "The feed was not saved as \"{place}\": the file there could not be read.{\nreason}"},
    {.kind = OutcomeKind::Utf16Text, .page = "UTF-16 text is not supported; left unchanged"},
    {.kind = OutcomeKind::Utf32Text, .page = "UTF-32 text is not supported; left unchanged"},
    {.kind = OutcomeKind::NoEndTags, .page = "no </head> or </body> found; left unchanged"},
    {.kind = OutcomeKind::NoBackup, .page = "no backup possible{ (reason)}; left unchanged"},
    {.kind = OutcomeKind::CannotWrite,
     .page = "cannot write{ (reason)}; left unchanged",
     .pageWithBackup = "cannot write{ (reason)}; the page is unchanged and has a backup: {backup}",
     .feed = "The feed could not be saved as \"{place}\".{\nreason}"},
    {.kind = OutcomeKind::ChangedMeanwhile,
     .page = "changed while it was being enabled; left as it now is",
     .pageWithBackup = "changed while it was being enabled; left as it now is, and its text from "
                       "before the change is in {backup}",
     .feed = "The feed was not saved as \"{place}\": another program changed the file while it "
             "was being saved, and it was left as it is.\nPlease try again."},
    {.kind = OutcomeKind::ChangeKeptAside,
     .page = "changed by another program while it was being enabled, and that program's text "
             "could not be put back under the page's name: it is in {backup}",
     .feed = "The feed was not saved as \"{place}\": another program changed the file while it "
             "was being saved, and that program's version could not be put back under its "
             "name: it is now in \"{backup}\".\nPlease try again."},
    {.kind = OutcomeKind::ChangeNotPutBack,
     .page = "changed by another program at the last moment, and its text could not be put "
             "back{ (reason)}: the page now holds the enabled text made from the version before "
             "that change, and the other program's text is in {backup}",
     .feed = "The feed was saved as \"{place}\", but another program changed the file at the "
             "last moment, and that program's version could not be put back: it is now in "
             "\"{backup}\".{\nreason}"},
    {.kind = OutcomeKind::Damaged,
     .page = "cannot write, and the page could not be put back as it was{ (reason)}; its text "
             "from before is in {backup}",
     .feed = "The feed could not be saved as \"{place}\", and the file could not be put back as "
             "it was.{\nreason}",
     .feedWithBackup = "The feed could not be saved as \"{place}\", and the file could not be put "
                       "back as it was.{\nreason}\nIts content from before is in \"{backup}\", "
                       "from which Lumivu Enabler puts it back the next time it works in this "
                       "folder."},
    {.kind = OutcomeKind::BackupLeftHidden,
     .page = "enabled, but its backup could not take its name{ (reason)}; its text from before "
             "is in {backup}, which the next run makes a backup"},
    {.kind = OutcomeKind::FolderInUse,
     .page = "another copy of Lumivu Enabler is working in this folder; left unchanged",
     .feed = "The feed was not saved as \"{place}\": another copy of Lumivu Enabler is working "
             "in this folder.\nPlease try again when it is done.",
     .pageOtherHolder = "{holder} is holding this folder; left unchanged",
     .feedOtherHolder = "The feed was not saved as \"{place}\": {holder} is holding its folder.\n"
                        "Please try again when it is done."},
    {.kind = OutcomeKind::CannotLockFolder,
     .page = "the folder could not be locked{ (reason)}; left unchanged",
     .feed = "The feed was not saved as \"{place}\": its folder could not be locked.{\nreason}"},
    {.kind = OutcomeKind::WriteInterrupted,
     .page = "an earlier write of this page was interrupted, and the copy it was to be put back "
             "from is gone or no longer matches; left as it is",
     .feed = "The feed was not saved as \"{place}\": an earlier write of this file was "
             "interrupted, and the copy it was to be put back from is gone or no longer matches, "
             "so the file was left as it is."},
    {.kind = OutcomeKind::UntrustedLink,
     .page = "a link that another user made in a shared folder; not followed, left unchanged",
     .feed = "The feed was not saved as \"{place}\": it is a link that another user made in a "
             "shared folder, which is not followed."},
    {.kind = OutcomeKind::WrittenMeanwhile,
     .page = "another program wrote to the page while it was being written; left as that program "
             "wrote it",
     .pageWithBackup = "another program wrote to the page while it was being written; left as "
                       "that program wrote it, and its text from before is in {backup}",
     .feed = "The feed was not saved as \"{place}\": another program wrote to the file while it "
             "was being saved, and it was left as that program wrote it.\nPlease try again.",
     .feedWithBackup = "The feed was not saved as \"{place}\": another program wrote to the file "
                       "while it was being saved, and it was left as that program wrote it. Its "
                       "content from before is in \"{backup}\".\nPlease try again."},
    {.kind = OutcomeKind::EditedAfterInterruption,
     .page = "an earlier write of this page was interrupted, and another program has written the "
             "page since; left as it is",
     .pageWithBackup = "an earlier write of this page was interrupted, and another program has "
                       "written the page since; left as it is, and its text from before is in "
                       "{backup}",
     .feed = "The feed was not saved as \"{place}\": an earlier save of this file was "
             "interrupted, and another program has written the file since, so it was left as it "
             "is.\nPlease try again.",
     .feedWithBackup = "The feed was not saved as \"{place}\": an earlier save of this file was "
                       "interrupted, and another program has written the file since, so it was "
                       "left as it is. Its content from before is in \"{backup}\".\nPlease try "
                       "again."},
    {.kind = OutcomeKind::InterruptedByAnotherRun,
     .page = "another run's write of this page was interrupted or is still under way, and is not "
             "this run's to put right; left as it is",
     .feed = "The feed was not saved as \"{place}\": another run's save of this file was "
             "interrupted or is still under way, and is not this run's to put right, so the file "
             "was left as it is."},
};

constexpr bool RowsInKindOrder()
{
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        if (std::size_t(kRows[i].kind) != i)
            return false;
    }
    return true;
}
static_assert(RowsInKindOrder(), "one row per OutcomeKind, in the order of the enumeration");
static_assert(std::size(kRows) == std::size_t(OutcomeKind::kCount), "a row for every OutcomeKind");

const Row &RowOf(OutcomeKind kind)
{
    const auto index = std::size_t(kind);
    Q_ASSERT(index < std::size(kRows));
    // A kind without a row is still said as a failure.
    return index < std::size(kRows) ? kRows[index] : kRows[std::size_t(OutcomeKind::CannotWrite)];
}

struct Words {
    QString place;
    QString backup;
    QString reason;
    QString holder;
};

// A name that anyone can give, as it may stand inside a line: every control or format character
// (a line break, a tab, an escape, a direction override) as U+FFFD, so that nothing it holds can
// break the line or change how the rest of it reads.
QString Printable(const QString &name)
{
    QString shown;
    for (const uint c : name.toUcs4()) {
        switch (QChar::category(char32_t(c))) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            shown += QChar(QChar::ReplacementCharacter);
            break;
        default:
            shown += QChar::fromUcs4(char32_t(c));
            break;
        }
    }
    return shown;
}

QString HolderText(const lumivu::LockHolder &holder)
{
    if (holder.pid <= 0 || holder.name.isEmpty())
        return QStringLiteral("another program");
    // In one pass: a name that holds "%1" stays as it is.
    const QString process = QString::number(holder.pid);
    if (!holder.otherUser || holder.uid < 0)
        return QStringLiteral("%1 (process %2)").arg(Printable(holder.name), process);
    const QString user =
        holder.userName.isEmpty() ? QString::number(holder.uid) : Printable(holder.userName);
    return QStringLiteral("%1 (process %2, user %3)").arg(Printable(holder.name), process, user);
}

// The words with their {tokens} filled in; anything else between braces stays as written.
QString Fill(const char *words, const Words &with)
{
    const QString text = QString::fromUtf8(words);
    QString filled;
    qsizetype at = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'{', at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'}', open);
        if (close < 0) {
            filled += QStringView(text).mid(at);
            return filled;
        }
        filled += QStringView(text).mid(at, open - at);
        const QStringView token = QStringView(text).mid(open + 1, close - open - 1);
        if (token == u"place") {
            filled += with.place;
        } else if (token == u"backup") {
            filled += with.backup;
        } else if (token == u"holder") {
            filled += with.holder;
        } else if (token == u" (reason)") {
            if (!with.reason.isEmpty())
                filled += QStringLiteral(" (%1)").arg(with.reason);
        } else if (token == u"\nreason") {
            if (!with.reason.isEmpty()) {
                filled += u'\n';
                filled += with.reason;
            }
        } else {
            filled += QStringView(text).mid(open, close - open + 1);
        }
        at = close + 1;
    }
}

} // namespace

namespace outcome_wording
{

QString ErrorText(int error)
{
    switch (error) {
    case 0:
        return QString();
    case lumivu::outcome_error::kNotRegularFile:
        return QStringLiteral("not a regular file");
    case lumivu::outcome_error::kInternalError:
        return QStringLiteral("internal error: the new text did not come out as computed");
    case lumivu::outcome_error::kFolderInUse:
        return QStringLiteral("another program is holding the folder");
    case lumivu::outcome_error::kNoUnnamedLinks:
        return QStringLiteral("a file without a name cannot be given one here");
    case lumivu::outcome_error::kUntrustedLink:
        return QStringLiteral("a link that another user made in a shared folder");
    default:
        return qt_error_string(error);
    }
}

QString PageText(const lumivu::Outcome &outcome)
{
    const Row &row = RowOf(outcome.kind);
    const QString backup = QFileInfo(outcome.backupPath).fileName();
    const char *words = !backup.isEmpty() && row.pageWithBackup ? row.pageWithBackup : row.page;
    if (!outcome.holder.thisApplication && row.pageOtherHolder)
        words = row.pageOtherHolder;
    return Fill(words, {.backup = backup,
                        .reason = ErrorText(outcome.error),
                        .holder = HolderText(outcome.holder)});
}

QString FeedText(const lumivu::Outcome &outcome, const QString &feedPath)
{
    // A kind that a feed never ends in is said as a failed save, should it ever come.
    const Row &row =
        RowOf(outcome.kind).feed ? RowOf(outcome.kind) : RowOf(OutcomeKind::CannotWrite);
    const QString backup = QDir::toNativeSeparators(outcome.backupPath);
    const char *words = !backup.isEmpty() && row.feedWithBackup ? row.feedWithBackup : row.feed;
    if (!outcome.holder.thisApplication && row.feedOtherHolder)
        words = row.feedOtherHolder;
    return Fill(words, {.place = QDir::toNativeSeparators(feedPath),
                        .backup = backup,
                        .reason = ErrorText(outcome.error),
                        .holder = HolderText(outcome.holder)});
}

} // namespace outcome_wording
