/*
** windows/wind/jwind_scripting.cpp
** The legacy "window" messages: patchers script their window's look with
** them, and legacy patcher files store it as them. Flags, size and limits
** gather as a batch that "exec" applies, so that the native window is
** made again at most once per batch; the "get" messages answer through
** the outlet of the scripting box that asked. "savewindow" writes the
** window's look back as such messages.
*/
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "patcherview/view/patcherview_toolkit.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// w_pendingflags must have room for this many, since queue and jw_flags test nothing else before
// writing. Flags beyond the limit are dropped without a message.
constexpr qlong max_pending = 20;
constexpr double least_size = 50, most_size = 32768;

symbol *sym(const char *s) { return gensym(s); }

// Only notes the flag; the window changes when jw_exec hands it to jwind_jw_process.
void queue(t_jwind *x, const char *flag) {
    if (x->w_pendingcount < max_pending)
        x->w_pendingflags[x->w_pendingcount++] = sym(flag);
}

void jw_flags(t_jwind *x, symbol *, qlong argc, atom *argv) {
    // Reading stops at the first atom that is not a symbol: "grow nozoom 3 close" queues two
    // flags. Names are not checked here; jwind_jw_process ignores those it does not know.
    for (qlong i = 0; i < argc && atom_gettype(argv + i) == ATOM_SYM; i++)
        if (x->w_pendingcount < max_pending)
            x->w_pendingflags[x->w_pendingcount++] = atom_getsym(argv + i);
}

void jw_title(t_jwind *x, symbol *, qlong, atom *) { queue(x, "title"); }
void jw_notitle(t_jwind *x, symbol *, qlong, atom *) { queue(x, "notitle"); }
void jw_menu(t_jwind *x, symbol *, qlong, atom *) { queue(x, "menu"); }
void jw_nomenu(t_jwind *x, symbol *, qlong, atom *) { queue(x, "nomenu"); }
void jw_zoom(t_jwind *x, symbol *, qlong argc, atom *argv) {
    // Without an argument, or with 0, the window is restored.
    queue(x, argc > 0 && atom_getlong(argv) != 0 ? "maximize" : "restore");
}

// Left, top, right, bottom: kept as a rectangle for the owner.
void pending_rect(t_jwind *x, qlong argc, atom *argv, char kind) {
    // Anything but four values leaves an earlier pending rectangle as it was.
    if (argc != 4 || !argv)
        return;
    const double l = atom_getfloat(argv), t = atom_getfloat(argv + 1);
    atom_setfloat(x->w_pendingrect, l);
    atom_setfloat(x->w_pendingrect + 1, t);
    // Edges become a width and height: 100 50 500 350 is kept as 100, 50, 400, 300.
    atom_setfloat(x->w_pendingrect + 2, atom_getfloat(argv + 2) - l);
    atom_setfloat(x->w_pendingrect + 3, atom_getfloat(argv + 3) - t);
    // There is one pending rectangle, so the later of "size" and "windowrect" wins. Kind 1 sets
    // the owner's "rect", 2 its "windowrect", and 0 means none is waiting.
    x->w_pendingkind = kind;
}

void jw_size(t_jwind *x, symbol *, qlong argc, atom *argv) { pending_rect(x, argc, argv, 1); }
void jw_windowrect(t_jwind *x, symbol *, qlong argc, atom *argv) { pending_rect(x, argc, argv, 2); }

// Minimum sizes 50..32768 (50 when absent); maximum sizes at most 32768
// and not below the minimum (32768 when absent).
void limits_of(qlong argc, atom *argv, int out[4]) {
    // A value that is missing, infinite or not a number is replaced by the default.
    auto value = [&](qlong i, double absent) {
        const double v = i < argc && argv ? atom_getfloat(argv + i) : absent;
        return std::isfinite(v) ? v : absent;
    };
    const double min_w = std::clamp(value(0, least_size), least_size, most_size);
    const double min_h = std::clamp(value(1, least_size), least_size, most_size);
    out[0] = int(min_w);
    out[1] = int(min_h);
    // The minimum wins over a smaller maximum: 400 300 200 gives a maximum width of 400, and the
    // absent height limit becomes 32768. All four values are brought into range before the cast to
    // int, so it can't overflow.
    out[2] = int(std::max(std::min(value(2, most_size), most_size), min_w));
    out[3] = int(std::max(std::min(value(3, most_size), most_size), min_h));
}

void constrain(t_jwind *x, const int l[4]) {
    if (x->w_window)
        x->w_window->getPatcherConstrainer().setSizeLimits(l[0], l[1], l[2], l[3]);
}

