/*
** objects/dictionary/dictobj_text.cpp
** Dictionaries from JSON or key-colon text and from the atoms of a
** "parse" message, and dictionaries written back as key-colon atoms.
*/
#include "qor/atom.h"
#include "qor/compression.h"
#include "qor/dictobj.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cctype>
#include <cstring>

namespace {

// Turns text or atoms into a dictionary and a dictionary back into atoms. Text that is not JSON is
// first rewritten as JSON, so in the end the JSON reader builds every dictionary made here; atoms
// are joined to text and take the same path. The way back walks the keys in order and writes key,
// colon and values into one growing block, with nested dictionaries between braces. A dictionary
// that is read belongs to the caller through d.
symbol *dictionary_class() {
    static symbol *const s = gensym("dictionary");
    return s;
}

// Asks for the reader by class name first and makes one directly only when that gives nothing; the
// caller frees it.
object *new_reader() {
    static symbol *const nobox = gensym("nobox");
    static symbol *const name = gensym("jsonreader");
    if (object *r = static_cast<object *>(object_new(nobox, name)))
        return r;
    return jsonreader_new();
}

// JSON text into *d; the reader's code, -1 for a value that is no
// dictionary. The error text goes to errorstring when one is given.
qerr read_json(dictionary **d, const char *json, char *errorstring, bool logged) {
    object *reader = new_reader();
    if (!reader)
        return QERR_OUTOFMEM;
    atom result;
    result.a_type = ATOM_NONE;
    result.a_w.w_obj = nullptr;
    qerr err = jsonreader_parse(reader, json, &result);
    if (err != QERR_NONE) {
        // A caller that gives a buffer gets the message there and nothing is posted. The reader is
        // still needed for this, so it is freed only at the end.
        if (errorstring)
            jsonreader_errorstring(reader, json, errorstring);
        else if (logged)
            cpost("dict_dictionaryfromstring(): json parsing failed to produce dictionary \n");
    } else if (result.a_type == ATOM_OBJ && result.a_w.w_obj &&
               object_classname(result.a_w.w_obj) == dictionary_class()) {
        *d = reinterpret_cast<dictionary *>(result.a_w.w_obj);
    } else {
        // The parse handed over an object of another class, which nobody else would free.
        if (result.a_type == ATOM_OBJ && result.a_w.w_obj)
            object_free(result.a_w.w_obj);
        err = QERR_GENERIC;
    }
    object_free(reader);
    return err;
}

// Gives the text of a symbol or string object without copying it, so the pointer is good only as
// long as the atom's owner. Null means the atom holds no text, while a string object without
// characters gives "".
const char *atom_text(const atom *a) {
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym->name;
    if (a->a_type == ATOM_OBJ && a->a_w.w_obj && object_classname(a->a_w.w_obj) == gensym("string")) {
        const char *s = string_getptr(reinterpret_cast<stringobj *>(a->a_w.w_obj));
        return s ? s : "";
    }
    return nullptr;
}

// The key-colon atoms of d from index n of the block on; grows it.
struct AtomBlock {
    atom *atoms;
    qlong capacity;
    qlong count;

    // Makes room for more atoms past count. When memory runs out, atoms and capacity stay as they
    // were, so what was written so far remains usable.
    bool reserve(qlong more) {
        if (count + more <= capacity)
            return true;
        const qlong want = count + more;
        void *grown = atoms ? sysmem_resizeptr(atoms, want * qlong(sizeof(atom)))
                            : sysmem_newptr(want * qlong(sizeof(atom)));
        if (!grown)
            return false;
        atoms = static_cast<atom *>(grown);
        capacity = want;
        return true;
    }
    // Does not check the capacity: reserve must have made room first.
    void sym(symbol *s) { atom_setsym(atoms + count++, s); }
};

// Appends d to the block, calling itself for nested dictionaries. With a = 1 and b holding c = 2,
// the atoms are a : 1 b : { c : 2 }, ten in all. Entries without atoms are left out whole, key
// included. False means that the block could not grow.
bool write_atoms(dictionary *d, AtomBlock &b) {
    static symbol *const colon = gensym(":");
    static symbol *const open = gensym("{");
    static symbol *const close = gensym("}");
    static symbol *const quoted_colon = gensym("\":\"");
    static symbol *const quoted_open = gensym("\"{\"");
    static symbol *const quoted_close = gensym("\"}\"");
    qlong nkeys = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &nkeys, &keys) != QERR_NONE)
        return true;
    bool ok = true;
    for (qlong k = 0; k < nkeys && ok; k++) {
        qlong n = 0;
        atom *v = nullptr;
        if (dictionary_getatoms(d, keys[k], &n, &v) != QERR_NONE || n < 1 || !v)
            continue;
        const bool nested = v[0].a_type == ATOM_OBJ && v[0].a_w.w_obj &&
                            object_classname(v[0].a_w.w_obj) == dictionary_class();
        // A nested entry writes three atoms before the recursion, and the inner entries may use up
        // the fourth, so room for the closing brace is asked for again afterwards.
        if (!b.reserve(nested ? 4 : n + 6)) {
            ok = false;
            break;
        }
        b.sym(keys[k]);
        b.sym(colon);
        if (nested) {
            b.sym(open);
            ok = write_atoms(reinterpret_cast<dictionary *>(v[0].a_w.w_obj), b) && b.reserve(1);
            if (ok)
                b.sym(close);
            continue;
        }
        for (qlong i = 0; i < n; i++) {
            atom a = v[i];
            // A value that equals one of the structural symbols is swapped for its quoted form, or
            // reading the atoms back would take it for structure. The change is made to the copy,
            // not to the dictionary's own atom.
            if (a.a_type == ATOM_SYM) {
                if (a.a_w.w_sym == colon)
                    a.a_w.w_sym = quoted_colon;
                else if (a.a_w.w_sym == open)
                    a.a_w.w_sym = quoted_open;
                else if (a.a_w.w_sym == close)
                    a.a_w.w_sym = quoted_close;
            }
            b.atoms[b.count++] = a;
        }
    }
    dictionary_freekeys(d, nkeys, keys);
    return ok;
}

} // namespace

