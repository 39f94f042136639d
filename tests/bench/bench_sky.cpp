// Speed of the planet list and of the four text conversions of sky positions.
#include "sky/convert.h"
#include "sky/planets.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

void BM_PLANET_LIST(benchmark::State &state) {
    // Fixed and built before the timed loop, so each run computes the list for the same moment and
    // the cost of making the date is not counted.
    const QDateTime when(QDate(2026, 12, 15), QTime(0, 0), QTimeZone::utc());
    for (auto _ : state)
        benchmark::DoNotOptimize(planets::PLANET_LIST(when));
}
BENCHMARK(BM_PLANET_LIST)->Unit(benchmark::kMicrosecond);

void BM_REALTOHOUR(benchmark::State &state) {
    double v = 675232.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(convert::REALTOHOUR(v));
        // A new value each pass, so the digits to format keep changing. The largest is below
        // 1290001.7, short of the 1296000 arcseconds in a full circle; then the sweep restarts at
        // 0.
        v = v < 1290000 ? v + 1.7 : 0;
    }
}
BENCHMARK(BM_REALTOHOUR);

void BM_REALTODEG(benchmark::State &state) {
    double v = -300000.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(convert::REALTODEG(v));
        // Sweeps through zero, so both signs are converted.
        v = v < 300000 ? v + 1.7 : -300000.5;
    }
}
BENCHMARK(BM_REALTODEG);

void BM_HOURTOREAL(benchmark::State &state) {
    // 45015.5 seconds of time, times 15, is 675232.5, the value BM_REALTOHOUR starts from.
    const QString text = QStringLiteral("12h30m15.5s");
    for (auto _ : state)
        benchmark::DoNotOptimize(convert::HOURTOREAL(text));
}
BENCHMARK(BM_HOURTOREAL);

void BM_DEGTOREAL(benchmark::State &state) {
    // 83 * 3600 + 20 * 60 + 0.5 gives -300000.5 with the sign, BM_REALTODEG's start; the leading
    // blanks are part of the measured input.
    const QString text = QStringLiteral("  -83d20'00.5\"");
    for (auto _ : state)
        benchmark::DoNotOptimize(convert::DEGTOREAL(text));
}
BENCHMARK(BM_DEGTOREAL);

} // namespace

int main(int argc, char **argv) {
    // The elements file is found in the program folder, which needs the application object.
    QCoreApplication app(argc, argv);
    // Takes the benchmark flags it knows out of argv, so it must precede the check for leftovers.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
