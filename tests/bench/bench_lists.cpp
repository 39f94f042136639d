// Speed of the two other files a window reads: the observing list (restored at start, redrawn
// each minute and kept at each change) for lists of 100 to 5,500 entries (some 230 kB, near the
// 256 kB limit), and the IO panel's
// configuration file at its size limit (io_config::MAX_FILE_BYTES), as a real file (a few groups
// and items among comments) and as one that is nothing but group headers. Run on the offscreen
// platform:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_lists
#include "frame/params.h"
#include "frame/system_init.h"
#include "links/io_config.h"
#include "run_benchmarks.h"
#include "sky/preselect_list.h"
#include "windows/iocontrol.h"
#include "windows/list.h"
#include "windows/presel_add.h"
#include "windows/preselect.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir &folder() {
    static QTemporaryDir dir;
    return dir;
}

// An observing list of COUNT entries spread over the sky, kept as the last list.
void writeLastList(int count) {
    preselect_list::TEntries entries;
    for (int i = 0; i < count; ++i)
        entries.append({QStringLiteral("Entry %1").arg(i),
                        QStringLiteral("%1h%2m00.0s").arg(i % 24).arg(i % 60, 2, 10, QChar('0')),
                        QStringLiteral("%1d00'00.0\"").arg(i % 170 - 85)});
    preselect_list::writePreselect(system_init::DOCPATH + "last_list.psl", entries);
}

// The list brought back at start: read, parsed, every line with its altitude.
void bmObservingListRestore(benchmark::State &state) {
    writeLastList(int(state.range(0)));
    TF_list catalogue;
    TF_presel_add add;
    qsizetype entries = 0;
    for (auto _ : state) {
        TF_preselect window(&catalogue, &add);
        window.restoreLast();
        entries = window.entries().size();
    }
    if (entries != state.range(0))
        state.SkipWithError("the list was not read whole");
}
BENCHMARK(bmObservingListRestore)->Arg(100)->Arg(1000)->Arg(5500)->Unit(benchmark::kMillisecond);

// One entry added: the list redrawn and kept in its file.
void bmObservingListAppend(benchmark::State &state) {
    writeLastList(int(state.range(0)));
    TF_list catalogue;
    TF_presel_add add;
    TF_preselect window(&catalogue, &add);
    window.restoreLast();
    for (auto _ : state)
        window.append(
            {QStringLiteral("More"), QStringLiteral("1h00m00.0s"), QStringLiteral("10d00'00.0\"")});
}
BENCHMARK(bmObservingListAppend)->Arg(100)->Arg(1000)->Arg(5500)->Unit(benchmark::kMillisecond);

// A configuration file at the size limit: with HEADERS_ONLY nothing but group headers, otherwise
// ten groups of ten items and comments for the rest.
QString ioFile(bool headersOnly) {
    const QString path = folder().filePath(headersOnly ? "headers.txt" : "real.txt");
    QByteArray text;
    if (!headersOnly)
        for (int g = 0; g < 10; ++g) {
            text += "[Group " + QByteArray::number(g) + "]\n";
            for (int i = 0; i < 10; ++i)
                text += "Out " + QByteArray::number(i) + ":toggle:" + QByteArray::number(g + 1) +
                        ":" + QByteArray::number(1 << i) + ":usbdome\n";
        }
    while (text.size() + 80 < io_config::MAX_FILE_BYTES)
        text += headersOnly ? "[G]\n" : "; a comment line of some length, as people write them\n";
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(text);
    return path;
}

void bmIoPanelBuild(benchmark::State &state) {
    TIO_Control panel;
    panel.configFile = ioFile(state.range(0) == 1);
    for (auto _ : state)
        panel.reload();
}
BENCHMARK(bmIoPanelBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    params::INIT_PARAM();
    system_init::DOCPATH = folder().path() + "/";
    return runBenchmarks(argc, argv);
}
