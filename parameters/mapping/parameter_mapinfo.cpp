/*
** parameters/mapping/parameter_mapinfo.cpp
** The mapping record and its dictionary form: the unit the editing
** controller records mapping edits in (with names), and the entry of the
** table form a document stores (without them, under the type and
** parameter it belongs to). Settings at their defaults are not written.
*/
#include "parameters/mapping/parameter_map_record.h"

#include "qor/dictionary.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cmath>
#include <cstring>

namespace qor::mapping {

// Makes and copies mapping records and turns them into dictionaries and back. Both directions take
// their keys from the one table that syms() builds, so a key written is the key looked up.
// parameter_mapinfo_fromdictionary fills in a record from parameter_mapinfo_new, so a key the
// writer skipped comes back as the default set there. The skip tests in
// parameter_mapinfo_todictionary and the defaults in parameter_mapinfo_new must therefore change
// together.
const Symbols &syms() {
    // Built on the first call and kept, so gensym does not run during static initialisation.
    static const Symbols s = [] {
        Symbols k{};
        k.tables = gensym("##parameter_maps##");
        k.sources = gensym("##sources##");
        k.event = gensym("event");
        k.steps = gensym("steps");
        k.parameter_map = gensym("parameter_map");
        k.srcname = gensym("srcname");
        k.srctype = gensym("srctype");
        k.dstname = gensym("dstname");
        k.keyup = gensym("keyup");
        k.key = gensym("key");
        k.relative = gensym("relative");
        k.trigger = gensym("trigger");
        k.pickup = gensym("pickup");
        k.toggle = gensym("toggle");
        k.create = gensym("create");
        k.del = gensym("delete");
        k.create_wrapper = gensym("mapping_create_wrapper");
        k.delete_wrapper = gensym("mapping_delete_wrapper");
        k.update_wrapper = gensym("mapping_update_wrapper");
        k.midi = gensym("midi");
        k.all = gensym("all");
        k.min = gensym("min");
        k.zod = gensym("zod");
        k.scale = gensym("scale");
        k.flags = gensym("flags");
        k.active = gensym("active");
        k.empty = gensym("");
        k.plugdevice = gensym("##plugdevice##");
        k.qortilde_device = gensym("qortilde_plugdevice");
        k.rename = gensym("rename");
        return k;
    }();
    return s;
}

// The copy is bytewise: a separate block that shares the patcher and symbol pointers with the
// original.
parameter_mapinfo *copy_record(const parameter_mapinfo *from) {
    auto *x = static_cast<parameter_mapinfo *>(sysmem_newptr(sizeof(parameter_mapinfo)));
    if (x && from)
        std::memcpy(x, from, sizeof *x);
    return x;
}

} // namespace qor::mapping

using qor::mapping::syms;

extern "C" {

// The block is cleared, so names start null and min, steps, flags, relative, trigger and pickup
// start at 0; only the defaults that are not zero need setting.
parameter_mapinfo *parameter_mapinfo_new(object *patcher) {
    auto *x = static_cast<parameter_mapinfo *>(sysmem_newptrclear(sizeof(parameter_mapinfo)));
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->zod = 1.0;
    x->scale = 1.0;
    x->active = 1;
    return x;
}

dictionary *parameter_mapinfo_todictionary(const parameter_mapinfo *x, qlong with_names) {
    if (!x)
        return nullptr;
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    const auto &k = syms();
    // Without names, srctype and dstname are left out, and whoever reads the entry back must pass
    // both as arguments.
    if (with_names)
        dictionary_appendsym(d, k.srctype, x->srctype ? x->srctype : k.empty);
    // Written in both forms, because the reader rejects an entry without it. A null name becomes
    // the empty symbol, which the reader accepts.
    dictionary_appendsym(d, k.srcname, x->srcname ? x->srcname : k.empty);
    if (with_names)
        dictionary_appendsym(d, k.dstname, x->dstname ? x->dstname : k.empty);
    // min and zod are written even at their defaults, 0 and 1.
    dictionary_appendfloat(d, k.min, x->min);
    dictionary_appendfloat(d, k.zod, x->zod);
    // A scale within kEpsilon of 1 counts as the default and so reads back as exactly 1.
    if (std::fabs(x->scale - 1.0) > qor::mapping::kEpsilon)
        dictionary_appendfloat(d, k.scale, x->scale);
    // Steps travel as a float: 128 is stored as 128.0 and cast back on reading.
    if (x->steps)
        dictionary_appendfloat(d, k.steps, double(x->steps));
    if (x->flags)
        dictionary_appendlong(d, k.flags, x->flags);
    // Active is the setting whose default is 1, so the test is inverted and only 0 is ever
    // written.
    if (!x->active)
        dictionary_appendlong(d, k.active, 0);
    if (x->relative)
        dictionary_appendlong(d, k.relative, x->relative);
    if (x->trigger)
        dictionary_appendlong(d, k.trigger, x->trigger);
    if (x->pickup)
        dictionary_appendlong(d, k.pickup, x->pickup);
    return d;
}

// A srctype or dstname passed in wins over the dictionary's; a null one must be found there. The
// names are checked before anything is allocated, so a rejected entry leaves nothing to free.
parameter_mapinfo *parameter_mapinfo_fromdictionary(object *patcher, symbol *srctype,
                                                    symbol *dstname, dictionary *d) {
    const auto &k = syms();
    symbol *srcname = nullptr;
    if (!d || dictionary_getsym(d, k.srcname, &srcname) != QERR_NONE || !srcname)
        return nullptr;
    if (!srctype && (dictionary_getsym(d, k.srctype, &srctype) != QERR_NONE || !srctype))
        return nullptr;
    if (!dstname && (dictionary_getsym(d, k.dstname, &dstname) != QERR_NONE || !dstname))
        return nullptr;
    parameter_mapinfo *x = parameter_mapinfo_new(patcher);
    if (!x)
        return nullptr;
    x->srctype = srctype;
    x->srcname = srcname;
    x->dstname = dstname;
    // n and f are reused from key to key, so each is taken only after its own lookup succeeds;
    // otherwise an earlier setting's value would be stored.
    qlong n = 0;
    double f = 0;
    if (dictionary_getlong(d, k.flags, &n) == QERR_NONE)
        x->flags = uint32_t(n);
    if (dictionary_getfloat(d, k.min, &f) == QERR_NONE)
        x->min = f;
    if (dictionary_getfloat(d, k.zod, &f) == QERR_NONE)
        x->zod = f;
    if (dictionary_getfloat(d, k.scale, &f) == QERR_NONE)
        x->scale = f;
    // Infinity and NaN have no integer value, so they leave steps at 0. A fraction is cut off:
    // 12.7 gives 12.
    if (dictionary_getfloat(d, k.steps, &f) == QERR_NONE && std::isfinite(f))
        x->steps = int64_t(f);
    // Any nonzero value becomes 1, so 5 is stored as 1.
    if (dictionary_getlong(d, k.active, &n) == QERR_NONE)
        x->active = n ? 1 : 0;
    if (dictionary_getlong(d, k.relative, &n) == QERR_NONE)
        x->relative = int32_t(n);
    // "toggle" is a second key for the same field, read only when "trigger" is absent; the writer
    // uses "trigger" alone.
    if (dictionary_getlong(d, k.trigger, &n) == QERR_NONE)
        x->trigger = int32_t(n);
    else if (dictionary_getlong(d, k.toggle, &n) == QERR_NONE)
        x->trigger = int32_t(n);
    if (dictionary_getlong(d, k.pickup, &n) == QERR_NONE)
        x->pickup = int32_t(n);
    return x;
}

} // extern "C"