void jw_constrain(t_jwind *x, symbol *, qlong argc, atom *argv) {
    int l[4];
    limits_of(argc, argv, l);
    constrain(x, l);
    // All zeros mean the limits are not the content's, and jwind_savewindow then writes
    // "constrain". Real content limits can't look like this, as the minimums are at least 50.
    std::fill(x->w_contentlimits, x->w_contentlimits + 4, 0);
}

// The content's limits, with the native frame around it added.
void jw_constraincontent(t_jwind *x, symbol *, qlong argc, atom *argv) {
    int l[4];
    limits_of(argc, argv, l);
    // Kept before the frame is added, because jwind_savewindow writes these values back. With the
    // frame included, each save and load would make the limits grow.
    std::copy(l, l + 4, x->w_contentlimits);
    juce::ComponentPeer *peer = x->w_window ? x->w_window->getPeer() : nullptr;
    if (peer)
        if (const auto frame = peer->getFrameSizeIfPresent()) {
            // Entries 0 and 2 are widths, 1 and 3 heights. With a frame of 8 on the left and
            // right, a minimum content width of 200 becomes 216 for the window.
            l[0] += frame->getLeftAndRight();
            l[2] += frame->getLeftAndRight();
            l[1] += frame->getTopAndBottom();
            l[3] += frame->getTopAndBottom();
        }
    constrain(x, l);
}

// Applies the batch: first the rectangle, which goes to the owner, then the flags in the order
// they were queued, so of two opposite flags the later one holds.
void jw_exec(t_jwind *x, symbol *, qlong, atom *) {
    // Asked before the native window exists (a generated window's requests
    // run as its view is made): its flags wait for the window, which
    // applies them when it is made.
    if (!x->w_window && qor::patcherview_toolkit_running())
        return;
    object *owner = x->w_assoc;
    if (owner && x->w_pendingkind)
        object_attr_setvalueof(owner, sym(x->w_pendingkind == 2 ? "windowrect" : "rect"), 4,
                               x->w_pendingrect);
    // Cleared even when there is no owner, so that an old rectangle is not applied by a later
    // "exec".
    x->w_pendingkind = 0;
    // Several flags may each call for a new native window; deferring joins them into one. The call
    // at the end must turn this off again.
    if (x->w_window)
        x->w_window->setDeferringRebuilds(true);
    // Flags applied here may make more pending: the batch is taken first.
    const std::vector<symbol *> batch(x->w_pendingflags, x->w_pendingflags + x->w_pendingcount);
    // Reset before the loop, not after it, or flags queued by the attribute setters would be lost.
    // They wait for the next "exec".
    x->w_pendingcount = 0;
    for (symbol *flag : batch)
        jwind_jw_process(&x->w_ob, flag);
    // The window is looked up again rather than kept from above, since setters have run in
    // between.
    if (x->w_window)
        x->w_window->setDeferringRebuilds(false);
}

// The answer goes out of the scripting box that is relaying the request;
// asked any other way, there is no one to answer.
void answer(std::vector<atom> atoms) {
    // The outlet is found through the symbol's thing; when that is null the answer is dropped.
    auto *out = reinterpret_cast<outlet *>(sym("g_thispatcher_out")->thing);
    if (out)
        outlet_anything(out, sym("window"), qlong(atoms.size()), atoms.data());
}

atom a_sym(const char *s) {
    atom a;
    atom_setsym(&a, sym(s));
    return a;
}
atom a_long(double v) {
    atom a;
    // Clamped before the cast, because converting a double outside the integer's range is
    // undefined. Fractions are cut off, 12.9 giving 12, and a value that is not finite gives 0.
    atom_setlong(&a, std::isfinite(v) ? qlong(std::fmax(-1e15, std::fmin(1e15, v))) : 0);
    return a;
}

// Without a window no bit is set, so the "get" messages answer "notitle", "nogrow" and so on.
int style_of(t_jwind *x) { return x->w_window ? x->w_window->getDesktopWindowStyleFlags() : 0; }

void jw_gettitle(t_jwind *x, symbol *, qlong, atom *) {
    answer({a_sym((style_of(x) & 8) ? "title" : "notitle")});
}

// Left, top, right, bottom of a rectangle attribute of the owner.
bool owner_rect(t_jwind *x, const char *name, double r[4]) {
    // Zeroed first, so that callers who ignore the result still have values to send when there is
    // no owner.
    std::fill(r, r + 4, 0.0);
    return x->w_assoc && object_attr_getdouble_array(x->w_assoc, sym(name), 4, r) == 4;
}

