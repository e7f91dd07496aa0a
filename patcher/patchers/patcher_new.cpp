/*
** patcher/patchers/patcher_new.cpp
** Making a patcher, step by step in the order the document code relies
** on: registration, nesting from the loading parent, the scheduler and
** the loading context, lists and tables, inherited extension entries,
** the document or the legacy rectangle, and the load-bang queue.
*/
#include "core/objects/obex_record.h"
#include "patcher/patchers/patcher_object.h"

#include "patcher/controller/controller_record.h"
#include "patcher/document/patcher_document.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_project.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcher/recovery/patcher_recovery.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <new>

extern "C" void jpatcher_redrawqfn(object *p, void *element);

namespace {

// A value in the extension that the patcher borrows from its prototype:
// freeing the patcher leaves it alone.
constexpr qlong BORROWED = HASHTAB_REFERENCE;
// Prototype entries that nested patchers inherit in turn.
constexpr qlong INHERITED = 0x200;

symbol *sym(const char *text) { return gensym(text); }

struct Arguments {
    dictionary *document = nullptr;
    bool legacy = false;
    double rect[4] = {0, 0, 640, 480};
    qlong locked = 1;
    qlong visible = 0;
};

bool is_number(const atom *a) { return a->a_type == ATOM_LONG || a->a_type == ATOM_FLOAT; }

Arguments read_arguments(qlong argc, atom *argv) {
    Arguments args;
    if (argc > 0 && argv[0].a_type == ATOM_OBJ) {
        auto *o = static_cast<object *>(atom_getobj(argv));
        if (o && object_classname(o) == sym("dictionary"))
            args.document = reinterpret_cast<dictionary *>(o);
        return args;
    }
    if (argc <= 0 || !is_number(argv))
        return args;
    args.legacy = true;
    for (qlong i = 0; i < 4 && i < argc; i++)
        if (is_number(argv + i))
            args.rect[i] = atom_getfloat(argv + i);
    if (argc > 4)
        args.locked = atom_getlong(argv + 4);
    if (argc > 5)
        args.visible = atom_getlong(argv + 5);
    return args;
}

object *scheduler_of(object *patcher) {
    void *s = nullptr;
    if (patcher && object_obex_lookup(patcher, sym("#S"), &s) == QERR_NONE)
        return static_cast<object *>(s);
    return nullptr;
}

struct CopyContext {
    jpatcher *x;
    hashtab *inherited; // null unless the patcher owns a table of its own
};

qlong copy_entry(void *item, void *data) {
    auto *entry = static_cast<hashtab_entry *>(item);
    auto *c = static_cast<CopyContext *>(data);
    auto *key = static_cast<symbol *>(entry->e_key);
    object_obex_storeflags(c->x, key, entry->e_value, entry->e_flags | BORROWED);
    if (c->inherited && (entry->e_flags & INHERITED))
        hashtab_storeflags(c->inherited, key, entry->e_value, entry->e_flags | BORROWED);
    return 0;
}

// Step 5: the extension entries a patcher takes from its prototype table.
void inherit_prototype(jpatcher *x, hashtab *table, bool consumed) {
    if (!table)
        return;
    void *value = nullptr;
    if (hashtab_lookup(table, sym("collective"), &value) == QERR_NONE) {
        x->collective = static_cast<object *>(value);
        hashtab_chuckkey(table, sym("collective"));
    }
    // A device's patcher knows whether its files came frozen into it.
    if (dictionary *device = fileutils_get_qdev_info()) {
        qlong frozen = 0;
        dictionary_getlong(device, sym("frozen"), &frozen);
        if (frozen)
            object_obex_storeflags(x, sym("frozen"), reinterpret_cast<void *>(frozen), BORROWED);
    }
    CopyContext c = {x, consumed ? hashtab_new(0) : nullptr};
    hashtab_funall(table, copy_entry, &c);
    if (c.inherited) {
        object_obex_storeflags(x, sym("##obexprototype##"), c.inherited, 0);
        x->p_extra->owns_prototype = true;
    } else {
        object_obex_storeflags(x, sym("##obexprototype##"), table, BORROWED);
    }
}

bool make_tables(jpatcher *x) {
    x->p_boxes = linklist_new();
    x->p_lines = linklist_new();
    x->p_views = linklist_new();
    x->p_varnames = hashtab_new(0);
    x->p_boxids = new (std::nothrow) jpatcher_boxids;
    x->p_adopted = linklist_new();
    if (!x->p_boxes || !x->p_lines || !x->p_views || !x->p_varnames || !x->p_boxids ||
        !x->p_adopted)
        return false;
    // The patcher frees its boxes and lines itself, in its own order.
    linklist_flags(x->p_boxes, LINKLIST_REFERENCE);
    linklist_flags(x->p_lines, LINKLIST_REFERENCE);
    linklist_flags(x->p_views, LINKLIST_REFERENCE);
    linklist_flags(x->p_adopted, LINKLIST_REFERENCE);
    hashtab_flags(x->p_varnames, HASHTAB_REFERENCE);
    x->p_redrawqelem =
        sysqelem_new(x, reinterpret_cast<sysqelemfn>(jpatcher_redrawqfn), nullptr, nullptr);
    x->controller = jpatchercontroller_new(&x->p_ob);
    return x->p_redrawqelem && x->controller;
}

// Step 7 with a document: what the reader leaves to the constructor.
void apply_document(jpatcher *x, Arguments &args) {
    jpatcher_fromdictionary(&x->p_ob, args.document);
    dictionary *d = args.document;
    dictionary *inner = nullptr;
    if (dictionary_getdictionary(d, sym("patcher"), reinterpret_cast<object **>(&inner)) ==
            QERR_NONE &&
        inner)
        d = inner;
    qlong value = 0;
    if (dictionary_getlong(d, sym("visible"), &value) == QERR_NONE)
        args.visible = value;
    if (dictionary_getlong(d, sym("locked"), &value) == QERR_NONE)
        args.locked = value;
    x->presentation = x->openinpresentation ? -1 : 0;
    x->p_imported = 0;
}

void apply_legacy(jpatcher *x, const Arguments &args) {
    for (int i = 0; i < 4; i++)
        x->defrect[i] = args.rect[i];
    x->importing = 1;
    x->p_imported = 1;
    if (!x->p_loadparent)
        x->vol = path_getdefault();
}

// Iolet marks 3 high centred 1.5 inside the edge, a rounded outline of
// one unit, dark border and white fill.
void patcher_boxlook_init(jpatcher *x) {
    x->ioletvalue = 3.0;
    x->inletheight = x->outletheight = 3.0;
    x->inletoffset = x->outletoffset = 1.5;
    x->cornersize = 5.0;
    x->bordersize = 1.0;
    const double border[4] = {0.2, 0.2, 0.2, 1.0};
    for (int i = 0; i < 4; i++) {
        x->bordercolor[i] = border[i];
        x->fillcolor[i] = 1.0;
    }
}

} // namespace

