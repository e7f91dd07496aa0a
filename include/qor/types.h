/*
** qor/types.h
** The records every family of the C API shares: objects, symbols, atoms,
** message-list entries and the result codes.
*/
#ifndef QOR_TYPES_H
#define QOR_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define QOR_BEGIN_DECLS extern "C" {
#define QOR_END_DECLS }
#else
#define QOR_BEGIN_DECLS
#define QOR_END_DECLS
#endif

#if defined(__GNUC__)
#define QOR_API __attribute__((visibility("default")))
#define QOR_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define QOR_API
#define QOR_PRINTF(f, a)
#endif

QOR_BEGIN_DECLS

/* A 64-bit integer as atoms and typed methods carry it. */
typedef int64_t qlong;
/* Result code of the interface: 0 success, else one of qerr_code. */
typedef int64_t qerr;

enum qerr_code {
    QERR_NONE = 0,
    QERR_GENERIC = -1,  /* failure, or not found */
    QERR_BADARG = -2,   /* bad argument or missing function */
    QERR_DUPCLASS = -3, /* class name already registered */
    QERR_OUTOFMEM = -4
};

struct object;
struct symbol;

/* A method: the receiver first, then its arguments. */
typedef void *(*method)(void *, ...);

/* Interned text; one record per distinct text, compared by identity. */
typedef struct symbol {
    const char *name;
    struct object *thing; /* the object bound to the name, or null */
} symbol;

/* Type codes of atoms, argument-type lists and message text. */
enum atomtype {
    ATOM_NONE = 0,
    ATOM_LONG = 1,
    ATOM_FLOAT = 2,
    ATOM_SYM = 3,
    ATOM_OBJ = 4,
    ATOM_DEFLONG = 5,
    ATOM_DEFFLOAT = 6,
    ATOM_DEFSYM = 7,
    ATOM_GIMME = 8,
    ATOM_CANT = 9,
    ATOM_SEMI = 10,
    ATOM_COMMA = 11,
    ATOM_DOLLAR = 12,
    ATOM_DOLLSYM = 13,
    ATOM_GIMMEBACK = 14
};

typedef union atomword {
    qlong w_long;
    double w_float;
    struct symbol *w_sym;
    struct object *w_obj;
} atomword;

/* A tagged value: 16-bit type code, then one 64-bit word (16 bytes). */
typedef struct atom {
    int16_t a_type;
    atomword a_w;
} atom;

/* One entry of a class's message list. */
typedef struct messlist {
    struct symbol *m_sym; /* first entry: the class record; last: null */
    method m_fun;
    char m_type[8]; /* at most seven argument types, then 0 */
} messlist;

/* Every object's first words. Short-header classes have only the first two. */
#define OBJECT_MAGIC ((int64_t)0x68CEBD9B)
typedef struct object {
    messlist *o_messlist; /* entry 1 of its class's list */
    int64_t o_magic;
    struct inlet *o_inlet;
    struct outlet *o_outlet;
} object;

/* Relocatable memory: a pointer to a master pointer. */
typedef char **handle;

/* A four-character code, first character in the high byte. */
#define FOURCC(a, b, c, d) \
    ((uint32_t)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | \
                ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d)))

#ifndef __cplusplus
_Static_assert(sizeof(atom) == 16, "atom is 16 bytes");
#else
static_assert(sizeof(atom) == 16, "atom is 16 bytes");
#endif

QOR_END_DECLS

#endif
