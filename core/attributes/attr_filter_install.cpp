/*
** core/attributes/attr_filter_install.cpp
** Installing filters on an attribute: clip filters with bounds and an
** optional scale (made by class name, typed after the attribute), and
** function filters, as set filters, get filters or both.
*/
#include "core/attributes/attr_internal.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor {
namespace {

// The settings of one clip filter on their way to make_clip. The scale counts only when usescale
// is true; the plain clip functions pass 1.0 there as a filler.
struct Clip {
    qlong usemin, usemax;
    double min, max;
    bool usescale;
    double scale;
};

object *make_clip(object *attr, const Clip &clip) {
    const AttrSymbols &s = attr_syms();
    auto f = static_cast<object *>(object_new(s.nobox, s.c_clip));
    if (!f)
        return nullptr;
    // The filter takes over the attribute's type because that decides whether it writes integers
    // or floats, and a type that is not a number makes it leave the values alone.
    object_attr_setsym(f, s.type, static_cast<symbol *>(object_method(attr, s.gettype)));
    object_attr_setlong(f, s.usemin, clip.usemin);
    object_attr_setlong(f, s.usemax, clip.usemax);
    object_attr_setfloat(f, s.min, clip.min);
    // The upper bound is set under the symbol zod, the name of the field the clip filter compares
    // against.
    object_attr_setfloat(f, s.zod, clip.max);
    // Without a scale the new filter keeps the defaults from attr_filter_clip_new, a scale of 1.0
    // that is switched off.
    if (clip.usescale) {
        object_attr_setfloat(f, s.scale, clip.scale);
        object_attr_setlong(f, s.usescale, 1);
    }
    return f;
}

// Hands the filter to the attribute, which owns it from then on.
qerr install(object *attr, object *filter, const char *which) {
    if (!filter)
        return QERR_GENERIC;
    // The attribute refuses a filter by answering an error and does not take it over, so it is
    // freed here. After QERR_NONE it belongs to the attribute and must not be freed by the caller.
    auto result = reinterpret_cast<qerr>(object_method(attr, gensym(which), filter));
    if (result != QERR_NONE)
        object_free(filter);
    return result;
}

qerr add_clip(object *attr, const Clip &clip, const char *which) {
    if (!attr)
        return QERR_GENERIC;
    return install(attr, make_clip(attr, clip), which);
}

qerr add_proc(object *attr, method fn, const char *which) {
    if (!attr)
        return QERR_GENERIC;
    // The function reaches attr_filter_proc_new as the creation argument. It is stored without its
    // type and must have the signature of attr_filter_function.
    auto filter = static_cast<object *>(object_new(attr_syms().nobox, attr_syms().c_proc, fn));
    return install(attr, filter, which);
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

// Installs a set filter only: values are bounded on their way in, and reading gives what was
// stored.
qerr attr_addfilter_clip(object *attr, qlong usemin, qlong usemax, double min, double max) {
    return attr_addfilterset_clip(attr, usemin, usemax, min, max);
}

qerr attr_addfilterset_clip(object *attr, qlong usemin, qlong usemax, double min, double max) {
    return add_clip(attr, {usemin, usemax, min, max, false, 1.0}, "filterset");
}

qerr attr_addfilterget_clip(object *attr, qlong usemin, qlong usemax, double min, double max) {
    return add_clip(attr, {usemin, usemax, min, max, false, 1.0}, "filterget");
}

// The bounds apply to the scaled value. With scale 0.5, min 0 and max 10, setting 30 gives 15,
// which is cut to 10.
qerr attr_addfilterset_clip_scale(object *attr, qlong usemin, qlong usemax, double scale,
                                  double min, double max) {
    return add_clip(attr, {usemin, usemax, min, max, true, scale}, "filterset");
}

qerr attr_addfilterget_clip_scale(object *attr, qlong usemin, qlong usemax, double scale,
                                  double min, double max) {
    return add_clip(attr, {usemin, usemax, min, max, true, scale}, "filterget");
}

// Stores the scaled and bounded value and undoes only the scale on reading. With scale 0.5, min 0
// and max 10, setting 6 stores 3 and reads 6, while setting 30 stores 10 and reads 20. The get
// filter has both bounds switched off, since they are meant for the stored value. The scale must
// not be 0, as its reciprocal is used.
qerr attr_addfilter_clip_scale(object *attr, qlong usemin, qlong usemax, double scale, double min,
                               double max) {
    if (qerr result = attr_addfilterset_clip_scale(attr, usemin, usemax, scale, min, max))
        return result;
    // Reading gives back the value as it was before scaling.
    return add_clip(attr, {0, 0, min, max, true, 1.0 / scale}, "filterget");
}

qerr attr_addfilterset_proc(object *attr, method fn) { return add_proc(attr, fn, "filterset"); }

qerr attr_addfilterget_proc(object *attr, method fn) { return add_proc(attr, fn, "filterget"); }

} // extern "C"
