/*
** browser/results/photogrid_box.cpp
** The "photogrid" box: square thumbnail tiles of its controller's
** results, loaded one per queue run, or of files added by name or
** dropped on a grid without a controller. Everything the tiles report
** goes to the controller with the results list's vocabulary.
*/
#include "browser/browser_entries.h"
#include "browser/results/photo2_component.h"
#include "browser/results/photo2_component_cache.h"
#include "browser/results/photo_grid2_component.h"
#include "browser/results/photo_grid2_content_component.h"
#include "browser/results/photogrid_record.h"
#include "browser/results/result_box_attributes.h"
#include "browser/results/selection_atoms.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/attributes/attr_internal.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jdrag.h"
#include "qor/legacy.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/registry.h"
#include "qor/translation.h"
#include "qor/symbol.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <string>

namespace {

// Fills a patcher box with picture tiles in two ways. With a controller, refresh empties the grid,
// asks for the result count and sets a queue element; each run of load_next handles one result and
// sets the element again, until the count is reached and results_refreshed is sent. Without a
// controller, additem and dropped files add tiles directly. The view owns the grid component, so
// the box reaches it through a pointer that clears itself, and its methods test that pointer
// first. photogrid2_initclass has to run before a box can be made.
constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;
static_assert(kBoxFlags == 0x43);

// The longest path name a result or an added file may have: a longer one
// would be cut and could name another file, so it is not used at all.
constexpr size_t kLongestName = PATH_CHARS_MAX - 1;

// Null until make_class has finished; photogrid2_initclass uses it to register the class once.
qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

using qor::results::add_labelled_attr;

// Null when the holder was not allocated, before a view has made a component, and after the view
// has deleted it.
PhotoGrid2Component *component_of(t_photogrid *x) { return x->component ? x->component->getComponent() : nullptr; }

void ask(t_photogrid *x, const char *selector, qlong index) { qor::results::ask_object(x->controller, sym(selector), index); }

void load_next(t_photogrid *x);

// Passed to box_from_dictionary to give the record its starting values. The holder and the queue
// element may come out null here; photogrid_new tests both afterwards.
void init(jbox *b) {
    auto *x = reinterpret_cast<t_photogrid *>(b);
    x->component = new (std::nothrow) juce::Component::SafePointer<PhotoGrid2Component>;
    x->view = nullptr;
    x->controller = nullptr;
    x->controllername = sym("");
    x->imagesupplier = nullptr;
    // Both colours start as opaque black.
    for (double *c : {x->bgcolor, x->imagebgcolor})
        c[0] = c[1] = c[2] = 0, c[3] = 1;
    x->itemcount = x->nextitem = 0;
    x->loader = qelem_new(x, reinterpret_cast<qelemfn>(load_next));
    x->kind = sym("");
    x->itemsize = 80;
    x->centeringmode = 1;
    x->scalingmode = 0;
    x->playpreview = 0;
    x->readpending = 0;
    x->multiselect = 1;
}

void *photogrid_new(symbol *, qlong argc, atom *argv) {
    auto *x = reinterpret_cast<t_photogrid *>(qor::box_from_dictionary(g_class, kBoxFlags, argc, argv, init));
    if (!x)
        return nullptr;
    // photogrid_free tests each pointer before using it, so a half-built box can be freed the
    // ordinary way.
    if (!x->component || !x->loader) {
        object_free(x);
        return nullptr;
    }
    // The name is bound to its object only here. If nothing carries the name at this moment, the
    // box stays without a controller and accepts added and dropped files instead.
    if (x->controllername && x->controllername->name[0] && x->controllername->thing) {
        x->controller = x->controllername->thing;
        // Attaching makes the controller's "free" notice arrive in photogrid_notify, which clears
        // the pointer.
        object_attach_byptr_register(x, x->controller, sym("nobox"));
    }
    return x;
}

// The queue element goes first so that no load_next can run on a record being taken apart. The
// controller and view are detached next, and jbox_free comes last because the earlier steps still
// use the box.
void photogrid_free(t_photogrid *x) {
    if (x->loader)
        qelem_free(x->loader);
    x->loader = nullptr;
    if (x->controller)
        object_detach_byptr(x, x->controller);
    x->controller = nullptr;
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = nullptr;
    // The view deletes the component after the box; nothing it does then
    // may reach the box.
    if (PhotoGrid2Component *c = component_of(x))
        c->getContent().forgetBox();
    delete x->component;
    x->component = nullptr;
    jbox_free(&x->b);
}

// The holder follows the newest view: a second view's component replaces the first one in it, and
// the first is not deleted here because its own view owns it.
void photogrid_newpatcherview(t_photogrid *x, object *view) {
    auto *c = new (std::nothrow) PhotoGrid2Component(x, view);
    if (!c)
        return;
    c->setVisible(true);
    // The setting is read once, when the component is made; changing multiselect later does not
    // reach this component from here.
    c->getContent().getSelection().setMultiple(x->multiselect != 0);
    *x->component = c;
    // A view that does not show the box leaves the component to nobody.
    if (object_method(view, sym("setcontainedcomponent"), x, c)) {
        *x->component = nullptr;
        delete c;
    }
}

// A repeated call for the same view does nothing, so the box is attached once. When the view
// changes, the old one is detached before the new one is stored.
void photogrid_vis(t_photogrid *x, object *view) {
    if (x->view == view)
        return;
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = view;
    if (view)
        object_attach_byptr_register(x, view, sym("nobox"));
}

void photogrid_invis(t_photogrid *x, object *view) {
    // Only the view currently held can clear the pointer; a notice from a view that has already
    // been replaced is ignored.
    if (!x->view || x->view != view)
        return;
    object_detach_byptr(x, x->view);
    x->view = nullptr;
}

void photogrid_nothing(t_photogrid *, object *) {}

void *photogrid_notify(t_photogrid *x, symbol *s, symbol *msg, void *sender, void *data) {
    // A freed controller or view is only forgotten, not detached. Loading is unset as well,
    // because load_next would ask the controller for its next result. Every message still goes on
    // to jbox_notify.
    if (msg == sym("free") && sender) {
        if (sender == x->controller) {
            qelem_unset(x->loader);
            x->controller = nullptr;
        }
        if (sender == x->view)
            x->view = nullptr;
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

// Starts the loading over, even when an earlier one is under way: the tiles are dropped and
// nextitem returns to 0, so the next queue run begins with the first result. Without a component
// or a controller nothing happens.
void photogrid_refresh(t_photogrid *x) {
    PhotoGrid2Component *c = component_of(x);
    if (!c || !x->controller)
        return;
    c->getContent().clear();
    c->setViewPosition(0, 0);
    c->layout();
    // Stays 0 when the controller does not answer, and a negative answer is turned into 0 below.
    qlong count = 0;
    qor::results::ask_object(x->controller, sym("results_count"), &count);
    x->itemcount = count > 0 ? count : 0;
    x->nextitem = 0;
    // Set even for a count of 0: the next run then finds nothing to load and sends
    // results_refreshed, so listeners hear the end of an empty refresh too.
    qelem_set(x->loader);
    // Index -1 tells the controller that no result is selected, since clearing the grid removed
    // the selected tiles.
    ask(x, "results_itemselected", -1);
}

// A dictionary value as text, a symbol or a string.
const char *text_of(dictionary *d, const char *key) {
    // The symbol form is tried first, and the string form only when the key holds no symbol. Null
    // means the key gave neither.
    symbol *s = nullptr;
    if (dictionary_getsym(d, sym(key), &s) == QERR_NONE && s)
        return s->name;
    const char *text = nullptr;
    if (dictionary_getstring(d, sym(key), &text) == QERR_NONE)
        return text;
    return nullptr;
}

// The full path name of a result: its metadata's "path" and its
// "filename"; empty when either is missing or the two are too long.
std::string result_pathname(dictionary *result) {
    const char *name = text_of(result, "filename");
    object *metadata = nullptr;
    if (!name || dictionary_getdictionary(result, sym("metadata"), &metadata) != QERR_NONE || !metadata)
        return {};
    const char *folder = text_of(reinterpret_cast<dictionary *>(metadata), "path");
    if (!folder)
        return {};
    // Folder "Disk:/pics" and name "cat.png" give "Disk:/pics/cat.png". The limit is one below
    // PATH_CHARS_MAX, leaving room for the closing zero in the buffers used later.
    std::string joined = std::string(folder) + "/" + name;
    return joined.size() > kLongestName ? std::string() : joined;
}

// Loads one result into a tile; the queue element runs again for the
// next one. A grid that has gone stops the loading.
void load_next(t_photogrid *x) {
    PhotoGrid2Component *c = component_of(x);
    if (!c || !x->controller)
        return;
    // With 3 results, runs one to three take indices 0, 1 and 2, and the fourth sends the notice
    // and does not set the element again.
    if (x->nextitem >= x->itemcount) {
        object_notify(x, sym("results_refreshed"), nullptr);
        return;
    }
    auto *result = static_cast<dictionary *>(
        object_method(x->controller, sym("getnthresult"), qor::results::word(x->nextitem)));
    const std::string pathname = result ? result_pathname(result) : std::string();
    int16_t path = 0;
    char name[PATH_CHARS_MAX] = "";
    Photo2ComponentCache *cache = Photo2ComponentCache::get();
    if (!pathname.empty() && cache && path_frompathname(pathname.c_str(), &path, name) == QERR_NONE) {
        PhotoGrid2ContentComponent &content = c->getContent();
        // Tiles are cached by full path name, so a result seen in an earlier refresh gets its
        // existing tile back. The playpreview setting is passed only when a tile is first made.
        symbol *key = sym(pathname.c_str());
        Photo2Component *tile = cache->find(key);
        if (!tile)
            tile = cache->store(key, std::make_unique<Photo2Component>(nullptr, -1, name, path, x->playpreview != 0));
        content.addCached(tile);
        c->layout();
    }
    // Advances whether or not a tile was added, so a result that is missing or has no usable file
    // cannot hold up those after it.
    x->nextitem++;
    qelem_set(x->loader);
}

void photogrid_additem(t_photogrid *x, symbol *s) {
    PhotoGrid2Component *c = component_of(x);
    if (!s || !s->name || std::strlen(s->name) > kLongestName)
        return;
    // The lookup works on a copy because a symbol's text is shared by everyone holding that
    // symbol. The length test above means the copy is not cut.
    char name[PATH_CHARS_MAX];
    std::strncpy(name, s->name, sizeof name - 1);
    name[sizeof name - 1] = 0;
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != QERR_NONE || !c)
        return;
    // A tile added by name belongs to the grid's content, unlike the tiles load_next takes from
    // the cache.
    c->getContent().addOwned(name, path);
    c->layout();
}

// The drop needs an action to go ahead; what it does is "dragdrop"'s.
qlong photogrid_acceptsdrag(t_photogrid *x, _jdrag *drag, object *) {
    // With a controller the tiles are its results, so drops are refused.
    if (x->controller)
        return 0;
    // The action is added only when the drag has none yet, so repeated calls during one drag do
    // not pile up copies.
    if (drag && jdrag_actioncount(drag) == 0) {
        const char *item = jdrag_getitemstring(drag, 0, 0, nullptr);
        std::string label = str_tr("Add %s to the grid");
        // Only the first "%s" is replaced: for "cat.png" the untranslated label reads "Add cat.png
        // to the grid". A translation without the mark is used as it stands.
        if (const size_t at = label.find("%s"); at != std::string::npos)
            label.replace(at, 2, item ? item : "");
        jdrag_add(drag, &x->b.b_ob, sym("additem"), label.c_str(), nullptr);
    }
    return 1;
}

void photogrid_dragdrop(t_photogrid *x, _jdrag *drag, object *) {
    // Tests the controller again, independently of photogrid_acceptsdrag. Only the first item of
    // the drag is added, even when it carries several.
    if (x->controller || !drag || jdrag_itemcount(drag) < 1)
        return;
    const char *text = jdrag_getitemstring(drag, 0, 0, nullptr);
    if (text && text[0])
        photogrid_additem(x, sym(text));
}

// Releases are ignored. A press with a click count of 1 reports a selection, and 2 or more reports
// a double click.
void photogrid_mouse(t_photogrid *x, qlong index, qlong clicks, qlong down) {
    if (!down)
        return;
    ask(x, clicks >= 2 ? "results_itemdblclick" : "results_itemselected", index);
}

void photogrid_mousetrack(t_photogrid *x, qlong index) { ask(x, "results_displayinfo", index); }

// The answer is cleared before the controller is asked, so the caller reads null when there is
// none or it leaves the object unset.
void photogrid_getdrag(t_photogrid *x, qlong index, object **out) {
    if (out)
        *out = nullptr;
    qor::results::ask_object(x->controller, sym("results_getdrag"), index, out);
}

// All outputs are cleared first, so an unanswered question leaves null texts and nothing to free.
// When mustfree comes back set, the caller has to free the title.
void photogrid_gettext(t_photogrid *x, qlong index, char **title, char **subtitle, qlong *mustfree) {
    if (title)
        *title = nullptr;
    if (subtitle)
        *subtitle = nullptr;
    if (mustfree)
        *mustfree = 0;
    qor::results::ask_object(x->controller, sym("results_getitem"), index, qlong(0), title, nullptr, subtitle,
                             mustfree);
}

void photogrid_refreshpreview(t_photogrid *x) {
    if (PhotoGrid2Component *c = component_of(x))
        c->getContent().repaintPreview();
}

void photogrid_contextmenu(t_photogrid *x, qlong index, qlong item) {
    qor::results::ask_object(x->controller, sym("results_contextmenu"), index, item);
}

void photogrid_getcontextmenu(t_photogrid *x, qlong index, qlong *count, symbol ***items) {
    qor::results::ask_object(x->controller, sym("results_getcontextmenu"), index, count, items);
}

// Turned off when a drag starts and on again when it ends, so each dragstart needs its dragend or
// the controller is left with it off.
void clickscreen(t_photogrid *x, qlong on) {
    qor::results::ask_object(x->controller, sym("enableclickscreen"), on);
}
void photogrid_dragstart(t_photogrid *x) { clickscreen(x, 0); }
void photogrid_dragend(t_photogrid *x) { clickscreen(x, 1); }

// Without a component the answer is an empty selection rather than an error.
qerr selected_get(t_photogrid *x, object *, qlong *argc, atom **argv) {
    PhotoGrid2Component *c = component_of(x);
    return qor::results::selection_to_atoms(c ? c->getContent().getSelection().indices() : juce::SparseSet<int>(),
                                            argc, argv);
}

qerr selected_set(t_photogrid *x, object *, qlong argc, atom *argv) {
    PhotoGrid2Component *c = component_of(x);
    // The selection lives in the component, not in the record, so one set before a view exists is
    // dropped and success is still returned.
    if (!c)
        return QERR_NONE;
    c->getContent().setSelected(qor::results::selection_from_atoms(argc, argv));
    return QERR_NONE;
}

// The attribute covers four doubles in the record, in the red, green, blue, alpha order that
// colour() reads.
void add_colour(qorclass *c, const char *name, size_t offset, const char *label) {
    class_addattr(c, attr_offset_array_new(sym(name), sym("float64"), 4, 0, nullptr,
                                           qor::as_method(jgraphics_attr_setrgba), 0, qlong(offset)));
    // The type is picked by the first letter of the property name: "paint" is stored as a long and
    // "style" as a symbol. Another pair added here would have to fit that test.
    for (const auto &p : {std::pair{"paint", "1"}, std::pair{"style", "rgba"}})
        class_attr_addattr_parse(c, sym(name), sym(p.first), sym(p.first[0] == 'p' ? "long" : "symbol"), 0,
                                 p.second);
    class_attr_addattr_parse(c, sym(name), sym("label"), sym("symbol"), 0, label);
}

void add_char(qorclass *c, const char *name, size_t offset, const char *label, const char *initial) {
    add_labelled_attr(c, name, "char", offset, label);
    class_attr_addattr_parse(c, sym(name), sym("default"), sym("char"), 0, initial);
}

// g_class is assigned last, after registration, so it stays null when class_new fails.
void make_class() {
    qorclass *c = class_new("photogrid", qor::as_method(photogrid_new), qor::as_method(photogrid_free),
                            sizeof(t_photogrid), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const struct {
        const char *name;
        method m;
    } internal[] = {
        {"newpatcherview", qor::as_method(photogrid_newpatcherview)},
        {"patcherview_vis", qor::as_method(photogrid_vis)},
        {"patcherview_invis", qor::as_method(photogrid_invis)},
        {"freepatcherview", qor::as_method(photogrid_nothing)},
        {"notify", qor::as_method(photogrid_notify)},
        {"acceptsdrag", qor::as_method(photogrid_acceptsdrag)},
        {"dragdrop", qor::as_method(photogrid_dragdrop)},
        {"mouse", qor::as_method(photogrid_mouse)},
        {"mousetrack", qor::as_method(photogrid_mousetrack)},
        {"getdrag", qor::as_method(photogrid_getdrag)},
        {"gettext", qor::as_method(photogrid_gettext)},
        {"contextmenu", qor::as_method(photogrid_contextmenu)},
        {"getcontextmenu", qor::as_method(photogrid_getcontextmenu)},
        {"dragstart", qor::as_method(photogrid_dragstart)},
        {"dragend", qor::as_method(photogrid_dragend)},
    };
    // These methods receive raw pointers and words from C callers rather than atoms, hence
    // ATOM_CANT; the ones a message may call are added separately below.
    for (const auto &m : internal)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(photogrid_additem), "additem", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(photogrid_refresh), "refresh", 0);
    class_addmethod(c, qor::as_method(photogrid_refreshpreview), "refreshpreview", 0);
    add_labelled_attr(c, "controllername", "symbol", offsetof(t_photogrid, controllername), "\"Controller Name\"");
    add_labelled_attr(c, "imagesupplier", "object", offsetof(t_photogrid, imagesupplier), "\"Image Supplier\"");
    add_colour(c, "bgcolor", offsetof(t_photogrid, bgcolor), "\"Background Color\"");
    add_colour(c, "imagebgcolor", offsetof(t_photogrid, imagebgcolor), "\"Image Background Color\"");
    add_labelled_attr(c, "kind", "symbol", offsetof(t_photogrid, kind), "Kind");
    add_labelled_attr(c, "itemsize", "long", offsetof(t_photogrid, itemsize), "\"Item Size\"");
    // The default texts from here on repeat the values init writes, such as 80 for itemsize and 1
    // for multiselect, and have to change together with them.
    class_attr_addattr_parse(c, sym("itemsize"), sym("default"), sym("long"), 0, "80");
    add_char(c, "centeringmode", offsetof(t_photogrid, centeringmode), "\"Centering Mode\"", "1");
    add_char(c, "scalingmode", offsetof(t_photogrid, scalingmode), "\"Scaling Mode\"", "0");
    add_char(c, "playpreview", offsetof(t_photogrid, playpreview), "\"Play Preview\"", "0");
    add_char(c, "readpending", offsetof(t_photogrid, readpending), "\"Read Pending\"", "0");
    add_char(c, "multiselect", offsetof(t_photogrid, multiselect), "\"Multiple Selection\"", "1");
    // Has no offset in the record: both accessors work on the component's current selection.
    class_addattr(c, attr_offset_new(sym("selected"), sym("long"), 0, qor::as_method(selected_get),
                                     qor::as_method(selected_set), 0));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 200. 200.");
    class_register(sym("box"), c);
    g_class = c;
}

void shutdown_cache(void *) { photogrid2_shutdown(); }

} // namespace

extern "C" {

// The cache is asked for on every call, before the class test; the class and the quit task follow
// only while g_class is null.
void photogrid2_initclass(void) {
    Photo2ComponentCache::make();
    if (g_class)
        return;
    make_class();
    quittask_install(shutdown_cache, nullptr);
}

void photogrid2_shutdown(void) { Photo2ComponentCache::shutdown(); }

} // extern "C"
