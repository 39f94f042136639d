// Speed of the catalogue window's work, for the shipped catalogue (objects.lst, about 13,400
// objects) and for a generated one of 1,000,000 objects (35 MB; the limit is 50 MB): reading
// and indexing the file, searching it, and filling the window's table (positions, altitude and
// azimuth, the rows put in place and painted), each off the window thread as the window does
// it; and the longest the window thread was held while a search of the million was typed.
// Run on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_catalogue
#include "frame/params.h"
#include "frame/system_init.h"
#include "run_benchmarks.h"
#include "sky/catalogue.h"
#include "windows/list.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <benchmark/benchmark.h>

namespace {

QString shippedFile() {
    return system_init::EXTEND_PATH(QStringLiteral("objects.lst"));
}

// A catalogue of COUNT objects in sections of 10,000, names "GC 000000" upwards, the positions
// spread over the sky, every tenth with a common name.
QString millionFile() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("million.lst"));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        QByteArray text;
        for (int i = 0; i < 1000000; ++i) {
            if (i % 10000 == 0)
                text += "[Part " + QByteArray::number(i / 10000) + "]\n";
            char line[96];
            const int n =
                std::snprintf(line, sizeof line, "GC_%06d %dh%02dm%02d.0s %s%dd%02d'00.0\"%s\n", i,
                              i % 24, i % 60, (i / 7) % 60, i % 2 ? "-" : "", i % 89, i % 60,
                              i % 10 == 0 ? " Field star" : "");
            text.append(line, n);
        }
        out.write(text);
        return file;
    }();
    return path;
}

QString fileOf(int which) {
    return which == 0 ? shippedFile() : millionFile();
}

void bmLoad(benchmark::State &state) {
    const QString file = fileOf(int(state.range(0)));
    qsizetype objects = 0;
    for (auto _ : state)
        objects = catalogue::readIndexed(file)->objects.size();
    state.counters["objects"] = double(objects);
}
BENCHMARK(bmLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A search as the operator types: "m 42" finds M42 by name and NGC 1976 by its common name,
// "orion" only common names, "m3" some twenty objects, "ngc 1" about 1,100, "c" nearly every
// object; "gc 00000" ten of the million.
void bmSearch(benchmark::State &state, int which, const char *text) {
    const catalogue::CataloguePtr objects = catalogue::readIndexed(fileOf(which));
    const QString needle = QString::fromLatin1(text);
    size_t found = 0;
    for (auto _ : state) {
        found = catalogue::searchPositions(*objects, needle).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}
BENCHMARK_CAPTURE(bmSearch, shipped_m_42, 0, "m 42")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bmSearch, shipped_orion, 0, "orion")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bmSearch, shipped_m3, 0, "m3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bmSearch, shipped_ngc_1, 0, "ngc 1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bmSearch, shipped_c, 0, "c")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bmSearch, million_gc_00000, 1, "gc 00000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bmSearch, million_star, 1, "star")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bmSearch, million_c, 1, "c")->Unit(benchmark::kMillisecond);

// Waits until the window shows what was last asked for.
void settle(const TF_list &window) {
    if (!QTest::qWaitFor([&] { return !window.busy(); }, 600000))
        std::fprintf(stderr, "the window did not settle\n");
}

// The window shown with FILE as its catalogue, once it has read it.
void openOn(TF_list &window, const QString &file) {
    params::SET_PARAM(QStringLiteral("Object_File"), file);
    window.show();
    settle(window);
}

// Every object into the window's table (altitude and azimuth computed for each), and one
// repaint of the table.
void bmFillAll(benchmark::State &state) {
    TF_list window;
    openOn(window, fileOf(int(state.range(0))));
    const catalogue::CataloguePtr objects = window.loadedCatalogue();
    for (auto _ : state) {
        window.showRecords(objects);
        settle(window);
        window.ListBox1()->viewport()->repaint();
    }
    state.counters["rows"] = double(window.ListBox1()->model()->rowCount());
}
BENCHMARK(bmFillAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The file loaded as the window does it (read again each time: the file named differs), then
// searched for "c" and the result in the table, repainted.
void bmLoadSearchFill(benchmark::State &state) {
    TF_list window;
    const QString file = fileOf(int(state.range(0)));
    openOn(window, file);
    window.SearchStr()->setText(QStringLiteral("c"));
    settle(window);
    for (auto _ : state) {
        window.forgetCatalogue();
        window.LOAD_FILE(file);
        settle(window);
        window.ListBox1()->viewport()->repaint();
    }
    state.counters["rows"] = double(window.ListBox1()->model()->rowCount());
}
BENCHMARK(bmLoadSearchFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A header click on Alt with every object in the table, until the sorted rows are shown.
void bmSortByAltitude(benchmark::State &state) {
    TF_list window;
    openOn(window, fileOf(int(state.range(0))));
    window.showRecords(window.loadedCatalogue());
    settle(window);
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        window.ListBox1()->sortByColumn(3, order);
        settle(window);
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
}
BENCHMARK(bmSortByAltitude)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The longest single step of the window thread while "GC 000000" is typed into the window over
// the million, one key each 30 ms, until the result is shown: the gap between two ticks of a
// 1 ms timer, less the 1 ms.
// While it lives, keeps in `longest` the longest step of the window thread seen so far, in
// milliseconds: a 1 ms timer that fires late by that much.
class LongestStep {
public:
    explicit LongestStep(double &longest) {
        clock.start();
        QObject::connect(&ticker, &QTimer::timeout, [this, &longest] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, double(now - last) / 1e6 - 1);
            last = now;
        });
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.start(1);
    }

private:
    QElapsedTimer clock;
    qint64 last = 0;
    QTimer ticker;
};

void bmLongestStepWhileTyping(benchmark::State &state) {
    TF_list window;
    openOn(window, millionFile());
    double longest = 0;
    for (auto _ : state) {
        window.SearchStr()->clear();
        settle(window);
        LongestStep watch(longest);
        for (const QChar c : QStringLiteral("GC 000000")) {
            QTest::keyClicks(window.SearchStr(), QString(c));
            QTest::qWait(30);
        }
        settle(window);
    }
    if (window.SearchStr()->text() != QStringLiteral("GC 000000"))
        state.SkipWithError("the keys did not reach the search field");
    state.counters["longest_ms"] = longest;
    state.counters["rows"] = double(window.ListBox1()->model()->rowCount());
}
BENCHMARK(bmLongestStepWhileTyping)->Iterations(3)->Unit(benchmark::kMillisecond);

// A catalogue of 1,000,000 objects each under a header of its own (45 MB): the longest single
// step of the window thread while the window reads it and lists its sections.
void bmSectionsLongestStep(benchmark::State &state) {
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sections.lst"));
    {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        QByteArray text;
        for (int i = 0; i < 1000000; ++i)
            text += "[S" + QByteArray::number(i) + "]\nO_" + QByteArray::number(i) +
                    " 1h00m00.0s 1d00'00.0\"\n";
        out.write(text);
    }
    double longest = 0;
    for (auto _ : state) {
        TF_list window;
        LongestStep watch(longest);
        openOn(window, file);
        state.counters["sections"] = double(window.ComboBox1()->count());
    }
    state.counters["longest_ms"] = longest;
}
BENCHMARK(bmSectionsLongestStep)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    params::INIT_PARAM();
    return runBenchmarks(argc, argv);
}
