// Updating the calendar stream: the calendar's "modified" makes the
// stream's model fetch every age range's events again. Over ten years of
// daily events against one month of them: only the dates the ranges
// cover are looked up, so the long calendar should cost about what the
// short one does ("ratio", goal at most 1.5).
#include "browser/calendar/calendar.h"
#include "browser/calendar/calendar_stream.h"

#include "bench_ratio.h"
#include "bench_smoke.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr qlong kDay = 86400;
const qlong kNow = 3850000000LL; // a fixed local time, seconds since 1904
const int kUpdates = qor::bench::sized(200, 5);

// A folder holding a calendar of one event a day for the days before now,
// all naming one file that exists.
int16_t calendar_folder(int days) {
    char folder[] = "/tmp/qor_calendar_bench_XXXXXX";
    if (!mkdtemp(folder))
        return 0;
    const std::string file = std::string(folder) + "/a.qorpat";
    std::ofstream(file) << "{}";
    std::ofstream out(std::string(folder) + "/qorcalendar.json");
    out << "{";
    for (int back = 0; back < days; back++) {
        const qlong when = kNow - back * kDay;
        out << (back ? "," : "") << "\"" << qor::calendar::datekey(when) << "\": [{\"timestring\": \"" << when
            << "\", \"pathname\": \"" << file << "\", \"name\": \"a\", \"kind\": \"document\", \"type\": \"JSON\"}]";
    }
    out << "}";
    out.close();
    int16_t path = 0;
    path_frompathname(folder, &path, nullptr);
    return path;
}

double updates(int16_t folder) {
    qor::calendar::openfrom(folder);
    object *calendar = calendar_object();
    gensym("##calhack##")->thing = calendar;
    auto *model = static_cast<object *>(object_new(gensym("nobox"), gensym("calendarstream_datamodel"), nullptr));
    if (!model)
        return 0;
    const double t = qor::bench::seconds([&] {
        for (int i = 0; i < kUpdates; i++)
            object_method(model, gensym("notify"), gensym("nobox"), gensym("modified"), calendar, nullptr);
    });
    object_free(model);
    return t;
}

void BM_CalendarStreamUpdate(benchmark::State &state) {
    calendar_init();
    qor::calendar::setnow(kNow);
    const int16_t ten_years = calendar_folder(3650), one_month = calendar_folder(30);
    if (!ten_years || !one_month) {
        state.SkipWithError("no folders");
        return;
    }
    qor::bench::RatioTimer timer(state, kUpdates, "update", "one_month");
    for (auto _ : state) {
        const double ours = updates(ten_years);
        const double theirs = updates(one_month);
        timer.add(ours, theirs);
    }
    gensym("##calhack##")->thing = nullptr;
    qor::calendar::reset();
    qor::calendar::setnow(0);
}
BENCHMARK(BM_CalendarStreamUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qor::bench::sized(10, 1));

} // namespace
