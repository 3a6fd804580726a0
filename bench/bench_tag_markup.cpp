// Applies the tag markup to generated texts far larger than the application's own, to show
// that its cost follows the length of the text and not the length times the number of tags.
//   cmake --build build --target bench_tag_markup && ./build/bench/bench_tag_markup

#include "core/tag_markup.h"
#include "info_windows/text_document_styled_text.h"

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QTextDocument>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace
{

using lumivu::TagMarkupForm;

struct Case {
    const char *name;
    QString markup;
    int tags;
    TagMarkupForm form = TagMarkupForm::AboutCredits;
};

const char *const kTags[] = {"<b>", "</b>", "<i>", "</i>", "<font size=\"14\">", "</font>"};

// Lines of about 70 characters, as in the help text.
void AppendFiller(QString &text, qsizetype characters)
{
    static const QString kLine =
        QStringLiteral("The slideshow shows the photos of the album one after another. ");
    qsizetype column = 0;
    for (qsizetype i = 0; i < characters; ++i) {
        if (column == 70) {
            text += QLatin1Char('\r');
            column = 0;
        } else {
            text += kLine.at(i % kLine.size());
            ++column;
        }
    }
}

// About bytes characters with tags spread evenly, cycling through the six kinds.
QString SpreadTags(qsizetype bytes, int tags)
{
    QString text;
    text.reserve(bytes + 32);
    const qsizetype gap = bytes / (tags + 1);
    for (int i = 0; i < tags; ++i) {
        AppendFiller(text, gap);
        text += QLatin1String(kTags[i % 6]);
    }
    AppendFiller(text, bytes - text.size());
    return text;
}

// Half the tags open, each followed by a word, then the other half close in reverse order.
QString NestedTags(int tags)
{
    const char *const opening[] = {"<b>", "<i>", "<font size=\"10\">"};
    const char *const closing[] = {"</b>", "</i>", "</font>"};
    QString text;
    for (int i = 0; i < tags / 2; ++i)
        text += QLatin1String(opening[i % 3]) + QStringLiteral("word%1 ").arg(i);
    for (int i = tags / 2 - 1; i >= 0; --i)
        text += QLatin1String(closing[i % 3]) + QStringLiteral("word%1 ").arg(i);
    return text;
}

// Help text of about bytes characters with pairs of entities spread evenly among its tags.
QString EntityPairs(qsizetype bytes, int pairs, int tags)
{
    QString text = SpreadTags(bytes, tags);
    const qsizetype gap = text.size() / (pairs + 1);
    QString result;
    result.reserve(text.size() + pairs * 8);
    for (int i = 0; i < pairs; ++i) {
        result += QStringView(text).sliced(i * gap, gap);
        result += QLatin1String("&lt;N&gt;");
    }
    result += QStringView(text).sliced(pairs * gap);
    return result;
}

struct Timing {
    double markupMs = 0;
    // Putting the markup into the document, for scale: the document's own cost.
    double setTextMs = 0;
    bool ok = false;
};

double MillisecondsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

Timing Measure(QTextDocument &document, const Case &c)
{
    Timing timing;
    lumivu::TextDocumentStyledText field(document);
    QElapsedTimer timer;
    timer.start();
    field.setText(c.markup);
    timing.setTextMs = MillisecondsSince(timer);
    timer.restart();
    lumivu::ApplyTagMarkup(field, c.form);
    timing.markupMs = MillisecondsSince(timer);
    timing.ok = c.form == TagMarkupForm::HelpText || !field.text().contains(QLatin1Char('<'));
    return timing;
}

long PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const Case cases[] = {
        {"1 MB, 100 tags", SpreadTags(1000 * 1000, 100), 100},
        {"10 MB, 1,000 tags", SpreadTags(10 * 1000 * 1000, 1000), 1000},
        {"10,000 nested tags", NestedTags(10000), 10000},
        {"1 MB help text, 10,000 entity pairs", EntityPairs(1000 * 1000, 10000, 100), 100,
         TagMarkupForm::HelpText},
    };
    // Timings wander with the rest of the machine: the best of a few rounds is reported.
    constexpr int kRounds = 5;

    Timing best[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        QTextDocument document;
        QFont font = document.defaultFont();
        font.setPointSize(12);
        document.setDefaultFont(font);
        for (int round = 0; round < kRounds; ++round) {
            const Timing timing = Measure(document, c);
            if (!timing.ok) {
                std::fprintf(stderr, "%s: tags left in the text\n", c.name);
                return 1;
            }
            if (round == 0 || timing.markupMs < best[i].markupMs)
                best[i].markupMs = timing.markupMs;
            if (round == 0 || timing.setTextMs < best[i].setTextMs)
                best[i].setTextMs = timing.setTextMs;
        }
        std::printf("%s: %lld bytes, %d tags, %.1f ms\n", c.name,
                    static_cast<long long>(c.markup.size()), c.tags, best[i].markupMs);
    }
    // The document keeps its positions in balanced trees, so no change to it is quite linear:
    // its own setPlainText is the yardstick.
    std::printf(
        "10x the text and tags: %.1fx the time (setPlainText: %.1fx); peak memory %ld MiB\n",
        best[1].markupMs / best[0].markupMs, best[1].setTextMs / best[0].setTextMs, PeakRssMiB());
    return 0;
}
