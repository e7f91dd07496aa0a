// Time values typed by users: arbitrary text becomes atoms, which are
// parsed as a time value under every flag combination the first byte
// picks, and what parses is formatted back in its own unit and in every
// other one. Nothing may overflow, read outside its atoms or leave an
// atom of an unknown type.
#include "support/boot.h"
#include "qor/atom.h"
#include "qor/itm.h"
#include "qor/obex.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysinfo.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"
#include "qor/defer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const qlong kFlags[] = {ITM_TIME_LOCATION, ITM_TIME_TICKSONLY, ITM_TIME_FIXEDONLY,
                        ITM_TIME_NOUNITS, ITM_TIME_CLIPNEGATIVE};

void check_atoms(qlong argc, const atom *argv) {
    for (qlong i = 0; i < argc; ++i) {
        qlong type = atom_gettype(&argv[i]);
        if (type != ATOM_LONG && type != ATOM_FLOAT && type != ATOM_SYM)
            std::abort();
    }
}

void format_in(itm *t, qlong flags, symbol *unit, double ms, double ticks) {
    qlong argc = 0;
    atom *argv = nullptr;
    if (itm_format(t, flags, unit, &argc, &argv, ms, ticks) != QERR_NONE)
        std::abort();
    check_atoms(argc, argv);
    sysmem_freeptr(argv);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    itm_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    qlong flags = 0;
    for (int bit = 0; bit < 5; ++bit)
        if (data[0] & (1 << bit))
            flags |= kFlags[bit];
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    qlong argc = 0;
    atom *argv = nullptr;
    if (atom_setparse(&argc, &argv, text.c_str()) != QERR_NONE)
        return 0;
    itm *t = itm_getglobal();
    double ticks = 0, ms = 0;
    symbol *unit = nullptr;
    qlong bbu[3] = {};
    char isbbu = 0;
    if (itm_parse(t, argc, argv, flags, &ticks, &ms, &unit, bbu, &isbbu) == 0) {
        if (!unit)
            std::abort();
        if ((flags & ITM_TIME_CLIPNEGATIVE) && (ticks < 0 || ms < 0))
            std::abort();
        const char *units[] = {"ms", "hh:mm:ss", "hz", "samples", "ticks",
                               "bars.beats.units", "bbu", "notevalues"};
        format_in(t, flags, unit, ms, ticks);
        for (const char *u : units)
            format_in(t, flags, gensym(u), ms, ticks);
    } else if (ticks != 0 || ms != 0 || isbbu) {
        std::abort();
    }
    sysmem_freeptr(argv);
    return 0;
}
