/*
** core/attributes/attr_internal.h
** What the attribute files share: the records of the attribute and filter
** classes, the value-type table, the modified mark and other flag access,
** the symbols they compare against, and the seams towards the box layer
** and the object-defaults file.
*/
#pragma once

#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/systhread.h"

#include <atomic>

struct _atomarray;
struct _dictionary;

namespace qor {

/* Records of the attribute classes: the common header, then their own. */
struct AttrValue {
    qorattr a;
    char *storage; /* count values of the type's size; null when count is 0 */
    qlong count;
    systhread_mutex lock;
};

struct AttrPerThread {
    qorattr a;
    struct _atomarray *values; /* kept, duplicated and freed; holds nothing yet */
    systhread_key key;         /* the calling thread's value, as a pointer-size integer */
};

struct AttrOffset {
    qorattr a;
    qlong offset;
};

struct AttrOffsetArray {
    qorattr a;
    qlong offset;
    qlong maximum;
    qlong countoffset; /* 0: no count field, the array always holds maximum */
};

struct AttrFilterClip {
    object ob;
    symbol *type;
    double scale;
    double min;
    double zod; /* the upper bound */
    char usescale;
    char usemin;
    char usemax;
};

struct AttrFilterProc {
    object ob;
    method fn;
};

/* Symbols the attribute layer compares against, interned once. */
struct AttrSymbols {
    symbol *empty, *nobox;
    // value types
    symbol *t_char, *t_long, *t_int32, *t_atom_long, *t_float32, *t_float64;
    symbol *t_symbol, *t_object, *t_pointer, *t_atom, *t_filepath;
    // messages
    symbol *get, *set, *getmethod, *getname, *gettype, *getsize, *getflags, *filter;
    symbol *get_default, *set_default, *class_attribute, *object_clone;
    symbol *usercanget, *usercanset, *attr_modified, *dumpout, *attributes;
    symbol *attr_get, *attr_gettarget, *attr_getnames;
    // names of attributes and keys
    symbol *type, *scale, *min, *zod, *usescale, *usemin, *usemax;
    symbol *style, *parameter_enable, *hash_p, *atomarray, *string, *frozen;
    symbol *attr_lock, *uniqueid, *newobj;
    symbol *c_attribute, *c_perthread, *c_offset, *c_offset_array, *c_clip, *c_proc;
};
const AttrSymbols &attr_syms();

/* How a value type is stored. */
enum class ValueKind { unknown, u8, i64, i32, f32, f64, sym, obj, full_atom, i16 };

/* The kind of a type symbol. "filepath" is a 16-bit path id only where the
   caller allows it (single offset values); elsewhere it is unknown. */
ValueKind value_kind(symbol *type, bool filepath_allowed);
/* Bytes one value of the kind takes (0 for unknown). */
qlong value_size(ValueKind kind);
/* Reads one stored value into an atom; unknown kinds read as integer 0. */
void value_read(ValueKind kind, const void *src, atom *dst);
/* Writes one atom as a stored value; unknown kinds write nothing. */
void value_write(ValueKind kind, void *dst, const atom *src);
/* The type an attribute is given: null and the empty symbol become "atom". */
symbol *type_or_atom(symbol *type);

/* The common header of an attribute object, or null for an object that is
   not one of the attribute classes' (it does not answer "class_attribute"),
   so that the flag word is never written into an object of another shape. */
qorattr *attr_header(void *attr);

/* The attribute's getter (which: "get") or setter ("set") as its
   "getmethod" answers, or null. */
method attr_accessor(object *attr, symbol *which);
/* Whether attr_accessor reads the attribute's own getter and setter
   words, which change only by "setmethod" (and so move the attribute
   epoch, core/objects/obex_record.h); otherwise the attribute's class
   answers for them and may answer differently at any time. */
bool attr_accessors_kept(object *attr);

/* Flag access; the word is shared by every object that uses a class
   attribute, so changes are atomic. */
inline qlong attr_flags(const qorattr *a) {
    return std::atomic_ref<qlong>(const_cast<qorattr *>(a)->a_flags)
        .load(std::memory_order_relaxed);
}
inline void attr_flags_set(qorattr *a, qlong flags) {
    std::atomic_ref<qlong>(a->a_flags).store(flags, std::memory_order_relaxed);
}
inline void attr_mark_modified(qorattr *a) {
    // Mostly marked already: a plain read spares the locked write.
    std::atomic_ref<qlong> flags(a->a_flags);
    if (!(flags.load(std::memory_order_relaxed) & ATTR_FLAG_MODIFIED))
        flags.fetch_or(ATTR_FLAG_MODIFIED, std::memory_order_relaxed);
}
inline void attr_clear_modified(qorattr *a) {
    std::atomic_ref<qlong>(a->a_flags)
        .fetch_and(~qlong(ATTR_FLAG_MODIFIED), std::memory_order_relaxed);
}

/* The getter and setter as the functions they are. */
inline attr_getter as_getter(method m) {
    return reinterpret_cast<attr_getter>(reinterpret_cast<void (*)()>(m));
}
inline attr_setter as_setter(method m) {
    return reinterpret_cast<attr_setter>(reinterpret_cast<void (*)()>(m));
}

/* Atoms for a getter's answer: the caller's array when count and array are
   both given (capacity *argc), else a new one of `needed` atoms. Null when
   that cannot be allocated; *capacity tells how many may be written. */
atom *result_atoms(qlong *argc, atom **argv, qlong needed, qlong *capacity);

/* Classes, in the order attr_init makes them. Each is made once. */
void attr_value_initclass();
void attr_perthread_initclass();
void attr_offset_initclass();
void attr_offset_array_initclass();
void attr_filter_clip_initclass();
void attr_filter_proc_initclass();

/* Seam towards the box layer: the object an object box holds. The box
   layer installs it; until then no object is taken for a box holding
   another. Returns the function it replaces. */
using BoxObjectFn = object *(*)(object *box);
BoxObjectFn attr_box_object_install(BoxObjectFn fn);
/* The object x holds when x is an object box ("newobj") that holds one
   other than itself, else null. */
object *attr_box_held_object(void *x);

/* Seam towards the file layer: reads the object defaults (the dictionary
   of "transform-defaults.json"), or answers null while it cannot. The
   loaded dictionary is kept for the rest of the run. Installing a loader
   forgets (and frees) what was loaded; returns the loader it replaces. */
using DefaultsLoader = struct _dictionary *(*)();
DefaultsLoader attr_defaults_install(DefaultsLoader loader);

} // namespace qor
