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
    for (const QString &path : paths) {
        // As the walk does: the application's pending-event pass in the name search and per page.
        const bool failed =
            EnablePage(path, framework::RuntimeBackgroundTask).failure != PageFailure::None;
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
        const bool ok = EnablePage(path).failure == PageFailure::None;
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
    return rewrittenSize == 0 || growthMb < 0 ? 1 : 0;
}