extern "C" {

object *jpatcher_new(symbol *, qlong argc, atom *argv) {
    jpatcher_initclass();
    auto *x = static_cast<jpatcher *>(object_alloc(qor::patcher_class()));
    if (!x)
        return nullptr;
    new (&x->p_outletsdisabled) std::atomic<uint8_t>(0);
    // 1. Registration; a patcher that cannot be named is not made.
    if (object_register(sym("nobox"), symbol_unique(), x) != x) {
        object_free(x);
        return nullptr;
    }
    x->p_extra = new (std::nothrow) jpatcher_extra{};
    auto *legacy = new (std::nothrow) jpatcher_legacystate{nullptr, -1, 0.0};
    if (!x->p_extra || !legacy) {
        delete legacy;
        object_free(x);
        return nullptr;
    }
    x->p_legacy = legacy;

    // 2. Nesting from whoever is loading, and the document argument.
    symbol *pound_p = sym("#P"), *pound_b = sym("#B");
    x->p_loadparent = qor::patcher_record(pound_p->thing) ? pound_p->thing : nullptr;
    x->p_loadparentbox = pound_b->thing;
    pound_p->thing = &x->p_ob;
    Arguments args = read_arguments(argc, argv);
    x->p_construction |= JPATCHER_UNDER_CONSTRUCTION;

    // 3. The scheduler: borrowed from the loading parent, else owned.
    bool opened_context = false;
    scheduler *previous = nullptr;
    bool changed_scheduler = false;
    if (!jpatcher_loading_eventcontext()) {
        eventcontext_begin(EVENTCONTEXT_LOADING, EVENTCONTEXT_VARIANT_CONSTRUCTION, x, x);
        opened_context = true;
    }
    if (x->p_loadparent) {
        if (object *s = scheduler_of(x->p_loadparent)) {
            object_obex_store(x, sym("#S"), s);
            x->p_extra->scheduler = s;
            previous = scheduler_set(reinterpret_cast<scheduler *>(s));
            changed_scheduler = true;
        }
    } else if (scheduler *s = scheduler_new()) {
        auto *so = reinterpret_cast<object *>(s);
        object_obex_store(x, sym("#S"), so);
        x->p_extra->scheduler = so;
        x->p_extra->owns_scheduler = true;
        // Nothing runs a patcher's own scheduler but the global poll: left
        // apart, a clock set once the patcher holds its boxes (a box's
        // deferred call, a clock made after loading) would never fire.
        scheduler_chaintoglobal(s, 1);
        previous = scheduler_set(s);
        changed_scheduler = true;
    }

    // 4. Lists, tables, the redraw element, the controller, defaults.
    bool made = make_tables(x);
    x->classnamespace = sym("box");
    x->project = nullptr;
    x->p_projectowned = 0;
    x->newviewdisabled = 0;
    if (made) {
        jpatcher_initdefaults(&x->p_ob);
        if (qor::patchers_hooks().initstyle)
            qor::patchers_hooks().initstyle(&x->p_ob);
    }

    // 5. Extension entries from the prototype table.
    symbol *next = sym("##nextobexprototype##");
    object *slot = next->thing;
    hashtab *table = nullptr;
    bool consumed = false;
    if (slot) {
        table = reinterpret_cast<hashtab *>(slot);
        next->thing = nullptr;
        consumed = true;
    } else if (x->p_loadparent) {
        void *parent_table = nullptr;
        object_obex_lookup(x->p_loadparent, sym("##obexprototype##"), &parent_table);
        table = static_cast<hashtab *>(parent_table);
    }
    if (made)
        inherit_prototype(x, table, consumed);

    // 6. The snapshot list of a top-level patcher that opened the load.
    if (made && !x->p_loadparent && opened_context && qor::patchers_hooks().snapshotlist_new) {
        object *list = qor::patchers_hooks().snapshotlist_new(&x->p_ob, args.document);
        if (list) {
            x->p_extra->snapshotlist = list;
            object_obex_storeflags(x, sym("jpatcher_snaphotlist"), list, BORROWED);
        }
    }

    // 7. The project a top-level patcher works in, then the document or
    // the legacy rectangle.
    if (made)
        qor::patcher_takeproject(x, args.document);
    if (made && args.document)
        apply_document(x, args);
    else if (made && args.legacy)
        apply_legacy(x, args);
    if (made && args.legacy && x->p_loadparent)
        qor::patcher_nest(x, qor::patcher_record(x->p_loadparent));

    // 8. The attribute definer adds what its kind of document defines.
    void *definer = nullptr;
    object_obex_lookup(x, sym("##attributedefiner##"), &definer);
    object *d = definer ? static_cast<object *>(definer) : &x->p_ob;
    if (made && object_getmethod(d, sym("defineattributes")))
        object_method(d, sym("defineattributes"), x, args.document);

    // 9. The project learns of its top-level patcher.
    if (made)
        qor::patcher_tellproject(x);

    // 10. Locked. Showing a visible patcher (args.visible) is the window
    // layer's, and waits for it.
    x->locked = args.locked ? 1 : 0;

    // 11. Back to the loading parent, and into the load-bang queue.
    jpatcher *loadparent = qor::patcher_record(x->p_loadparent);
    if (!args.legacy) {
        pound_p->thing = x->p_loadparent;
        pound_b->thing = x->p_loadparentbox;
        x->p_loadparent = nullptr;
        x->p_loadparentbox = nullptr;
        qor::binding_changed(); // the parent is now the box's or nesting's
        x->importing = 0;
        if (made && qor::patchers_hooks().loadbang_queueobject)
            qor::patchers_hooks().loadbang_queueobject(&x->p_ob);
        qor::patcher_setnewest(&x->p_ob);
    }

    // 12. Listening: to the object defaults, the style override, itself.
    if (made) {
        if (qor::patchers_hooks().defaults_instance)
            if (object *defaults = qor::patchers_hooks().defaults_instance())
                object_attach_byptr(x, defaults);
        void *override = nullptr;
        object_obex_lookup(x, sym("styleoverride"), &override);
        x->p_styleoverride = static_cast<object *>(override);
        if (!x->p_styleoverride && loadparent)
            x->p_styleoverride = loadparent->p_styleoverride;
        object_attach_byptr(x, x);
    }

    // 13. Back to the caller's scheduler and context.
    if (changed_scheduler)
        scheduler_set(previous);
    if (opened_context)
        eventcontext_end();
    x->p_construction &= uint8_t(~JPATCHER_UNDER_CONSTRUCTION);
    if (!made) {
        object_free(x);
        return nullptr;
    }
    qor::patcher_count(1);
    x->p_extra->counted = true;

    // 14. A patcher made to take a workspace record back.
    qor::recovery_restore_on_creation(&x->p_ob);

    // 15. The prototype slot as the caller had it.
    if (consumed)
        next->thing = slot;
    return &x->p_ob;
}

void jpatcher_initdefaults(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (!x)
        return;
    symbol *empty = sym("");
    x->box = nullptr;
    // No pass of the main queue has this number: the first load bang runs
    // even before the queue ever ran.
    x->p_loadbangserial = -1;
    x->p_nextloadbang = nullptr;
    x->defrect[0] = 0;
    x->defrect[1] = 0;
    x->defrect[2] = 640;
    x->defrect[3] = 480;
    x->title = x->name = x->filename = empty;
    x->vol = 0;
    x->p_nextboxid = 1;
    x->locked = 1;
    x->abstraction = 0;
    x->cansave = x->collective ? 0 : 1;
    x->bglocked = 0;
    x->gridsize[0] = x->gridsize[1] = 15;
    x->inlettargetwidth = 7.0;
    x->inletscaleratio = 0.85;
    x->boxanimatetime = 200;
    x->presentation = 0;
    x->enablehscroll = x->enablevscroll = 1;
    x->openinpresentation = 0;
    x->toolbarvisible = 1;
    x->toolbarid = empty;
    x->fontname = sym("Arial");
    x->fontsize = 12.0;
    x->fontface = 0;
    x->globalpatchername = empty;
    x->defaultfocusbox = empty;
    x->editedabstraction = 0;
    x->gridonopen = x->gridsnaponopen = 0;
    x->importing = 0;
    x->p_imported = 0;
    x->save_frozen_text = 0;
    x->p_deferredlineupdate = 0;
    x->inletinset = 6.0;
    patcher_boxlook_init(x);
    x->patchline_outline = 1;
    x->patchline_contrast = 0.3;
    x->patchline_curvefactor = 0.3;
    x->patchline_thickness = 3.0;
    x->patchline_outlinewidth = 0.5;
    x->p_importedfilename = empty;
    for (int i = 0; i < 4; i++)
        x->openrect[i] = 0;
    x->fileversion = 1;
    x->p_tempmark = 0;
    x->zoomfactor = 1.0;
    x->devicewidth = x->deviceheight = 0;
    x->p_savedserial = 0;
    x->showrootpatcherontab = 1;
    x->lockededit = 0;
    x->statusbarvisible = 2;
    x->showcpuusage = 0;
    x->description = x->digest = x->tags = empty;
    x->ishelpfile = 0;
    x->workspacedisabled = 0;
    x->isolateaudio = 0;
    x->lefttoolbarpinned = x->toptoolbarpinned = x->righttoolbarpinned = 0;
    x->bottomtoolbarpinned = x->toolbars_unpinned_last_save = x->tallnewobj = 0;
    x->subpatcher_template = empty;
    x->objectsnaponopen = 1;
    x->helpsidebarclosed = 0;
    // A patcher read again gets a fresh id.
    qor::patcherid_remove(x);
    x->p_patcherid = jpatcher_newpatcherid();
    qor::patcherid_enter(x);
}

} // extern "C"
