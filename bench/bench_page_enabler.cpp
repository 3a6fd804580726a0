// Enabling index pages against a plain copy of the same files.
//   cmake --build build --target bench && ./build/bench/bench_page_enabler

#include "core/page_enabler.h"
#include "framework/pending_events.h"

#include <QCoreApplication>

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumivu;

namespace
{

// An album index page of about `size` bytes with LF line ends: a head, then photo entries, then
// the end of the body.
QByteArray MakePage(qsizetype size)
{
    QByteArray page = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
                      "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                      "charset=iso-8859-1\">\n<title>Summer 2007</title>\n"
                      "<link rel=\"stylesheet\" href=\"style.css\" type=\"text/css\">\n"
                      "</head>\n<body bgcolor=\"#FFFFFF\">\n<h1>Summer 2007</h1>\n<table>\n";
    const QByteArray tail = "</table>\n<p class=\"footer\">Made with care</p>\n</body>\n</html>\n";
    page.reserve(size + 512);
    for (int photo = 1; page.size() + tail.size() < size; ++photo) {
        const QByteArray n = QByteArray::number(photo);
        page += "<tr>\n  <td><a href=\"images/IMG_" + n + ".jpg\"><img src=\"thumbs/IMG_" + n +
                ".jpg\" width=\"160\" height=\"120\" alt=\"IMG_" + n +
                "\"></a></td>\n  <td class=\"caption\">Photo " + n + " of the album</td>\n</tr>\n";
    }
    return page + tail;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

double Milliseconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

struct Timing {
    double walkMs = 0;
    double copyMs = 0;
    bool ok = false;
};

// Writes `count` copies of page into a fresh folder, copies them all, then enables them all.
Timing Measure(const QByteArray &page, int count)
{
    Timing timing;
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths << dir.filePath(QStringLiteral("page%1.html").arg(i));
        if (!dir.isValid() || !WriteFile(paths.back(), page))
            return timing;
    }
    // The copy first, so that both read the same bytes.
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths) {
        if (!QFile::copy(path, path + ".copy"))
            return timing;
    }
    timing.copyMs = Milliseconds(timer);
    timer.restart();
    RecoveredFolders recovered;
    for (const QString &path : paths) {
        // As the walk does: the application's pending-event pass in the name search and per page,
        // and the folder looked at for what a killed run left once a walk.
        const bool failed =
            EnablePage(path, framework::RuntimeBackgroundTask, &recovered).outcome.kind !=
            OutcomeKind::Done;
        framework::RuntimeBackgroundTask();
        if (failed)
            return timing;
    }
    timing.walkMs = Milliseconds(timer);
    timing.ok = true;
    return timing;
}

