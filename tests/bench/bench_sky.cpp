// Speed of the planet list and of the four text conversions of sky positions.
#include "run_benchmarks.h"
#include "sky/convert.h"
#include "sky/planets.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

void bmPlanetList(benchmark::State &state) {
    const QDateTime when(QDate(2026, 12, 15), QTime(0, 0), QTimeZone::utc());
    for (auto _ : state)
        benchmark::DoNotOptimize(planets::PLANET_LIST(when));
}
BENCHMARK(bmPlanetList)->Unit(benchmark::kMicrosecond);

void bmRealtohour(benchmark::State &state) {
    double v = 675232.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(convert::REALTOHOUR(v));
        v = v < 1290000 ? v + 1.7 : 0;
    }
}
BENCHMARK(bmRealtohour);

void bmRealtodeg(benchmark::State &state) {
    double v = -300000.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(convert::REALTODEG(v));
        v = v < 300000 ? v + 1.7 : -300000.5;
    }
}
BENCHMARK(bmRealtodeg);

void bmHourtoreal(benchmark::State &state) {
    const QString text = QStringLiteral("12h30m15.5s");
    for (auto _ : state)
        benchmark::DoNotOptimize(convert::HOURTOREAL(text));
}
BENCHMARK(bmHourtoreal);

void bmDegtoreal(benchmark::State &state) {
    const QString text = QStringLiteral("  -83d20'00.5\"");
    for (auto _ : state)
        benchmark::DoNotOptimize(convert::DEGTOREAL(text));
}
BENCHMARK(bmDegtoreal);

} // namespace

int main(int argc, char **argv) {
    // The elements file is found in the program folder, which needs the application object.
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
