/*
** core/text/binbuf_eval.cpp
** Evaluation of message text: each message goes to its receiver, a
** leading symbol after a semicolon names a new receiver, and "$"
** arguments are replaced on the way. One walker serves both sources, an
** atom array (message-box contents) and a message buffer's storage.
*/
#include "core/text/atom_text.h"
#include "core/text/binbuf_internal.h"
#include "core/text/text_hooks.h"
#include "core/legacy/legacy_creation.h"
#include "qor/loadargs.h"
#include "qor/message.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstdio>

namespace qor {
namespace {

// Scratch sizes that stay on the stack.
constexpr qlong kArrayScratch = 257;
constexpr qlong kDynamicScratch = 256;
constexpr int kDisplaySize = 256;

bool is_separator(int type) { return type == ATOM_SEMI || type == ATOM_COMMA; }

// Atoms of an array, message-box contents.
class ArraySource {
public:
    ArraySource(const atom *atoms, qlong n) : atoms_(atoms), n_(n) {}
    int peek() const { return i_ < n_ ? int(atoms_[i_].a_type) : int(ATOM_NONE); }
    // There is no bounds check here: take() may only follow a peek() that did not return
    // ATOM_NONE. StorageSource::take() has the same rule.
    atom take() { return atoms_[i_++]; }
    void refresh() {}
    static constexpr bool kArray = true;

private:
    const atom *atoms_;
    qlong n_;
    qlong i_ = 0;
};

// Atoms read straight from a buffer's storage. The storage is looked up
// again after every message sent, since a receiver may edit the buffer;
// every read is bounded by the handle's size as it is then. Knowing the
// buffer itself, the walk also follows its type area and count, which a
// receiver's edits may change.
class StorageSource {
public:
    StorageSource(handle storage, qlong typearea, binbuf *owner = nullptr)
        : h_(storage), area_(typearea), owner_(owner) {
        refresh();
    }
    int peek() const {
        // Both limits matter: limit_ is how many atoms there should be, size_ how many bytes the
        // handle really has. A null handle has size 0, so the walk ends here before the handle is
        // dereferenced.
        if (ti_ >= limit_ || ti_ >= size_)
            return ATOM_NONE;
        int type = static_cast<unsigned char>((*h_)[ti_]);
        // An atom whose value word would run past the end of the handle ends the walk, so take()
        // can load the word without a test of its own.
        if (binbuf_type_has_value(type) && area_ + vo_ + 8 > size_)
            return ATOM_NONE;
        return type;
    }
    atom take() {
        atom a{};
        a.a_type = static_cast<int16_t>(peek());
        ++ti_;
        if (binbuf_type_has_value(a.a_type)) {
            a.a_w = binbuf_load_word(*h_ + area_ + vo_);
            vo_ += 8;
        }
        return a;
    }
    void refresh() {
        // The position is kept in offsets, ti_ and vo_, so it outlives a moved or replaced handle.
        // Without an owner the number of atoms is not known, and the type area's size serves as
        // the limit.
        if (owner_) {
            h_ = owner_->b_storage;
            area_ = owner_->b_typearea;
            limit_ = owner_->b_count;
        } else {
            limit_ = area_;
        }
        size_ = h_ ? sysmem_handlesize(h_) : 0;
    }
    static constexpr bool kArray = false;

private:
    handle h_;
    qlong area_;
    binbuf *owner_;
    qlong limit_ = 0;
    qlong size_ = 0;
    qlong ti_ = 0;
    qlong vo_ = 0;
};

template <class Source> void skip_message(Source &src) {
    // Stops in front of the separator, because walk() must still see whether it is a comma or a
    // semicolon.
    for (int t = src.peek(); t != ATOM_NONE && !is_separator(t); t = src.peek())
        src.take();
}

const char *display(const atom &a, char *out) { return atom_display(&a, out, kDisplaySize); }

// The argument slot a dollar-symbol's leading digit names, or -1.
qlong dollsym_slot(const atom &a) {
    const char *t = a.a_w.w_sym && a.a_w.w_sym->name ? a.a_w.w_sym->name : "";
    // Only the first character counts, so "1abc" gives 1 and "12x" also gives 1.
    return t[0] >= '0' && t[0] <= '9' ? t[0] - '0' : -1;
}

symbol *dollsym_made(const atom &a, qlong count, const atom *args) {
    return getdollsym(a.a_w.w_sym, count, const_cast<atom *>(args));
}

// The receiver a message's first atom names; null after posting why.
object *find_receiver(const atom &a, qlong count, const atom *args) {
    char text[kDisplaySize];
    switch (a.a_type) {
    case ATOM_SYM:
        if (a.a_w.w_sym && a.a_w.w_sym->thing)
            return a.a_w.w_sym->thing;
        error("%s: no such object", display(a, text));
        return nullptr;
    case ATOM_DOLLAR: {
        const qlong n = a.a_w.w_long;
        // Slot 0 is not an argument: with a count of 3, $1 and $2 are valid. With a count of 0
        // every number is refused, so a null args is not read.
        if (n < 1 || n > count - 1) {
            error("%s: argument out of range", display(a, text));
            return nullptr;
        }
        const atom &slot = args[n];
        if (slot.a_type != ATOM_SYM || !slot.a_w.w_sym) {
            error("%s: not a symbol", display(slot, text));
            return nullptr;
        }
        // The null `thing` is returned after the message, which tells walk() to skip what follows.
        if (!slot.a_w.w_sym->thing)
            error("%s: no such object", display(slot, text));
        return slot.a_w.w_sym->thing;
    }
    case ATOM_DOLLSYM: {
        const qlong d = dollsym_slot(a);
        // Unlike a plain dollar atom, a dollar-symbol may name slot 0, provided the count is at
        // least 1.
        if (d < 0 || d > count - 1) {
            error("%s: argument out of range", display(a, text));
            return nullptr;
        }
        symbol *s = dollsym_made(a, count, args);
        if (s && s->thing)
            return s->thing;
        error("%s: no such object", s && s->name ? s->name : "");
        return nullptr;
    }
    default:
        error("%s: not a symbol", display(a, text));
        return nullptr;
    }
}

// "#i1" and "#f1" of message-box contents stand for a zero.
bool typed_zero(const atom &a, atom &out) {
    const char *t = a.a_w.w_sym && a.a_w.w_sym->name ? a.a_w.w_sym->name : "";
    // The tests run from left to right, so a short name stops at its zero byte and nothing behind
    // it is read. What follows the digit is not checked: "#i5" gives 0 and "#f2x" gives 0.0, but
    // "#i0" stays a symbol.
    if (t[0] != '#' || (t[1] != 'i' && t[1] != 'f') || t[2] < '1' || t[2] > '9')
        return false;
    if (t[1] == 'i')
        atom_setlong(&out, 0);
    else
        atom_setfloat(&out, 0.0);
    return true;
}

// One atom of a message body into `out`; false when the rest of the
// message must be skipped.
template <bool kArray> bool body_atom(const atom &a, qlong count, const atom *args, atom &out) {
    char text[kDisplaySize];
    switch (a.a_type) {
    case ATOM_LONG:
    case ATOM_FLOAT:
        out = a;
        return true;
    case ATOM_SYM:
        // Only message-box contents get the zero; in a buffer's storage "#i1" stays an ordinary
        // symbol.
        if (!kArray || !typed_zero(a, out))
            out = a;
        return true;
    case ATOM_DOLLAR: {
        const qlong n = a.a_w.w_long;
        if (n >= 1 && n <= count - 1) {
            // The whole argument atom is copied, so "$1" takes on the argument's type as well as
            // its value.
            out = args[n];
            return true;
        }
        if (kArray)
            error("\"$\" variable out of range (%lld)", static_cast<long long>(n));
        else
            error("\"$\" variable out of range");
        // The message is still sent, with the marker's own text as a symbol: with two arguments,
        // "$4" arrives as the symbol "$4".
        std::snprintf(text, sizeof text, "$%lld", static_cast<long long>(n));
        atom_setsym(&out, gensym(text));
        return true;
    }
    case ATOM_DOLLSYM: {
        const qlong d = dollsym_slot(a);
        symbol *made = d >= 0 && d <= count - 1 ? dollsym_made(a, count, args) : nullptr;
        if (!made) {
            error(kArray ? "\"$\" symbol variable out of range" : "\"$\" variable out of range");
            // An unresolved dollar-symbol is replaced by its raw symbol and the message goes on,
            // as with a plain "$" number.
            made = a.a_w.w_sym;
        }
        atom_setsym(&out, made);
        return true;
    }
    default:
        if (kArray)
            error("bad argument (%d)", int(a.a_type));
        else
            error("%s: bad argument", display(a, text));
        return false;
    }
}

// Picks the selector from the first atom. A lone 5 goes out as "int" with one argument, 5 6 as
// "list" with both atoms, and set 1 2 as "set" with two arguments. A leading number therefore
// stays in argv, while a leading symbol is taken off.
void *send(object *receiver, atom *msg, qlong n) {
    symbol *selector = nullptr;
    atom *argv = msg;
    qlong argc = n;
    static symbol *const s_int = gensym("int");
    static symbol *const s_float = gensym("float");
    static symbol *const s_list = gensym("list");
    switch (msg[0].a_type) {
    case ATOM_LONG:
        selector = n == 1 ? s_int : s_list;
        break;
    case ATOM_FLOAT:
        selector = n == 1 ? s_float : s_list;
        break;
    case ATOM_SYM:
        selector = msg[0].a_w.w_sym;
        argv = msg + 1;
        argc = n - 1;
        break;
    default:
        break;
    }
    if (!selector) {
        error("badly formed message");
        return nullptr;
    }
    messlist *m = typedmess_lookup(receiver, selector, 0);
    // A receiver without a method for the selector gives null and no message here.
    return m ? typedmess_fun(receiver, m, selector, argc, argv) : nullptr;
}

template <class Source>
void *walk(Source &src, qlong count, const atom *args, object *receiver, atom *scratch,
           qlong size) {
    // Without an argument array every "$" reference has to fail its range check, and a count of 0
    // sees to that.
    if (!args)
        count = 0;
    void *result = nullptr;
    for (;;) {
        const int t = src.peek();
        if (t == ATOM_NONE)
            return result;
        if (is_separator(t)) {
            src.take();
            // A comma keeps the receiver and a semicolon drops it. Given a receiver, 1, 2; foo bar
            // sends it 1 and then 2, after which foo is looked up and gets bar.
            if (t == ATOM_SEMI)
                receiver = nullptr;
            continue;
        }
        if (!receiver) {
            receiver = find_receiver(src.take(), count, args);
            // The receiver stays null, so after a following comma the next atom is again taken as
            // a receiver's name.
            if (!receiver)
                skip_message(src);
            continue;
        }
        qlong n = 0;
        bool keep = true;
        for (int u = src.peek(); u != ATOM_NONE && !is_separator(u); u = src.peek()) {
            atom a = src.take();
            // Once a message is given up, its remaining atoms are still taken, so that the source
            // ends up at the separator.
            if (!keep)
                continue;
            // Tested before the write, as scratch holds `size` atoms. A message that is too long
            // is dropped whole, not sent in part.
            if (n == size) {
                ouchstring("Message stack overflow");
                keep = false;
                continue;
            }
            keep = body_atom<Source::kArray>(a, count, args, scratch[n]);
            ++n;
        }
        if (keep && n > 0) {
            // Each message sent overwrites the result, so the caller gets that of the last one,
            // even if it is null.
            result = send(receiver, scratch, n);
            src.refresh();
        }
    }
}

// A buffer's own atoms, with the buffer followed through its receivers'
// edits.
void *evaluate_buffer(binbuf *b, qlong count, const atom *args, void *receiver, atom *scratch,
                      qlong size) {
    if (!b || !b->b_storage)
        return nullptr;
    StorageSource src(b->b_storage, b->b_typearea, b);
    return walk(src, count, args, static_cast<object *>(receiver), scratch, size);
}

} // namespace

// Each letter other than l, f, s and o is passed over without consuming an argument. Output stops
// at kBinbufTypedMax atoms, the size callers must provide.
qlong binbuf_typed_atoms(const char *types, va_list args, atom *out) {
    qlong n = 0;
    for (const char *p = types; *p && n < kBinbufTypedMax; ++p) {
        switch (*p) {
        case 'l':
            // Read as an int, so callers must pass an int for 'l' and not a wider type.
            atom_setlong(&out[n++], va_arg(args, int));
            break;
        case 'f':
            // A float passed through "..." arrives as a double, so it is read as one and then
            // narrowed.
            atom_setfloat(&out[n++], static_cast<float>(va_arg(args, double)));
            break;
        case 's':
            atom_setsym(&out[n++], va_arg(args, symbol *));
            break;
        case 'o':
            atom_setobj(&out[n++], va_arg(args, void *));
            break;
        default:
            break;
        }
    }
    return n;
}

} // namespace qor

