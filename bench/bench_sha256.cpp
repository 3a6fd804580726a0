// SHA-256 through libcrypto against Qt's own, on a large buffer and on 4 KiB blocks.
//   cmake --build build --target bench && ./build/bench/bench_sha256

#include "core/files/sha256.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace lumivu;

namespace
{

// The best of a few rounds, in nanoseconds: timings wander with the rest of the machine.
double BestNs(const std::function<void()> &work)
{
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        const double ns = double(timer.nsecsElapsed());
        best = round == 0 ? ns : std::min(best, ns);
    }
    return best;
}

} // namespace

int main()
{
    constexpr qsizetype kLarge = qsizetype(256) << 20;
    QByteArray large(kLarge, Qt::Uninitialized);
    for (qsizetype i = 0; i < kLarge; ++i)
        large[i] = char(i * 31 + i / 4099);
    // Each digest feeds the next round's check, so that none is left out.
    unsigned sink = 0;
    struct Large {
        const char *name;
        std::function<QByteArray()> digest;
    };
    const Large larges[] = {
        {"Qt QCryptographicHash",
         [&] { return QCryptographicHash::hash(large, QCryptographicHash::Sha256); }},
        {"Sha256Of, one call", [&] { return Sha256Of(QByteArrayView(large)); }},
        {"Sha256Of, with passes", [&] { return Sha256Of(large, [] {}); }},
    };
    std::printf("%-24s %12s %10s\n", "256 MiB buffer", "ms", "MB/s");
    for (const Large &c : larges) {
        const double ns = BestNs([&] { sink += uchar(c.digest()[0]); });
        std::printf("%-24s %12.1f %10.0f\n", c.name, ns / 1e6, kLarge / ns * 1e3);
    }

    constexpr qsizetype kBlock = 4096;
    constexpr int kBlocks = 100000;
    QByteArray block = large.left(kBlock);
    struct Small {
        const char *name;
        std::function<QByteArray()> digest;
    };
    const Small smalls[] = {
        {"Qt QCryptographicHash",
         [&] { return QCryptographicHash::hash(block, QCryptographicHash::Sha256); }},
        {"Sha256Of, one call", [&] { return Sha256Of(QByteArrayView(block)); }},
    };
    std::printf("%-24s %12s %10s\n", "4 KiB blocks", "ns a block", "MB/s");
    for (const Small &c : smalls) {
        const double ns = BestNs([&] {
            for (int i = 0; i < kBlocks; ++i) {
                block[i % kBlock] = char(i);
                sink += uchar(c.digest()[0]);
            }
        });
        std::printf("%-24s %12.0f %10.0f\n", c.name, ns / kBlocks, kBlock * kBlocks / ns * 1e3);
    }
    return sink == 0xffffffffu ? 1 : 0;
}
