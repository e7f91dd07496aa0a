/*
** core/classes/class_record.h
** The class record and the layout rules every object relies on: an
** object's first word points at entry 1 of its class's message list, and
** the class entry one before it holds the record and the 'obex' mark.
*/
#pragma once

#include "qor/class.h"

#include <atomic>
#include <cstdint>
#include <cstring>

struct _hashtab;

/* Marks entry 0 of a message list as a class's list ('obex'). */
constexpr int64_t CLASS_MESSLIST_MAGIC = 0x6F626578;
/* Marks entry 0 of the lists of the video module's objects ('WUG!'). */
constexpr int64_t CLASS_MESSLIST_WUG = 0x4A495421;

/* Class flag bits. */
enum : int64_t {
    CLASS_FLAG_BOX = 0x1,
    CLASS_FLAG_DICTIONARY_CONSTRUCTOR = 0x4,
    CLASS_FLAG_METHODS_ONLY = 0x8,
    CLASS_FLAG_UI = 0x10,
    CLASS_FLAG_ALIAS = 0x20,
    CLASS_FLAG_MULTITOUCH = 0x40,
    CLASS_FLAG_ATTRIBUTE_ARGUMENTS = 0x80,
    CLASS_FLAG_NO_ZERO_FILL = 0x100,
    CLASS_FLAG_NO_ATTRIBUTE_MESSAGES = 0x10000,
    CLASS_FLAG_PARAMETER_ENABLED = 0x40000,
    CLASS_FLAG_OBJECT_METHODS = 0x100000,
};

/* Lists longer than this dispatch through the fast method table. */
constexpr int64_t CLASS_FASTMESS_MIN = 20;

/* Fields in this order; words are 64-bit unless said. */
struct qorclass {
    symbol *c_sym;        /* the class name */
    void *c_unused;       /* null, kept for layout */
    method c_freefun;     /* destructor, or null */
    int64_t c_size;       /* instance size, header included */
    uint8_t c_headerkind; /* 0: full header (four words); else short (two) */
    uint8_t c_noinlet;    /* set by the legacy class API */
    symbol *c_filename;   /* class name, or the file it came from */
    messlist *c_newmess;  /* constructor entry */
    method c_menufun;     /* stored only */
    int64_t c_flags;
    int64_t c_messcount; /* entries, class entry and terminator included */
    messlist *c_messlist;
    struct _hashtab *c_attributes; /* attribute name -> attribute object */
    struct _hashtab *c_extra;      /* extras by key */
    int64_t c_obexoffset;          /* > 0: byte offset of the extension word */
    struct _hashtab *c_methods;    /* the fast method table ("methods" extra) */
    void *c_attr_gethook;          /* method caches of the attribute layer */
    void *c_attr_sethook;
    void *c_attr_getvaluehook;
    struct qorclass *c_superclass;
    /* Behind the fields above and outside them: the entries lookups by
       selector answered last (from the fast table or the list), one slot
       for each few selectors (class_found_slot), so that the messages an
       object gets in turn skip the search. Read and written atomically;
       null whenever the table or the list moves or changes. */
    struct messlist *c_found[4];
    /* What the value protocol found the class to answer of its own (its
       methods and class attributes): 0 not looked yet, else
       CLASS_VALUE_EXT_KNOWN with the bits of the selectors it answers.
       Cleared with c_found. */
    int32_t c_value_ext;
    /* For an attribute class: whether its "getmethod" and "class_attribute"
       entries are the ones every attribute class is given, so that the
       accessors of its attributes are read from the header; 0 not looked
       yet, else CLASS_ATTR_KIND_KNOWN with CLASS_ATTR_KIND_STANDARD when
       they are. Cleared with c_found. */
    int32_t c_attr_kind;
    /* How many of the class's objects hold a table of attributes of their
       own (counted by the extension's record, core/objects/lookup_epochs.cpp);
       while none does, a look-up by name reads no object's extension.
       Changed only atomically. */
    int64_t c_own_attribute_objects;
};

enum : int32_t {
    CLASS_VALUE_EXT_KNOWN = 0x1,
    CLASS_VALUE_EXT_GET = 0x2, /* "getvalueof_ext" */
    CLASS_VALUE_EXT_SET = 0x4, /* "setvalueof_ext" */
};

enum : int32_t {
    CLASS_ATTR_KIND_KNOWN = 0x1,
    CLASS_ATTR_KIND_STANDARD = 0x2,
};

/* A method object: one message-list entry behind a full object header. */
struct method_object {
    object mo_ob;
    messlist mo_entry;
};

namespace qor {

/* A C function as a method. The detour through void (*)(void), the one
   type every function pointer converts to without complaint, keeps the
   compiler from warning about the differing signatures. */
template <typename F> inline method as_method(F *f) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

/* The type word of a message-list entry (the class entry keeps its mark
   there instead of type bytes). */
inline int64_t messlist_typeword(const messlist *m) {
    int64_t w;
    std::memcpy(&w, m->m_type, sizeof w);
    return w;
}
inline void messlist_settypeword(messlist *m, int64_t w) { std::memcpy(m->m_type, &w, sizeof w); }

/* The mark of the entry in front of the one an object's first word points
   at: 'obex' for objects of classes, else the video module's or none. */
inline int64_t object_listmark(const object *x) { return messlist_typeword(x->o_messlist - 1); }

/* The class of an object whose list carries the 'obex' mark. */
inline qorclass *object_classrecord(const object *x) {
    return reinterpret_cast<qorclass *>(x->o_messlist[-1].m_sym);
}

/* The slot of c_found a selector's entry is kept in. */
inline size_t class_found_slot(const symbol *s) {
    const auto bits = reinterpret_cast<uintptr_t>(s) >> 4;
    return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 62);
}

/* Forgets what look-ups by selector kept; whenever the class's list, its
   fast table or its attributes change. */
inline void class_forget_lookups(qorclass *c) {
    for (messlist *&slot : c->c_found)
        std::atomic_ref<messlist *>(slot).store(nullptr, std::memory_order_release);
    std::atomic_ref<int32_t>(c->c_value_ext).store(0, std::memory_order_release);
    std::atomic_ref<int32_t>(c->c_attr_kind).store(0, std::memory_order_release);
}

/* True for a non-null object with a list and the validity magic. */
inline bool object_isvalid(const void *p) {
    auto x = static_cast<const object *>(p);
    return x && x->o_messlist && x->o_magic == OBJECT_MAGIC;
}

} // namespace qor