// The growth of the process's peak memory while one page of `size` bytes is enabled, in a child
// process of its own, so that nothing else the benchmark holds counts; -1 when it failed.
double PeakGrowthMb(qsizetype size)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.html"));
    if (!dir.isValid() || !WriteFile(path, MakePage(size)))
        return -1;
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        struct rusage before, after;
        ::getrusage(RUSAGE_SELF, &before);
        const bool ok = EnablePage(path).outcome.kind == OutcomeKind::Done;
        ::getrusage(RUSAGE_SELF, &after);
        const double growth = ok ? (after.ru_maxrss - before.ru_maxrss) / 1024.0 : -1;
        (void)!::write(channel[1], &growth, sizeof growth);
        ::_exit(0);
    }
    ::close(channel[1]);
    double growth = -1;
    if (::read(channel[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return growth;
}

// The window stays responsive when no stretch of the work goes longer than this without a
// pending-event pass.
constexpr double kPassBoundMs = 100;

struct Passes {
    double longestGapMs = 0; // the longest stretch without a pass, from the call to its return
    long long count = 0;
    double totalMs = 0;
    bool ok = false;
};

// Enables one page already on disk and times the stretches between its pending-event passes: from
// the call to the first pass, between one pass's return and the next pass, and from the last pass
// to the return. The application's pass runs in each, as in the walk, but its own time is no gap.
// With `secondName`, the page gets that second hard link first, and both names must still share
// the file afterwards.
Passes MeasurePasses(const QString &path, const QString &secondName)
{
    Passes passes;
    const QByteArray page = QFile::encodeName(path);
    const QByteArray link = QFile::encodeName(secondName);
    if (!secondName.isEmpty() && ::link(page.constData(), link.constData()) != 0)
        return passes;
    qint64 longest = 0;
    qint64 gapStart = 0;
    QElapsedTimer timer;
    timer.start();
    const auto pendingPass = [&] {
        longest = std::max(longest, timer.nsecsElapsed() - gapStart);
        ++passes.count;
        framework::RuntimeBackgroundTask();
        gapStart = timer.nsecsElapsed();
    };
    const PageResult result = EnablePage(path, pendingPass);
    const qint64 total = timer.nsecsElapsed();
    passes.longestGapMs = std::max(longest, total - gapStart) / 1e6;
    passes.totalMs = total / 1e6;
    passes.ok = result.outcome.kind == OutcomeKind::Done;
    if (passes.ok && !secondName.isEmpty()) {
        struct stat pageStat, linkStat;
        passes.ok = ::stat(page.constData(), &pageStat) == 0 &&
                    ::stat(link.constData(), &linkStat) == 0 && pageStat.st_ino == linkStat.st_ino;
    }
    return passes;
}

// Writes `bytes` and waits until they are on the disk, so that the work measured later does not
// wait for them too.
bool WriteFileToDisk(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
           ::fsync(file.handle()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    struct Case {
        const char *name;
        int pages;
        QByteArray page;
    };
    const Case cases[] = {
        {"1,000 pages of 50 KB", 1000, MakePage(50 * 1024)},
        {"1 page of 100 MB", 1, MakePage(100 * 1024 * 1024)},
    };
    // File timings wander with the rest of the machine: the best of a few rounds is reported.
    constexpr int kRounds = 3;

    std::printf("%-22s %6s %12s %10s %10s %8s\n", "case", "pages", "bytes", "walk ms", "copy ms",
                "ratio");
    for (const Case &c : cases) {
        Timing best;
        for (int round = 0; round < kRounds; ++round) {
            const Timing timing = Measure(c.page, c.pages);
            if (!timing.ok) {
                std::fprintf(stderr, "%s: a file could not be written, copied or enabled\n",
                             c.name);
                return 1;
            }
            best.walkMs = round == 0 ? timing.walkMs : std::min(best.walkMs, timing.walkMs);
            best.copyMs = round == 0 ? timing.copyMs : std::min(best.copyMs, timing.copyMs);
        }
        std::printf("%-22s %6d %12lld %10.1f %10.1f %8.2f\n", c.name, c.pages,
                    static_cast<long long>(c.page.size()) * c.pages, best.walkMs, best.copyMs,
                    best.walkMs / best.copyMs);
    }

    // The rewrite alone, in memory, for the large page: the best of a few rounds.
    double rewriteMs = 0;
    qsizetype rewrittenSize = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray rewritten = RewritePageText(cases[1].page);
        const double ms = Milliseconds(timer);
        rewriteMs = round == 0 ? ms : std::min(rewriteMs, ms);
        rewrittenSize = rewritten.size();
    }
    std::printf("RewritePageText of %lld bytes in memory: %.1f ms, %.0f MB/s\n",
                static_cast<long long>(cases[1].page.size()), rewriteMs,
                cases[1].page.size() / 1e6 / (rewriteMs / 1e3));

    // Memory: the page is held once, its new text goes out in pieces.
    constexpr qsizetype kLarge = qsizetype(256) << 20;
    const double growthMb = PeakGrowthMb(kLarge);
    std::printf("Peak memory growth while a page of %lld MB is enabled: %.0f MB (%.2f times the "
                "page)\n",
                static_cast<long long>(kLarge >> 20), growthMb, growthMb / double(kLarge >> 20));

    // Responsiveness: the longest stretch without a pending-event pass while a large page is
    // enabled, once with the new file exchanged for the page and once written over the page in
    // place, as a page with a second name is.
    constexpr qsizetype kPassPage = qsizetype(512) << 20;
    struct PassCase {
        const char *name;
        bool secondName;
    };
    const PassCase passCases[] = {
        {"512 MB page, swapped", false},
        {"512 MB page, in place", true},
    };
    bool passesOk = true;
    {
        const QByteArray page = MakePage(kPassPage);
        std::printf("%-22s %12s %11s %8s %10s %9s %5s\n", "case", "bytes", "longest ms", "passes",
                    "total ms", "bound ms", "held");
        for (const PassCase &c : passCases) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("large.html"));
            Passes passes;
            if (dir.isValid() && WriteFileToDisk(path, page))
                passes = MeasurePasses(
                    path, c.secondName ? dir.filePath(QStringLiteral("other.html")) : QString());
            if (!passes.ok) {
                std::fprintf(stderr, "%s: the page could not be written, linked or enabled\n",
                             c.name);
                passesOk = false;
                continue;
            }
            std::printf("%-22s %12lld %11.1f %8lld %10.1f %9.0f %5s\n", c.name,
                        static_cast<long long>(page.size()), passes.longestGapMs, passes.count,
                        passes.totalMs, kPassBoundMs,
                        passes.longestGapMs <= kPassBoundMs ? "yes" : "no");
        }
    }
    return rewrittenSize == 0 || growthMb < 0 || !passesOk ? 1 : 0;
}