// Turns position and size back into edges, the reverse of pending_rect: 100, 50, 400, 300 is
// answered as 100 50 500 350.
void answer_edges(const char *what, const double r[4]) {
    answer({a_sym(what), a_long(r[0]), a_long(r[1]), a_long(r[0] + r[2]), a_long(r[1] + r[3])});
}

void jw_getsize(t_jwind *x, symbol *, qlong argc, atom *argv) {
    double r[4];
    // With an owner, its "rect" is the only source, and nothing is answered if that can't be read.
    // Without one, the patcher passed as first argument gives its default rectangle.
    if (x->w_assoc) {
        if (!owner_rect(x, "rect", r))
            return;
    } else {
        object *patcher = argc > 0 && atom_gettype(argv) == ATOM_OBJ
                              ? static_cast<object *>(atom_getobj(argv))
                              : nullptr;
        qrect d{};
        if (!patcher || jpatcher_get_defrect(patcher, &d) != QERR_NONE)
            return;
        r[0] = d.x, r[1] = d.y, r[2] = d.width, r[3] = d.height;
    }
    answer_edges("size", r);
}

void jw_getwindowrect(t_jwind *x, symbol *, qlong, atom *) {
    double r[4];
    // The result is not tested: unlike "getsize", this still answers without an owner, with four
    // zeros.
    owner_rect(x, "windowrect", r);
    answer_edges("windowrect", r);
}

void jw_getvisiblecanvasrect(t_jwind *x, symbol *, qlong, atom *) {
    double r[4];
    owner_rect(x, "visiblecanvasrect", r);
    answer_edges("visiblecanvasrect", r);
}

const char *either(int style, int bit, const char *on, const char *off) {
    return (style & bit) ? on : off;
}

void jw_getflags(t_jwind *x, symbol *, qlong, atom *) {
    const int s = style_of(x);
    // The answer has a fixed order, each flag in its on or off form, using the same words that
    // jw_flags accepts.
    answer({a_sym("flags"), a_sym(either(s, 16, "grow", "nogrow")),
            a_sym(either(s, 128, "close", "noclose")), a_sym(either(s, 64, "zoom", "nozoom")),
            a_sym(either(s, 2048, "float", "nofloat")),
            a_sym(either(s, 32, "minimize", "nominimize"))});
}

// "window" with a symbol first: the message "jw_" and that symbol.
void *jwind_window(t_jwind *x, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM) {
        error("patcher: window: bad arguments");
        return nullptr;
    }
    // The prefix keeps these messages apart from the window's other methods: "window size 1 2 3 4"
    // calls "jw_size" with the four numbers.
    const std::string name = std::string("jw_") + atom_getsym(argv)->name;
    object_method_typed(&x->w_ob, sym(name.c_str()), argc - 1, argv + 1, nullptr);
    return nullptr;
}

void savewindow(t_jwind *x, void *buffer, symbol *leading) {
    jwind_savewindow(&x->w_ob, buffer, leading);
}

qlong window_flag(object *w, const char *name) { return object_attr_getlong(w, sym(name)); }

// One message: the leading symbol, "window", then the atoms.
void write_message(binbuf *b, symbol *leading, std::vector<atom> atoms) {
    // Two atoms go in front: an empty one, filled with the leading symbol on the next line, and
    // "window".
    atoms.insert(atoms.begin(), {atom{}, a_sym("window")});
    atom_setsym(atoms.data(), leading);
    binbuf_insert(b, nullptr, qlong(atoms.size()), atoms.data());
}

} // namespace

