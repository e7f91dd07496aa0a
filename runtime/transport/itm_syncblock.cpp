/*
** runtime/transport/itm_syncblock.cpp
** The host sync block: a transport's time in the 128-byte layout that
** plug-in hosting code reads, refreshed by its sync procedure.
*/
#include "runtime/transport/itm_record.h"

#include "qor/sysmem.h"

// Gives a transport a cleared 128-byte block that points back to it, then refills the time fields
// from that transport whenever the block's syncproc is called. Between calls the block keeps the
// values of the last refresh.
static_assert(sizeof(itm_syncblock) == 128, "plug-in hosts read 128 bytes");

namespace qor {

void itm_sync_new(itm *t) {
    auto *b = static_cast<itm_syncblock *>(sysmem_newptrclear(sizeof(itm_syncblock)));
    if (!b)
        return;
    b->numerator = 4;
    b->denominator = 4;
    b->beatlength = 1.0f;
    b->syncproc = itm_syncproc;
    b->transport = t;
    t->sync = b;
}

} // namespace qor

extern "C" void itm_syncproc(itm_syncblock *b) {
    if (!b || !b->transport)
        return;
    itm *t = b->transport;
    b->reserved1 = 0;
    b->reserved2 = 0;
    b->flags = 0;
    b->state = itm_getstate(t);
    b->numerator = t->numerator;
    b->denominator = t->denominator;
    // Beat length is in quarter notes: a denominator of 8 gives 0.5. Zero counts as 1.
    b->beatlength = 4.0f / float(t->denominator ? t->denominator : 1);
    double ticks = itm_getticks(t);
    double r = qor::itm_globals().resolution;
    b->position = ticks / r;
    double units = 0;
    qor::itm_tickstobarbeatunits_relative(t, ticks, &b->bar, &b->beat, &units);
    b->units = units / r;
    b->flags |= 0x1e;
    b->tempo = qor::itm_source_tempo(t);
    // itm_source_tempo falls back to 120, so this never divides by zero.
    b->samplesperbeat = qor::itm_source_sr(t) * 60.0 / b->tempo;
}
