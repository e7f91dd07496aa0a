/*
** boxes/base/jbox.cpp
** The box's life: construction from the creation flags and the box
** dictionary inside its patcher, readiness, freeing, redraw requests from
** any thread and its id. A box without a patcher is
** never linked, registered or counted: its constructor fails instead.
*/
#include "boxes/base/box_internal.h"
#include "boxes/base/box_record.h"
#include "boxes/base/boxes_hooks.h"

#include "core/classes/class_record.h"
#include "core/legacy/legacy_creation.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_extra.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"
#include "patcher/scripting/patcher_scripting.h"
#include "runtime/application/debug_statistics.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<qlong> g_instances{0};
std::atomic<qlong> g_bytes{0};

bool built_from_dictionary(jbox *b) {
    qorclass *c = object_class(&b->b_ob);
    return c && (c->c_flags & CLASS_FLAG_DICTIONARY_CONSTRUCTOR);
}

// A copy of the class's prototype dictionary, which the steps may write
// into; null when the class has none.
dictionary *prototype_copy(jbox *b) {
    qorclass *c = object_class(&b->b_ob);
    auto *own = c ? static_cast<dictionary *>(class_extra_lookup(c, gensym("prototype"))) : nullptr;
    return own ? dictionary_clone(own) : nullptr;
}

object *dictionary_patcher(dictionary *d) {
    object *p = nullptr;
    if (d)
        dictionary_getobject(d, gensym("#P"), &p);
    return p;
}

// Step 1: the patcher and the box dictionary the arguments give. A class
// built from a dictionary finds its patcher only there. Other classes are
// given the patcher and maybe the dictionary; given neither, or only a
// dictionary, they are in the patcher that was loading when the object
// system allocated them, as boxes made by older code expect.
object *find_patcher(jbox *b, qlong argc, atom *argv, dictionary **d) {
    *d = argc >= 1 ? qor::box_dictionary_of(argv) : nullptr;
    if (built_from_dictionary(b))
        return dictionary_patcher(*d);
    void *loading = nullptr;
    object_obex_lookup(b, gensym("#P"), &loading);
    if (*d) {
        object *p = dictionary_patcher(*d);
        return p ? p : static_cast<object *>(loading);
    }
    if (argc >= 1 && argv[0].a_type == ATOM_OBJ && argv[0].a_w.w_obj) {
        *d = argc >= 2 ? qor::box_dictionary_of(argv + 1) : nullptr;
        if (!*d)
            *d = prototype_copy(b);
        return argv[0].a_w.w_obj;
    }
    return static_cast<object *>(loading);
}

// Steps 3 and 4: what every box starts with, and the creation flags.
void start(jbox *b, object *patcher, qlong flags) {
    object_obex_chuck(b, gensym("#B"));
    object_obex_store(b, gensym("#B"), b);
    // Code that holds only the box finds its patcher in the extension too.
    object_obex_store(b, gensym("#P"), patcher);
    b->b_patcher = patcher;
    jpatcher *p = qor::patcher_record(patcher);
    b->b_hidden = p && p->p_hidenewobjects ? 1 : 0;
    b->b_varname = b->b_id = b->b_prototypename = gensym("");
    b->b_drawfirstin = (flags & JBOX_DRAWFIRSTIN) != 0;
    b->b_drawsbox = (flags & JBOX_NODRAWBOX) == 0;
    b->b_drawinlast = (flags & JBOX_DRAWINLAST) != 0;
    b->b_nogrow = (flags & JBOX_NOGROW) != 0;
    b->b_growy = (flags & JBOX_GROWY) != 0;
    b->b_growboth = (flags & JBOX_GROWBOTH) != 0;
    b->b_ignoreclick = (flags & JBOX_IGNORECLICK) != 0;
    b->b_canhilite = (flags & JBOX_HILITE) != 0 || object_attr_get(b, gensym("nextfocus"));
    b->b_background = (flags & JBOX_BACKGROUND) != 0;
    b->b_mousedragdelta = (flags & JBOX_MOUSEDRAGDELTA) != 0;
    b->b_drawframelocked = (flags & JBOX_DRAWFRAMELOCKED) != 0;
    b->b_drawsbackground = (flags & JBOX_DRAWBACKGROUND) != 0;
    for (double &c : b->b_color)
        c = 1.0;
    b->b_useimagebuffer = 1;
}