extern "C" {

void jwind_jw_process(object *window, symbol *flag) {
    auto *x = reinterpret_cast<t_jwind *>(window);
    if (!x || !flag)
        return;
    const std::string f = flag->name;
    // True only when the name starts with "no": "nogrow" is split into "grow" and off, and so sets
    // "hasgrow" to 0.
    const bool off = f.rfind("no", 0) == 0;
    const std::string base = off ? f.substr(2) : f;
    static const struct {
        const char *flag, *attribute;
    } table[] = {{"grow", "hasgrow"},   {"float", "floating"},   {"title", "hastitlebar"},
                 {"zoom", "haszoom"},   {"close", "hasclose"},   {"minimize", "hasminimize"},
                 {"hud", "ishud"},      {"menu", "hasmenu"}};
    for (const auto &k : table)
        if (base == k.flag) {
            object_attr_setlong(window, sym(k.attribute), off ? 0 : 1);
            // The grow flag also switches both of the owner's scroll bars.
            if (base == "grow" && x->w_assoc) {
                object_attr_setlong(x->w_assoc, sym("hashorizscroll"), off ? 0 : 1);
                object_attr_setlong(x->w_assoc, sym("hasvertscroll"), off ? 0 : 1);
            }
            return;
        }
    // The whole name is compared here, so a "no" in front of either word matches nothing and is
    // ignored.
    if (f == "maximize" || f == "restore")
        object_attr_setlong(window, sym("zoomed"), f == "maximize" ? 1 : 0);
}

void jwind_savewindow(object *window, void *buffer, symbol *leading) {
    auto *x = reinterpret_cast<t_jwind *>(window);
    auto *b = static_cast<binbuf *>(buffer);
    // The window is required because the limits, and the size if there is no owner, are read from
    // it.
    if (!x || !x->w_window || !b || !leading)
        return;
    auto pick = [&](const char *attr, const char *on, const char *off) {
        return a_sym(window_flag(window, attr) ? on : off);
    };
    write_message(b, leading,
          {a_sym("flags"), pick("hasgrow", "grow", "nogrow"), pick("hasclose", "close", "noclose"),
           pick("haszoom", "zoom", "nozoom"), pick("floating", "float", "nofloat"),
           pick("hasmenu", "menu", "nomenu"), pick("hasminimize", "minimize", "nominimize")});
    // One non-zero entry is enough to show that the limits were given for the content. Otherwise
    // the limits in force are read from the constrainer.
    const int32_t *c = x->w_contentlimits;
    if (c[0] || c[1] || c[2] || c[3]) {
        write_message(b, leading, {a_sym("constraincontent"), a_long(c[0]), a_long(c[1]), a_long(c[2]),
                           a_long(c[3])});
    } else {
        const auto &k = x->w_window->getPatcherConstrainer();
        write_message(b, leading, {a_sym("constrain"), a_long(k.getMinimumWidth()),
                           a_long(k.getMinimumHeight()), a_long(k.getMaximumWidth()),
                           a_long(k.getMaximumHeight())});
    }
    double r[4];
    // The owner's rectangle comes first; the window's content bounds serve when there is no owner
    // or it does not give four values.
    if (!owner_rect(x, "rect", r)) {
        const juce::Rectangle<int> bounds = x->w_window->getContentBounds();
        r[0] = bounds.getX(), r[1] = bounds.getY(), r[2] = bounds.getWidth(),
        r[3] = bounds.getHeight();
    }
    // Written as edges, since pending_rect takes off left and top again when the message is read
    // back.
    write_message(b, leading,
          {a_sym("size"), a_long(r[0]), a_long(r[1]), a_long(r[0] + r[2]), a_long(r[1] + r[3])});
    write_message(b, leading, {pick("hastitlebar", "title", "notitle")});
    // Must come last: the flags, size and title written above are only queued when read, and take
    // effect here.
    write_message(b, leading, {a_sym("exec")});
}

} // extern "C"

namespace qor {

void jwind_scripting_initclass(qorclass *c) {
    class_addmethod(c, as_method(jwind_window), "window", ATOM_GIMME, 0);
    class_addmethod(c, as_method(savewindow), "savewindow", ATOM_CANT, 0);
    // Each handler has the same signature, so one loop can register them all as ATOM_GIMME. A new
    // "window" word needs only a row here, named with the "jw_" that jwind_window puts in front.
    const struct {
        const char *name;
        void (*fn)(t_jwind *, symbol *, qlong, atom *);
    } messages[] = {
        {"jw_flags", jw_flags},
        {"jw_title", jw_title},
        {"jw_notitle", jw_notitle},
        {"jw_zoom", jw_zoom},
        {"jw_menu", jw_menu},
        {"jw_nomenu", jw_nomenu},
        {"jw_size", jw_size},
        {"jw_windowrect", jw_windowrect},
        {"jw_constrain", jw_constrain},
        {"jw_constraincontent", jw_constraincontent},
        {"jw_exec", jw_exec},
        {"jw_gettitle", jw_gettitle},
        {"jw_getsize", jw_getsize},
        {"jw_getwindowrect", jw_getwindowrect},
        {"jw_getvisiblecanvasrect", jw_getvisiblecanvasrect},
        {"jw_getflags", jw_getflags},
    };
    for (const auto &m : messages)
        class_addmethod(c, as_method(m.fn), m.name, ATOM_GIMME, 0);
}

} // namespace qor