using namespace qor;

extern "C" {

void *aeval(qlong n, const atom *atoms, qlong count, const atom *args, void *receiver) {
    if (!atoms || n <= 0)
        return nullptr;
    atom local[kArrayScratch];
    // No message can be longer than the n atoms of the array, so n + 1 slots rule out the overflow
    // branch of walk(). The result must go back through atom_dynamic_end() along with `local`.
    atom *scratch = atom_dynamic_start(local, kArrayScratch, n + 1);
    if (!scratch)
        return nullptr;
    ArraySource src(atoms, n);
    void *result = walk(src, count, args, static_cast<object *>(receiver), scratch, n + 1);
    atom_dynamic_end(local, scratch);
    return result;
}

void *eval_internal(handle storage, qlong typearea, qlong count, const atom *args, void *receiver,
                    atom *scratch, qlong size) {
    if (!storage || !scratch || size <= 0 || typearea <= 0)
        return nullptr;
    StorageSource src(storage, typearea);
    return walk(src, count, args, static_cast<object *>(receiver), scratch, size);
}

void *eval(handle storage, qlong typearea, qlong count, const atom *args, void *receiver) {
    atom scratch[BINBUF_MESSAGE_MAX];
    return eval_internal(storage, typearea, count, args, receiver, scratch, BINBUF_MESSAGE_MAX);
}

void *binbuf_eval(binbuf *b, qlong argc, const atom *argv, void *receiver) {
    if (!b)
        return nullptr;
    atom padded[ARGPAD_COUNT];
    qlong count = 0;
    // walk() finds argument n at args[n]; argpad() fills the padded array and the count that go
    // with this.
    argpad(argc, argv, &count, padded);
    atom scratch[BINBUF_MESSAGE_MAX];
    return evaluate_buffer(b, count, padded, receiver, scratch, BINBUF_MESSAGE_MAX);
}

void *binbuf_eval_dynamic(binbuf *b, qlong argc, const atom *argv, void *receiver, qlong size) {
    if (!b)
        return nullptr;
    // Each atom takes at least one type byte, so the handle's size in bytes is at least the number
    // of atoms: 100 bytes give 120 slots. If a receiver enlarges the buffer meanwhile, the
    // overflow test in walk() still holds.
    if (size <= 0)
        size = sysmem_handlesize(b->b_storage) + 20;
    atom padded[ARGPAD_COUNT];
    qlong count = 0;
    argpad(argc, argv, &count, padded);
    atom local[kDynamicScratch];
    atom *scratch = atom_dynamic_start(local, kDynamicScratch, size);
    if (!scratch)
        return nullptr;
    void *result = evaluate_buffer(b, count, padded, receiver, scratch, size);
    atom_dynamic_end(local, scratch);
    return result;
}

void *binbuf_make(binbuf *b, qlong count, const atom *args, void *receiver) {
    atom scratch[BINBUF_MESSAGE_MAX];
    // The arguments go in as given, without argpad(), so the caller's array must already have its
    // first argument in slot 1.
    return evaluate_buffer(b, count, args, receiver, scratch, BINBUF_MESSAGE_MAX);
}

void *binbuf_loadeval(binbuf *b, qlong count, const atom *args, void *receiver) {
    if (!b)
        return nullptr;
    handle values = nullptr;
    qlong n = 0;
    // A buffer that starts with "table" and longs is not evaluated as messages. Its values go to
    // the hook and the handle is freed straight afterwards, so the hook must not keep it.
    if (binbuf_gethandle(b, &values, &n, gensym("table")) == 0) {
        void *table = text_hooks().table_from_values ? text_hooks().table_from_values(values, n)
                                                     : nullptr;
        sysmem_freehandle(values);
        return table;
    }
    atom scratch[BINBUF_MESSAGE_MAX];
    void *result = evaluate_buffer(b, count, args, receiver, scratch, BINBUF_MESSAGE_MAX);
    // The last message's result counts only if it is also the newest object; anything else the
    // text returned is reported as null.
    return result && result == g_qor_newest ? result : nullptr;
}

qlong binbuf_chkload(binbuf *b) {
    qlong ti = 0, vo = 0;
    atom first;
    // The cursors are local, so the check disturbs no reader of the buffer.
    if (binbuf_getatom(b, &ti, &vo, &first) != 0 || first.a_type != ATOM_SYM)
        return 0;
    symbol *s = first.a_w.w_sym;
    return s == gensym("qor") || s == gensym("#N") || s == gensym("new") || s == gensym("table");
}

qlong binbuf_gethandle(binbuf *b, handle *h, qlong *n, symbol *sym) {
    qlong ti = 0, vo = 0;
    atom a;
    if (binbuf_getatom(b, &ti, &vo, &a) != 0 || a.a_type != ATOM_SYM || a.a_w.w_sym != sym)
        return 1;
    // The longs are read twice: once to count them, so that the handle can be made at its exact
    // size, and again from this saved position to copy them.
    const qlong afterfirst_ti = ti, afterfirst_vo = vo;
    qlong longs = 0;
    bool more = false;
    while (binbuf_getatom(b, &ti, &vo, &a) == 0) {
        // Any other type ends the run, a closing semicolon included, and leads to the warning
        // below.
        if (a.a_type != ATOM_LONG) {
            more = true;
            break;
        }
        ++longs;
    }
    handle made = sysmem_newhandle(longs * qlong(sizeof(qlong)));
    if (!made) {
        debug_printf("no space for table");
        return 1;
    }
    ti = afterfirst_ti;
    vo = afterfirst_vo;
    for (qlong i = 0; i < longs && binbuf_getatom(b, &ti, &vo, &a) == 0; ++i)
        std::memcpy(*made + i * qlong(sizeof(qlong)), &a.a_w.w_long, sizeof(qlong));
    if (more)
        warn("extra baggage after %s", sym && sym->name ? sym->name : "");
    // The caller owns the handle from here on. With a null h it is freed, and only the count is
    // reported.
    if (h)
        *h = made;
    else
        sysmem_freehandle(made);
    if (n)
        *n = longs;
    return 0;
}

void binbuf_valistinsert(binbuf *b, const char *types, va_list args) {
    if (!b || !types)
        return;
    atom atoms[kBinbufTypedMax];
    // binbuf_insert() adds the closing semicolon, so each call stores one complete message.
    binbuf_insert(b, nullptr, binbuf_typed_atoms(types, args, atoms), atoms);
}

void binbuf_vinsert(binbuf *b, const char *types, ...) {
    va_list args;
    va_start(args, types);
    binbuf_valistinsert(b, types, args);
    va_end(args);
}

void *atombuf_eval(atombuf *ab, qlong argc, const atom *argv, void *receiver) {
    if (!ab)
        return nullptr;
    // With no arguments the count is 0, not 1, so even a dollar-symbol for slot 0 is out of range.
    if (argc <= 0 || !argv)
        return aeval(ab->a_argc, ab->a_argv, 0, nullptr, receiver);
    if (argc > ATOMBUF_EVAL_ARGS_MAX) {
        warn("atombuf_eval: %lld arguments, only the first %d are used",
             static_cast<long long>(argc), ATOMBUF_EVAL_ARGS_MAX);
        argc = ATOMBUF_EVAL_ARGS_MAX;
    }
    // Slot 0 is filled with a zero so that the arguments start at index 1. Two arguments a and b
    // become 0, a, b with a count of 3, and "$1" and "$2" find a and b.
    atom args[ATOMBUF_EVAL_ARGS_MAX + 1];
    atom_setlong(&args[0], 0);
    atom_copy(argc, argv, args + 1);
    return aeval(ab->a_argc, ab->a_argv, argc + 1, args, receiver);
}

} // extern "C"