// Step 5: the patcher's font and justification.
void take_font(jbox *b) {
    symbol *font = object_attr_getsym(b->b_patcher, gensym("fontname"));
    b->b_fontname = font ? font : gensym("");
    b->b_fontsize = object_attr_getfloat(b->b_patcher, gensym("fontsize"));
    b->b_fontface = char(object_attr_getlong(b->b_patcher, gensym("fontface")));
    b->b_textjustification = char(object_attr_getlong(b->b_patcher, gensym("textjustification")));
}

// The patcher's own count, not an enclosing one's: its boxes lay their
// text out when a view of this patcher first shows it.
bool no_visible_view(object *patcher) {
    jpatcher *p = qor::patcher_record(patcher);
    return !p || !p->p_extra || p->p_extra->visviews.load(std::memory_order_relaxed) <= 0;
}

void store_textinfo(jbox *b, const qor::BoxPending &pending) {
    auto *info = static_cast<int64_t *>(sysmem_newptrclear(3 * sizeof(int64_t)));
    if (!info)
        return;
    info[0] = pending.fixwidth;
    info[1] = pending.linecount;
    info[2] = pending.presentation_linecount;
    object_obex_storeflags(b, gensym("boxtextinfo"), info, 0);
}

// Step 8e: "rect" (or the class prototype's) as "patching_rect".
void copy_rect(jbox *b, dictionary *d) {
    qlong n = 0;
    atom *v = nullptr;
    dictionary *from = d;
    if (!dictionary_hasentry(d, gensym("rect"))) {
        qorclass *c = object_class(&b->b_ob);
        from = c ? static_cast<dictionary *>(class_extra_lookup(c, gensym("prototype"))) : nullptr;
    }
    if (from && dictionary_getatoms(from, gensym("rect"), &n, &v) == QERR_NONE && n >= 4)
        dictionary_appendatoms(d, gensym("patching_rect"), 4, v);
}

// Step 9: the given id unless taken; a taken one is renamed and the
// renaming recorded, so that lines naming the old id still find the box.
void assign_id(jbox *b, symbol *given) {
    if (given && given->name[0] && !jpatcher_boxidinuse(b->b_patcher, given)) {
        b->b_id = given;
        return;
    }
    b->b_id = jpatcher_newobjid(b->b_patcher);
    if (given && given->name[0])
        jpatcher_appendnamechange(b->b_patcher, given, b->b_id);
}

// Step 14: the text field and what it shows.
void make_textfield(jbox *b, dictionary *d, const char *text) {
    atom self;
    atom_setobj(&self, b);
    b->b_textfield =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym("textfield"), 1, &self));
    if (!b->b_textfield)
        return;
    if (!d || !dictionary_hasentry(d, gensym("textjustification")))
        jbox_settextjustification(b, b->b_textjustification);
    if (b->b_boxatoms)
        jbox_updatetextfield(b);
    else if (text && text[0])
        object_method(b->b_textfield, gensym("settext"), text);
    qlong n = 0;
    atom *v = nullptr;
    if (d && dictionary_getatoms(d, gensym("textcolor"), &n, &v) == QERR_NONE)
        object_attr_setvalueof(b, gensym("textcolor"), n, v);
}

// What construction reads of the box dictionary for its later steps.
struct Reading {
    qor::BoxPending pending;
    const char *text = nullptr;
    qlong nargs = 0;
    atom *args = nullptr; // the load arguments; freed by jbox_new
};

// Step 8: the text, styles, load arguments and the box attributes.
void read_dictionary(jbox *b, dictionary *d, Reading *r) {
    qor::box_loadargs(b->b_patcher, &r->nargs, &r->args);
    dictionary_getstring(d, gensym("text"), &r->text);
    qor::box_readtext(b, d, r->nargs, r->args);
    if (qor::boxes_hooks().style_init)
        qor::boxes_hooks().style_init(&b->b_ob, d);
    qor::box_replaceargs(b, d, r->nargs, r->args);
    if (!dictionary_hasentry(d, gensym("patching_rect")))
        copy_rect(b, d);
    // What the dictionary leaves out takes the class's defaults, so that
    // a box made by a message starts as one made from the palette; the
    // class applies its own keys after this.
    dictionary_copyunique_defaults(d, object_class(&b->b_ob));
    qor::box_applyattributes(b, d, &r->pending);
    if (b->b_boxstate & JBOX_STATE_DEFERRED)
        store_textinfo(b, r->pending);
}

