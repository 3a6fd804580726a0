// Builds the photo feed for a million photos and compares it with copying the same number of
// bytes into fresh memory, the floor for any writer that produces the feed in memory.
//   cmake --build build --target bench_photo_feed && ./build/bench/bench_photo_feed

#include "core/photo_feed.h"
#include "framework/pending_events.h"

#include <QCoreApplication>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{

constexpr qint32 kPhotos = 1000000;
constexpr int kRepeats = 5;

struct Case {
    const char *name;
    lumivu::PhotoFeedPatterns patterns;
    bool countPasses;
    qint64 bytes = 0;
    double feedMs = 0;
    double copyMs = 0;
    qint64 passes = 0;
};

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Keeps the compiler from dropping work whose result is never read.
void KeepAlive(const void *pointer)
{
    asm volatile("" : : "r"(pointer) : "memory");
}

long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void TimeFeed(Case &c)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < kRepeats; ++i) {
        qint64 passes = 0;
        std::function<void()> pendingPass;
        if (c.countPasses)
            pendingPass = [&passes] {
                ++passes;
                framework::RuntimeBackgroundTask(); // the application's own pass
            };
        const auto start = std::chrono::steady_clock::now();
        QByteArray feed = lumivu::BuildPhotoFeed(kPhotos, c.patterns, pendingPass).value();
        best = std::min(best, MillisecondsSince(start));
        c.bytes = feed.size();
        c.passes = passes;
        KeepAlive(feed.constData());
        // Freed before the next build, so at most one feed is alive at a time.
    }
    c.feedMs = best;
}

void TimeCopy(Case &c)
{
    const size_t size = size_t(c.bytes);
    std::unique_ptr<char[]> source(new char[size]);
    std::memset(source.get(), 'x', size);
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < kRepeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<char[]> copy(new char[size]);
        std::memcpy(copy.get(), source.get(), size);
        KeepAlive(copy.get());
        best = std::min(best, MillisecondsSince(start));
    }
    c.copyMs = best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the pending-event pass runs its event loop
    const QString wide = QStringLiteral("Images/<NNNN>.jpg");
    std::vector<Case> cases{
        {"start patterns",
         {QStringLiteral("Pages/<N>.html"), QStringLiteral("Images/<N>.jpg"),
          QStringLiteral("Thumbnails/<N>.jpg")},
         false},
        {"width 4", {wide, wide, wide}, false},
        {"start patterns, pendingPass",
         {QStringLiteral("Pages/<N>.html"), QStringLiteral("Images/<N>.jpg"),
          QStringLiteral("Thumbnails/<N>.jpg")},
         true},
    };

    const long rssBefore = PeakRssKiB();
    qint64 largest = 0;
    for (Case &c : cases) {
        TimeFeed(c);
        largest = std::max(largest, c.bytes);
    }
    // Read before the copies, which hold two buffers at once.
    const long rssAfterFeeds = PeakRssKiB();
    for (Case &c : cases)
        TimeCopy(c);

    std::printf("best of %d runs, MB = 10^6 bytes\n", kRepeats);
    for (const Case &c : cases) {
        const double mbPerS = double(c.bytes) / 1e6 / (c.feedMs / 1e3);
        std::printf("%-28s photos %d  bytes %lld  feed %.1f ms  %.0f MB/s  copy %.1f ms  "
                    "feed/copy %.2f",
                    c.name, kPhotos, static_cast<long long>(c.bytes), c.feedMs, mbPerS, c.copyMs,
                    c.feedMs / c.copyMs);
        if (c.countPasses)
            std::printf("  passes %lld", static_cast<long long>(c.passes));
        std::printf("\n");
    }
    const double feedMb = double(largest) / 1e6;
    const double peakMb = double(rssAfterFeeds) * 1024 / 1e6;
    std::printf("peak RSS %.1f MB before the builds, %.1f MB after them; largest feed %.1f MB "
                "(peak / feed %.2f)\n",
                double(rssBefore) * 1024 / 1e6, peakMb, feedMb, peakMb / feedMb);
    return 0;
}
