/*
** core/attributes/attr_types.cpp
** The value types of attributes and how each is stored and read as an
** atom; the symbols the attribute files share; the result-array rule of
** getters.
*/
#include "core/attributes/attr_internal.h"
#include "core/objects/object_internal.h"
#include "qor/atom.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <cstring>

namespace qor {
namespace {

// Maps an attribute's type symbol to a ValueKind, then uses that kind to give the byte size of one
// stored value and to move it between raw storage and an atom. value_size, value_read and
// value_write each switch on the kind, so a new kind needs a case in all three. The type symbols
// come from one shared table that is built on first use. result_atoms settles whether a getter
// fills the caller's array or a new one, and attribute_sizeof offers the size lookup to C callers.
AttrSymbols make_symbols() {
    AttrSymbols s;
    s.empty = gensym("");
    s.nobox = gensym("nobox");
    s.t_char = gensym("char");
    s.t_long = gensym("long");
    s.t_int32 = gensym("int32");
    s.t_atom_long = gensym("atom_long");
    s.t_float32 = gensym("float32");
    s.t_float64 = gensym("float64");
    s.t_symbol = gensym("symbol");
    s.t_object = gensym("object");
    s.t_pointer = gensym("pointer");
    s.t_atom = gensym("atom");
    s.t_filepath = gensym("filepath");
    s.get = gensym("get");
    s.set = gensym("set");
    s.getmethod = gensym("getmethod");
    s.getname = gensym("getname");
    s.gettype = gensym("gettype");
    s.getsize = gensym("getsize");
    s.getflags = gensym("getflags");
    s.filter = gensym("filter");
    s.get_default = gensym("get_default");
    s.set_default = gensym("set_default");
    s.class_attribute = gensym("class_attribute");
    s.object_clone = gensym("object_clone");
    s.usercanget = gensym("usercanget");
    s.usercanset = gensym("usercanset");
    s.attr_modified = gensym("attr_modified");
    s.dumpout = gensym("dumpout");
    s.attributes = gensym("attributes");
    s.attr_get = gensym("attr_get");
    s.attr_gettarget = gensym("attr_gettarget");
    s.attr_getnames = gensym("attr_getnames");
    s.type = gensym("type");
    s.scale = gensym("scale");
    s.min = gensym("min");
    s.zod = gensym("zod");
    s.usescale = gensym("usescale");
    s.usemin = gensym("usemin");
    s.usemax = gensym("usemax");
    s.style = gensym("style");
    s.parameter_enable = gensym("parameter_enable");
    s.hash_p = gensym("#P");
    s.atomarray = gensym("atomarray");
    s.string = gensym("string");
    s.frozen = gensym("frozen");
    s.attr_lock = gensym("attr_lock");
    s.uniqueid = gensym("##uniqueid##");
    s.newobj = gensym("newobj");
    s.c_attribute = gensym("attribute");
    s.c_perthread = gensym("attribute_threadspecific");
    s.c_offset = gensym("attr_offset");
    s.c_offset_array = gensym("attr_offset_array");
    s.c_clip = gensym("attr_filter_clip");
    s.c_proc = gensym("attr_filter_proc");
    return s;
}

// Integer writes keep the low bits, as a cast to the narrower type would.
template <typename T> void store(void *dst, T value) { std::memcpy(dst, &value, sizeof value); }
// Goes through memcpy because src is just a byte position in a block, which need not be aligned
// for T.
template <typename T> T load(const void *src) {
    T value;
    std::memcpy(&value, src, sizeof value);
    return value;
}

} // namespace

// The table is a function-local static, so gensym runs on the first call and not at load time, and
// C++ guarantees that two threads arriving together still build it once.
const AttrSymbols &attr_syms() {
    static const AttrSymbols symbols = make_symbols();
    return symbols;
}

// Comparing pointers is enough because gensym gives one symbol per text. Some names share a kind:
// long and atom_long are both i64, object and pointer both obj. A null or unlisted type gives
// unknown.
ValueKind value_kind(symbol *type, bool filepath_allowed) {
    const AttrSymbols &s = attr_syms();
    if (type == s.t_char)
        return ValueKind::u8;
    if (type == s.t_long || type == s.t_atom_long)
        return ValueKind::i64;
    if (type == s.t_int32)
        return ValueKind::i32;
    if (type == s.t_float32)
        return ValueKind::f32;
    if (type == s.t_float64)
        return ValueKind::f64;
    if (type == s.t_symbol)
        return ValueKind::sym;
    if (type == s.t_object || type == s.t_pointer)
        return ValueKind::obj;
    if (type == s.t_atom)
        return ValueKind::full_atom;
    if (type == s.t_filepath && filepath_allowed)
        return ValueKind::i16;
    return ValueKind::unknown;
}

// Must agree with the types value_read loads and value_write stores, since callers step through a
// block by this size. Symbols and objects count as 8, which holds only where pointers are eight
// bytes wide.
qlong value_size(ValueKind kind) {
    switch (kind) {
    case ValueKind::u8:
        return 1;
    case ValueKind::i16:
        return 2;
    case ValueKind::i32:
    case ValueKind::f32:
        return 4;
    case ValueKind::i64:
    case ValueKind::f64:
    case ValueKind::sym:
    case ValueKind::obj:
        return 8;
    case ValueKind::full_atom:
        return sizeof(atom);
    // Size 0 is kept for this kind alone, so callers can test it as "cannot be stored".
    case ValueKind::unknown:
        break;
    }
    return 0;
}

void value_read(ValueKind kind, const void *src, atom *dst) {
    switch (kind) {
    case ValueKind::u8:
        atom_setlong(dst, load<uint8_t>(src));
        return;
    case ValueKind::i16:
        atom_setlong(dst, load<int16_t>(src));
        return;
    case ValueKind::i32:
        atom_setlong(dst, load<int32_t>(src));
        return;
    case ValueKind::i64:
        atom_setlong(dst, load<int64_t>(src));
        return;
    case ValueKind::f32:
        atom_setfloat(dst, load<float>(src));
        return;
    case ValueKind::f64:
        atom_setfloat(dst, load<double>(src));
        return;
    case ValueKind::sym: {
        // Zero-filled storage holds no symbol yet; readers of symbol atoms
        // take the text, so it reads as the empty one.
        auto s = load<symbol *>(src);
        atom_setsym(dst, s ? s : attr_syms().empty);
        return;
    }
    case ValueKind::obj:
        atom_setobj(dst, load<void *>(src));
        return;
    case ValueKind::full_atom:
        *dst = load<atom>(src);
        return;
    case ValueKind::unknown:
        break;
    }
    // An unknown kind never touches src, so src may be null, and dst still becomes a valid atom,
    // the long 0.
    atom_setlong(dst, 0);
}

// The atom is converted first and narrowed after: 300 written as u8 is stored as 44, and 40000
// written as i16 reads back as -25536. An unknown kind leaves dst as it was.
void value_write(ValueKind kind, void *dst, const atom *src) {
    switch (kind) {
    case ValueKind::u8:
        store(dst, static_cast<uint8_t>(atom_getlong(src)));
        return;
    case ValueKind::i16:
        store(dst, static_cast<int16_t>(atom_getlong(src)));
        return;
    case ValueKind::i32:
        store(dst, static_cast<int32_t>(atom_getlong(src)));
        return;
    case ValueKind::i64:
        store(dst, static_cast<int64_t>(atom_getlong(src)));
        return;
    case ValueKind::f32:
        store(dst, static_cast<float>(atom_getfloat(src)));
        return;
    case ValueKind::f64:
        store(dst, atom_getfloat(src));
        return;
    case ValueKind::sym:
        store(dst, atom_getsym(src));
        return;
    case ValueKind::obj:
        store(dst, atom_getobj(src));
        return;
    case ValueKind::full_atom:
        store(dst, *src);
        return;
    case ValueKind::unknown:
        break;
    }
}

symbol *type_or_atom(symbol *type) {
    return !type || type == attr_syms().empty ? attr_syms().t_atom : type;
}

// Gives a getter the array to fill. A non-empty caller array is used as it is, even when it is
// smaller than needed: with 2 slots for 5 values the capacity is 2, and the getter must write no
// more than that. Otherwise the array is new and whoever receives the result has to free it.
atom *result_atoms(qlong *argc, atom **argv, qlong needed, qlong *capacity) {
    if (*argc > 0 && *argv) {
        *capacity = *argc;
        return *argv;
    }
    *capacity = 0;
    // Dividing the limit avoids the overflow that multiplying first could cause. A need of 0
    // returns null just as a failed allocation does, so a getter has to handle an empty value
    // before it calls.
    if (needed <= 0 || needed > INT64_MAX / qlong(sizeof(atom)))
        return nullptr;
    auto fresh = static_cast<atom *>(sysmem_newptr(needed * qlong(sizeof(atom))));
    if (fresh)
        *capacity = needed;
    return fresh;
}

} // namespace qor

extern "C" {

qlong attribute_sizeof(symbol *type) {
    if (qlong size = qor::value_size(qor::value_kind(type, true)))
        return size;
    post("attribute: unknown type '%s'", type && type->name ? type->name : "NULL");
    return 0;
}

} // extern "C"