// Steps 10 to 12: instance, frozen and saved attribute-attributes.
void read_attribute_records(jbox *b, dictionary *d, const Reading &r) {
    qor::box_instanceattributes(b, d);
    qor::box_frozennames(b, d);
    qor::box_savedattributeattributes(b, d, r.nargs, r.args);
}

void apply_jspainterfile(jbox *b, dictionary *d) {
    if (!dictionary_hasentry(d, gensym("jspainterfile")))
        return;
    qlong n = 0;
    atom *v = nullptr;
    dictionary_getatoms_ext(d, gensym("jspainterfile"), 1, &n, &v);
    object_attr_setvalueof(b, gensym("jspainterfile"), n, v);
}

// Step 16: the text fitted once a view shows the patcher.
void fit_text(jbox *b, const qor::BoxPending &pending) {
    if (pending.fixwidth)
        jbox_bfixwidth(b, gensym("bfixwidth"), 0, nullptr);
    if (!b->b_growboth)
        jbox_reline(b, gensym("patching_rect"), pending.linecount);
    if (b->b_presentation)
        jbox_reline(b, gensym("presentation_rect"), pending.presentation_linecount);
}

// Step 17: "orderbefore" puts the box just behind the named one (the box
// list runs from the front).
// The scripting name set before the box was linked is told again, now
// that the patcher holds the box and can enter it in its name table.
void place(jbox *b, const qor::BoxPending &pending) {
    jpatcher_linkbox(b->b_patcher, &b->b_ob);
    if (b->b_varname && b->b_varname->name[0])
        qor::box_tell(b, "varname_set");
    jpatcher *p = qor::patcher_record(b->b_patcher);
    if (!p)
        return;
    if (pending.orderbefore && pending.orderbefore != &b->b_ob)
        qor::patcher_movebox(p, &b->b_ob, pending.orderbefore, true);
    else if (pending.orderfront)
        qor::patcher_movebox(p, &b->b_ob, nullptr, true);
}

void register_box(jbox *b) {
    symbol *cls = object_classname(&b->b_ob);
    if (cls == gensym("newobj") || cls == gensym("message") || cls == gensym("comment"))
        return;
    object_register_unique(gensym("box"), symbol_unique(), b);
    if (built_from_dictionary(b))
        object_attach_byptr(b, b);
}

} // namespace

namespace qor {

void box_tell(jbox *b, const char *change) {
    if (b && b->b_patcher)
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym(change));
}

void box_count(jbox *b, qlong delta) {
    qorclass *c = object_class(&b->b_ob);
    const qlong size = c ? c->c_size : qlong(sizeof(jbox));
    qlong n = g_instances.fetch_add(delta) + delta;
    qlong bytes = g_bytes.fetch_add(delta * size) + delta * size;
    qordebug_setformat("jbox_instances", "%ld", n);
    if (qordebug_isenabled())
        qordebug_setformat("jbox_bytecount", "%ld", bytes);
}

} // namespace qor

