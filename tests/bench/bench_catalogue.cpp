// Speed of the shipped catalogue (objects.lst, about 13,400 objects): loading it, searching it,
// and filling the catalogue window's table with every object, altitude and azimuth included. Run on
// the offscreen platform:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_catalogue
#include "frame/params.h"
#include "frame/system_init.h"
#include "sky/catalogue.h"
#include "windows/list.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

QString objectsFile() {
    return system_init::EXTEND_PATH(QStringLiteral("objects.lst"));
}

void BM_LOAD(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(catalogue::READ_CATALOGUE(objectsFile()));
    state.counters["objects"] = double(catalogue::READ_CATALOGUE(objectsFile()).size());
}
BENCHMARK(BM_LOAD)->Unit(benchmark::kMillisecond);

// A search as the operator types: "m 42" finds M42 by name and NGC 1976 by its common name,
// "orion" only common names, "m3" some twenty objects, "ngc 1" about 1,100 and "c" nearly every
// NGC and IC object (the longest result to copy).
void BM_SEARCH(benchmark::State &state, const char *text) {
    const catalogue::TObject_list objects = catalogue::READ_CATALOGUE(objectsFile());
    const QString needle = QString::fromLatin1(text);
    qsizetype found = 0;
    for (auto _ : state) {
        found = catalogue::SEARCH(objects, needle).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}
BENCHMARK_CAPTURE(BM_SEARCH, m_42, "m 42")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SEARCH, orion, "orion")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SEARCH, m3, "m3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SEARCH, ngc_1, "ngc 1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SEARCH, c, "c")->Unit(benchmark::kMillisecond);

// The target figure: a load and a search together.
void BM_LOAD_AND_SEARCH(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            catalogue::SEARCH(catalogue::READ_CATALOGUE(objectsFile()), QStringLiteral("m3")));
}
BENCHMARK(BM_LOAD_AND_SEARCH)->Unit(benchmark::kMillisecond);

// Every object into the window's table (altitude and azimuth computed for each), and one
// repaint of the table.
void BM_FILL_ALL(benchmark::State &state) {
    TF_list window;
    window.show();
    const catalogue::TObject_list objects = catalogue::READ_CATALOGUE(objectsFile());
    for (auto _ : state) {
        window.SHOW_RECORDS(objects);
        window.ListBox1()->viewport()->repaint();
    }
    state.counters["rows"] = double(window.ListBox1()->model()->rowCount());
}
BENCHMARK(BM_FILL_ALL)->Unit(benchmark::kMillisecond);

// The target figure: the file loaded, searched for "c" (nearly every NGC and IC object) and the
// result in the table, repainted.
void BM_LOAD_SEARCH_FILL(benchmark::State &state) {
    TF_list window;
    window.show();
    for (auto _ : state) {
        list::OBJECT_LIST = catalogue::READ_CATALOGUE(objectsFile());
        window.SHOW_RECORDS(catalogue::SEARCH(list::OBJECT_LIST, QStringLiteral("c")));
        window.ListBox1()->viewport()->repaint();
    }
    state.counters["rows"] = double(window.ListBox1()->model()->rowCount());
}
BENCHMARK(BM_LOAD_SEARCH_FILL)->Unit(benchmark::kMillisecond);

// The operator's Search over the whole catalogue, from the click to the filled table.
void BM_SEARCH_CLICK(benchmark::State &state) {
    TF_list window;
    window.show();
    list::OBJECT_LIST = catalogue::READ_CATALOGUE(objectsFile());
    window.SearchStr()->setText(QStringLiteral("c"));
    for (auto _ : state) {
        window.Button3()->click();
        window.ListBox1()->viewport()->repaint();
    }
    state.counters["rows"] = double(window.ListBox1()->model()->rowCount());
}
BENCHMARK(BM_SEARCH_CLICK)->Unit(benchmark::kMillisecond);

// A header click on Alt with every object in the table.
void BM_SORT_BY_ALTITUDE(benchmark::State &state) {
    TF_list window;
    window.show();
    window.SHOW_RECORDS(catalogue::READ_CATALOGUE(objectsFile()));
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        window.ListBox1()->sortByColumn(3, order);
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
}
BENCHMARK(BM_SORT_BY_ALTITUDE)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    params::INIT_PARAM();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
