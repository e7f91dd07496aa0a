// Any bytes as "qorcalendar.json": reading them never crashes and leaks
// nothing; every event read then counts in the ranges once, and a day's
// state and a search answer something sensible.
#include "fuzz/fuzz_folder.h"
#include "support/boot.h"
#include "browser/calendar/calendar.h"

#include "qor/path.h"
#include "qor/symbol.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// g_folder and g_path are set together by LLVMFuzzerInitialize; while g_folder is empty, that
// function has not run yet.
std::string g_folder;
int16_t g_path = 0;

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    g_folder = qor::fuzz::fuzz_folder("calendar").dir;
    g_path = qor::fuzz::fuzz_folder("calendar").path;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Covers a driver that calls this entry point without the initializer.
    if (g_folder.empty())
        LLVMFuzzerInitialize(nullptr, nullptr);
    qor::fuzz::fuzz_write(qor::fuzz::fuzz_folder("calendar"), "qorcalendar.json", data, size);
    // A fixed clock keeps relative ranges such as "yesterday" the same for an input on every run.
    qor::calendar::setnow(3700000000LL);
    qor::calendar::openfrom(g_path);
    for (const char *range : {"today", "yesterday", "7daysago", "last2weeks", "last30days"}) {
        const qlong n = calendar_numitemsinrange(gensym(range));
        check(n >= 0);
        for (qlong i = 0; i < n; i++)
            check(qor::calendar::nthiteminrange(gensym(range), i) != nullptr);
        // Index n is one past the last item and must answer null; for an empty range this still
        // tests index 0.
        check(qor::calendar::nthiteminrange(gensym(range), n) == nullptr);
    }
    for (qlong d = 1; d <= 31; d++) {
        const qlong state = qor::calendar::daystate(2020, 2, d);
        check(state >= 0 && state <= 2);
    }
    qlong date = 0;
    // With kind preset and date 0, the check below fails only if the search nulls kind yet leaves
    // a nonzero date.
    symbol *kind = gensym("completed_lesson");
    calendar_search("a.qorpat", gensym("lesson"), 2, &date, &kind);
    check(kind != nullptr || date == 0);
    // The calendar and its clock outlast this call, so both are reset before the next input.
    qor::calendar::reset();
    qor::calendar::setnow(0);
    return 0;
}