extern "C" {

qerr jbox_new(jbox *b, qlong flags, qlong argc, atom *argv) {
    if (!b || argc < 0 || (argc > 0 && !argv))
        return QERR_BADARG;
    std::memset(reinterpret_cast<char *>(b) + offsetof(jbox, b_patcher), 0,
                sizeof(jbox) - offsetof(jbox, b_patcher));
    dictionary *d = nullptr;
    object *patcher = find_patcher(b, argc, argv, &d);
    const bool own_d = d && (argc < 1 || d != qor::box_dictionary_of(argv)) &&
                       (argc < 2 || d != qor::box_dictionary_of(argv + 1));
    if (!patcher) {
        if (own_d)
            object_free(d);
        object_error(&b->b_ob, "no patcher in box dictionary constructor");
        return QERR_GENERIC;
    }
    object *newest = g_qor_newest;
    start(b, patcher, flags);
    take_font(b);
    if (flags & JBOX_BINBUF)
        b->b_boxatoms = atombuf_new(0, nullptr);
    if (no_visible_view(patcher))
        b->b_boxstate |= JBOX_STATE_DEFERRED;
    Reading r;
    if (d)
        read_dictionary(b, d, &r);
    else if (qor::boxes_hooks().style_init)
        qor::boxes_hooks().style_init(&b->b_ob, nullptr); // every box takes part in styles
    assign_id(b, r.pending.id);
    if (d)
        read_attribute_records(b, d, r);
    if (qor::boxes_hooks().boxview_newbox)
        qor::boxes_hooks().boxview_newbox(b, d);
    if (flags & JBOX_TEXTFIELD)
        make_textfield(b, d, r.text);
    if (d)
        apply_jspainterfile(b, d);
    if (!(b->b_boxstate & JBOX_STATE_DEFERRED) && b->b_textfield)
        fit_text(b, r.pending);
    place(b, r.pending);
    g_qor_newest = newest;
    register_box(b);
    qor::box_count(b, 1);
    sysmem_freeptr(r.args);
    if (own_d)
        object_free(d);
    return QERR_NONE;
}

void jbox_ready(jbox *b) {
    if (!b || !b->b_patcher)
        return;
    qor::box_applyfrozen(b);
    qor::box_applysavedattributeattributes(b);
    if (qor::boxes_hooks().boxview_ready)
        qor::boxes_hooks().boxview_ready(b);
    jbox_io(b);
    if (b->b_textfield)
        object_attr_setlong(b->b_textfield, gensym("ready"), 1);
    // From now on the box hears its own attribute changes (jbox_notify).
    object_obex_autostimulate_set(b, 1);
    jbox_validaterects(b);
    qor::box_tell(b, "newobject");
    gensym("g_qor_newest_box")->thing = &b->b_ob;
    b->b_boxstate |= JBOX_STATE_READY;
}

void jbox_free(jbox *b) {
    if (b && b->b_object && b->b_object != &b->b_ob) {
        // The header words lend the held object's chains: freeing the box
        // must not free them.
        b->b_ob.o_inlet = nullptr;
        b->b_ob.o_outlet = nullptr;
    }
    if (!b || !b->b_patcher)
        return;
    qor::box_tell(b, "free");
    jpatcher_unlinkbox(b->b_patcher, &b->b_ob);
    if (qor::boxes_hooks().boxview_free)
        qor::boxes_hooks().boxview_free(b);
    object *frozen = nullptr;
    if (object_attr_get(b, gensym("frozen_text"))) {
        frozen = static_cast<object *>(object_attr_getobj(b, gensym("frozen_text")));
        object_attr_setobj(b, gensym("frozen_text"), nullptr);
        if (frozen)
            object_free(frozen);
    }
    if (b->b_textfield)
        object_free(b->b_textfield);
    if (b->b_boxatoms)
        atombuf_free(b->b_boxatoms);
    sysmem_freeptr(b->b_annotation);
    sysmem_freeptr(b->b_hint);
    b->b_textfield = nullptr;
    b->b_boxatoms = nullptr;
    b->b_annotation = b->b_hint = nullptr;
    jbox_set_savedtext(b, 0, nullptr);
    void *info = nullptr;
    if (object_obex_lookup(b, gensym("boxtextinfo"), &info) == QERR_NONE && info) {
        object_obex_chuck(b, gensym("boxtextinfo"));
        sysmem_freeptr(info);
    }
    if (gensym("g_qor_newest_box")->thing == &b->b_ob)
        gensym("g_qor_newest_box")->thing = nullptr;
    qor::box_count(b, -1);
    b->b_patcher = nullptr;
}

void jbox_set_id(jbox *b, symbol *id) {
    if (!b || !id)
        return;
    b->b_id = id;
    if (b->b_patcher)
        jpatcher_boxidchanged(b->b_patcher, &b->b_ob);
}

qerr jbox_set_savedtext(jbox *b, qlong argc, const atom *argv) {
    if (!b || argc < 0 || (argc > 0 && !argv))
        return QERR_BADARG;
    atom *copy = nullptr;
    if (argc > 0) {
        copy = static_cast<atom *>(sysmem_newptr(qlong(sizeof(atom)) * argc));
        if (!copy)
            return QERR_OUTOFMEM;
        std::memcpy(copy, argv, sizeof(atom) * size_t(argc));
    }
    sysmem_freeptr(b->b_textatoms);
    b->b_textatoms = copy;
    b->b_textcount = argc;
    return QERR_NONE;
}

} // extern "C"