extern "C" {

qerr dictobj_dictionaryfromstring(dictionary **d, const char *text, qlong isjson,
                                  char *errorstring) {
    if (!d)
        return qerr(-2);
    // Whatever d points to is freed first, so the caller must set it to null or to a dictionary it
    // owns.
    if (*d) {
        object_free(*d);
        *d = nullptr;
    }
    if (!text)
        return QERR_GENERIC;
    char *rewritten = nullptr;
    if (!isjson) {
        qlong length = 0;
        if (dictobj_jsonfromstring(&length, &rewritten, text) != QERR_NONE)
            return QERR_OUTOFMEM;
        text = rewritten;
    }
    const qerr err = read_json(d, text, errorstring, true);
    // Null when the text was JSON already; otherwise the rewritten text, which had to last until
    // the reader was done.
    sysmem_freeptr(rewritten);
    return err;
}

qerr dictobj_dictionaryfromatoms(dictionary **d, qlong count, const atom *atoms) {
    if (!d)
        return qerr(-2);
    qlong size = 0;
    char *text = nullptr;
    if (count <= 0 || !atoms ||
        atom_gettext(count, atoms, &size, &text, GETTEXT_NO_BACKSLASHES) != QERR_NONE)
        return dictobj_dictionaryfromstring(d, "", 0, nullptr);
    const qerr err = dictobj_dictionaryfromstring(d, text, 0, nullptr);
    sysmem_freeptr(text);
    return err;
}

qerr dictobj_dictionaryfromatoms_extended(dictionary **d, symbol *, qlong count,
                                          const atom *atoms) {
    if (!d || count <= 0 || !atoms)
        return QERR_GENERIC;
    const char *text = atom_text(atoms);
    if (!text)
        return QERR_GENERIC;
    *d = nullptr;
    handle decoded = nullptr;
    // Only text that begins with a digit is tried as compressed JSON. If that fails, text still
    // points at the original characters; if it succeeds, it points into the handle, which
    // therefore lives until the end.
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        decoded = sysmem_newhandle(0);
        if (decoded &&
            compression_decompressjson_headless(text, qlong(std::strlen(text)), decoded) ==
                QERR_NONE &&
            *decoded)
            text = *decoded;
    }
    // Key-colon atoms may open with "{" too: when the JSON reader refuses
    // the text, it is read as key-colon text instead.
    if (text[0] == '{' && read_json(d, text, nullptr, false) == QERR_NONE) {
    } else if (count == 1) {
        // The buffer is not read afterwards; passing it keeps a failed parse from being posted.
        char error[JSONREADER_ERRORSTRING_MAX];
        dictobj_dictionaryfromstring(d, text, 0, error);
    } else {
        atom *copy = static_cast<atom *>(sysmem_newptr(count * qlong(sizeof(atom))));
        if (copy) {
            // The first atom may have been a string object or compressed text, so it is replaced
            // by a symbol of the text found, in a copy because the caller's atoms are const.
            std::memcpy(copy, atoms, size_t(count) * sizeof(atom));
            atom_setsym(copy, gensym(text));
            dictobj_dictionaryfromatoms(d, count, copy);
            sysmem_freeptr(copy);
        }
    }
    if (decoded)
        sysmem_freehandle(decoded);
    // Also returned when nothing could be parsed; d then holds null, which is what a caller has to
    // test.
    return QERR_NONE;
}

qerr dictobj_dictionarytoatoms(dictionary *d, qlong *count, atom **atoms) {
    if (!d || !count || !atoms)
        return QERR_GENERIC;
    AtomBlock b{nullptr, 0, 0};
    // A caller's block is written over from its start. Its capacity comes from the allocation, not
    // from count, and it must be sysmem memory, since growing may move it.
    if (*count != 0 && *atoms) {
        b.atoms = *atoms;
        b.capacity = sysmem_ptrsize(*atoms) / qlong(sizeof(atom));
    } else {
        // A first guess of four atoms per entry; for the two entries a and b above that is 8, and
        // the block grows once c is written.
        const qlong room = dictionary_getentrycount(d) * 4;
        if (room > 0 && !b.reserve(room))
            return QERR_GENERIC;
    }
    write_atoms(d, b);
    *atoms = b.atoms;
    *count = b.count;
    return b.count > 0 && b.atoms ? QERR_NONE : QERR_GENERIC;
}

} // extern "C"
