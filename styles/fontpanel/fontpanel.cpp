/*
** styles/fontpanel/fontpanel.cpp
** The font panel service. It listens to the application object: the
** active window offers itself as client, and the front end reports the
** user's font through "fontpanelfontname", "fontpanelfontsize",
** "fontpanelfontface" and "fontpanelfontcolor"; a change goes to the
** client's targets as one "changefont" edit of their patcher.
*/
#include "styles/fontpanel/fontpanel.h"

#include "core/classes/class_record.h"
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "styles/styles_entries.h"
#include "styles/styles_hooks.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionaryfile.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Keeps a panel object that ties the front end's font controls to the objects whose font is being
// edited. Selection flows one way: a notification from the application or the client leads to
// fontpanel_checkselection, which copies the client's "fonttarget" into the target list and passes
// the first target's font to the front end's hooks. User choices flow the other way, from the
// application's attributes through apply and fontpanel_setattr to the targets. Recent and
// favourite fonts are read when a panel is created and written by fontpanel_shutdown, which must
// therefore run while the shared panel still exists.
constexpr qlong kRecentMax = 20;
constexpr const char *kRecentFile = "recentfonts.qorfonts";
constexpr const char *kFavoritesFile = "favoritefonts.qorfonts";

// The object header has to stay the first member, because rec and the class system treat a pointer
// to one as a pointer to the other.
struct t_fontpanel {
    object ob;
    void *obex;
    // The panel owns this array but not the objects in it: clear_targets frees the array alone,
    // and no retain is taken on the entries.
    object **targets;
    qlong count;
    // The panel is attached to its client to receive its notifications, so each change of this
    // field goes with a detach or an attach.
    object *client;
    dictionary *recent;
    // Derived from recent and rebuilt at each request for fixed-width fonts, which is why it is
    // not saved.
    dictionary *recent_fixed;
    dictionary *favorites;
    char dragging;
    // Set when the target list is replaced and cleared when a recent font is added. It decides
    // whether a new font joins the recent list or takes the place of the last one.
    char targets_changed;
};

qorclass *s_class = nullptr;
t_fontpanel *s_panel = nullptr;

symbol *sym(const char *s) { return gensym(s); }

// Null while nothing is bound to the symbol, so callers test it before attaching or detaching.
object *app() { return static_cast<object *>(sym("qor")->thing); }

t_fontpanel *rec(object *x) { return reinterpret_cast<t_fontpanel *>(x); }

// A missing preferences folder or an unreadable file gives an empty dictionary, so a first run
// starts with empty lists.
dictionary *read_fonts(const char *file) {
    int16_t prefs = 0;
    dictionary *d = nullptr;
    if (preferences_path(nullptr, 0, &prefs) == QERR_NONE && prefs)
        dictionary_read(file, prefs, &d);
    return d ? d : dictionary_new();
}

// Returns a copy of the key list, which lets callers delete entries while they walk it.
std::vector<symbol *> ordered_keys(dictionary *d) {
    std::vector<symbol *> out;
    qlong n = 0;
    symbol **keys = nullptr;
    if (d && dictionary_getkeys_ordered(d, &n, &keys) == QERR_NONE && keys) {
        out.assign(keys, keys + n);
        dictionary_freekeys(d, n, keys);
    }
    return out;
}

void clear_targets(t_fontpanel *x) {
    if (x->targets)
        sysmem_freeptr(x->targets);
    x->targets = nullptr;
    x->count = 0;
    // Set even if the list was already empty: what counts is that the next font shown starts a new
    // entry.
    x->targets_changed = 1;
}

void copy_targets(t_fontpanel *x, qlong count, atom *atoms) {
    // An identical list, in the same order, returns early and leaves targets_changed alone.
    // Rereading the same selection after each font change therefore doesn't count as a new
    // selection.
    bool same = count == x->count;
    for (qlong i = 0; same && i < count; ++i)
        same = atom_getobj(atoms + i) == x->targets[i];
    if (same)
        return;
    clear_targets(x);
    if (count <= 0)
        return;
    x->targets = static_cast<object **>(sysmem_newptr(count * qlong(sizeof(object *))));
    if (!x->targets)
        return;
    for (qlong i = 0; i < count; ++i)
        x->targets[i] = static_cast<object *>(atom_getobj(atoms + i));
    // The count is set last, so a failed allocation leaves an empty list and not a count without
    // an array.
    x->count = count;
}

bool same_atoms(qlong n, const atom *a, qlong m, const atom *b) {
    if (n != m)
        return false;
    for (qlong i = 0; i < n; ++i)
        if (!atom_equal(a + i, b + i))
            return false;
    return true;
}

void front_show(qlong show) {
    if (auto f = qor::styles_hooks().fontpanel_show)
        f(show);
}

bool front_visible() {
    auto f = qor::styles_hooks().fontpanel_isvisible;
    return f && f();
}

// Sends the first target's font to the front end, with flags for what differs in the others. It
// does nothing while the panel is hidden; fontpanel_show catches up by calling it again.
void platform_update(t_fontpanel *x) {
    if (!front_visible() || x->count < 1)
        return;
    object *first = x->targets[0];
    symbol *name = object_attr_getsym(first, sym("fontname"));
    const qlong face = object_attr_getlong(first, sym("fontface"));
    const double size = object_attr_getfloat(first, sym("fontsize"));
    const qlong fixed = object_attr_getchar(first, sym("fontpanel_isfixedwidth"));
    double rgba[4] = {0, 0, 0, 1};
    object_attr_getdouble_array(first, sym("textcolor"), 4, rgba);
    // Bit 1 stands for differing names, 2 for faces and 4 for sizes. If the second target differs
    // in size and the third in name, the result is 4 | 1 = 5. At 7 there is nothing left to find,
    // so the loop stops.
    qlong mixed = 0;
    for (qlong i = 1; i < x->count && mixed != 7; ++i) {
        object *t = x->targets[i];
        if (object_attr_getsym(t, sym("fontname")) != name)
            mixed |= 1;
        if (object_attr_getlong(t, sym("fontface")) != face)
            mixed |= 2;
        if (object_attr_getfloat(t, sym("fontsize")) != size)
            mixed |= 4;
    }
    // Without a font name the front end keeps showing what it had, and nothing enters the recent
    // list.
    if (!name || !name->name[0])
        return;
    fontpanel_addrecent(name);
    const jrgba colour = {rgba[0], rgba[1], rgba[2], rgba[3]};
    if (auto select = qor::styles_hooks().fontpanel_setselection)
        select(name->name, &colour, fixed, mixed, size);
}

// The targets hear "fontinfochanged" only if fontpanel_setattr reports that it wrote something, so
// a repeated choice of the same font stays quiet.
void apply(t_fontpanel *x, const char *attr, qlong argc, atom *argv) {
    if (fontpanel_setattr(&x->ob, sym(attr), argc, argv))
        for (qlong i = 0; i < x->count; ++i)
            object_method(x->targets[i], sym("fontinfochanged"));
}

void fontpanel_notify(t_fontpanel *x, symbol *, symbol *msg, void *sender, void *data) {
    if (msg == sym("free")) {
        // The client is going away, so its pointer is dropped at once, and with it the targets it
        // had offered.
        if (x->client && sender == x->client) {
            object_detach_byptr(x, x->client);
            x->client = nullptr;
            clear_targets(x);
        }
        return;
    }
    // Selection changes during a drag are ignored by the last branch below; the end of the drag
    // makes up for them with a single reread.
    if (msg == sym("startdrag") && sender == x->client) {
        x->dragging = 1;
        return;
    }
    if (msg == sym("enddrag") && sender == x->client) {
        x->dragging = 0;
        fontpanel_checkselection(&x->ob);
        return;
    }
    if (msg != sym("attr_modified") || !data)
        return;
    // For "attr_modified" the data is the attribute object, which is asked for its name.
    auto *name = static_cast<symbol *>(object_method(static_cast<object *>(data), sym("getname")));
    // The second test matters when no application object is bound: a null sender would otherwise
    // compare equal to it.
    if (sender == app() && app()) {
        qlong n = 0;
        atom *v = nullptr;
        if (name == sym("activewindow")) {
            object *window = static_cast<object *>(object_attr_getobj(app(), name));
            // A floating window (the panel's own among them) leaves the
            // document under it the client.
            if (window && object_attr_getchar(window, sym("floating")))
                return;
            // A window that answers "getassoc" stands for another object, which becomes the client
            // in its place. With no active window this stays null, and fontpanel_setview then
            // clears the panel.
            object *assoc = window;
            if (window && object_getmethod(window, sym("getassoc")))
                assoc = static_cast<object *>(object_method(window, sym("getassoc")));
            fontpanel_setview(&x->ob, assoc, 1);
            return;
        }
        const char *attr = name == sym("fontpanelfontname")   ? "fontname"
                           : name == sym("fontpanelfontsize") ? "fontsize"
                           : name == sym("fontpanelfontface") ? "fontface"
                           : name == sym("fontpanelfontcolor") ? "textcolor"
                                                               : nullptr;
        if (!attr || object_attr_getvalueof(app(), name, &n, &v) != QERR_NONE)
            return;
        // Rewrites the face as a long whatever number type it arrived in, so 2.0 becomes 2 before
        // it is compared with the targets' values.
        if (name == sym("fontpanelfontface") && n > 0)
            atom_setlong(v, atom_getlong(v));
        apply(x, attr, n, v);
        if (v)
            sysmem_freeptr(v);
    } else if (sender == x->client && !x->dragging &&
               (name == sym("fonttarget") || name == sym("selectedboxes") ||
                name == sym("editbox"))) {
        fontpanel_checkselection(&x->ob);
    }
}

// The constructor doesn't set s_panel; fontpanel_getinstance does that, so a panel made directly
// through fontpanel_new stays separate from the shared one.
void *fontpanel_alloc(qlong count, object **targets, object *client) {
    auto *x = static_cast<t_fontpanel *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->recent = read_fonts(kRecentFile);
    x->favorites = read_fonts(kFavoritesFile);
    // This attachment is what brings the application's "attr_modified" messages to
    // fontpanel_notify.
    if (object *a = app())
        object_attach_byptr_register(x, a, sym("nobox"));
    std::vector<atom> atoms(size_t(count > 0 ? count : 0));
    for (qlong i = 0; i < count; ++i)
        atom_setobj(&atoms[size_t(i)], targets[i]);
    copy_targets(x, count, atoms.data());
    // The reread flag is 0 so that the targets just copied are kept and not replaced by the
    // client's own "fonttarget".
    if (client)
        fontpanel_setview(&x->ob, client, 0);
    return x;
}

void fontpanel_free(t_fontpanel *x) {
    clear_targets(x);
    if (x->client)
        object_detach_byptr(x, x->client);
    if (object *a = app())
        object_detach_byptr(x, a);
    for (dictionary *d : {x->recent, x->recent_fixed, x->favorites})
        if (d)
            object_free(d);
    // Lets fontpanel_getinstance create a new panel later instead of returning the freed one.
    if (s_panel == x)
        s_panel = nullptr;
}

void set_method(t_fontpanel *x, qlong count, object **targets, object *client) {
    fontpanel_set(&x->ob, count, targets, client);
}

// The client-window protocol.
qerr fonttarget_get(object *x, object *, qlong *argc, atom **argv) {
    char allocated = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &allocated) != QERR_NONE)
        return QERR_OUTOFMEM;
    // By default a client window is its own target, so the panel reads and writes the font
    // attributes on the window itself.
    atom_setobj(*argv, x);
    *argc = 1;
    return QERR_NONE;
}

// A client window's font values are its own: each is kept in the
// window's extension, under the attribute's name with a prefix.
symbol *kept_key(object *attr) {
    auto *name = static_cast<symbol *>(object_method(attr, sym("getname")));
    // "fontsize", for example, is kept under "__fontpanel_fontsize", away from other entries in
    // the window's extension.
    return gensym((std::string("__fontpanel_") + (name ? name->name : "")).c_str());
}

qerr kept_get(object *x, object *attr, qlong *argc, atom **argv) {
    void *held = nullptr;
    // A value that was never set reads as zero atoms with success, not as an error.
    if (!argc || !argv || object_obex_lookup(x, kept_key(attr), &held) != QERR_NONE || !held) {
        if (argc)
            *argc = 0;
        return QERR_NONE;
    }
    if (*argv && *argc > 0)
        sysmem_freeptr(*argv);
    *argc = 0;
    *argv = nullptr;
    return atomarray_copyatoms(static_cast<atomarray *>(held), argc, argv);
}

qerr kept_set(object *x, object *attr, qlong argc, atom *argv) {
    atomarray *copy = atomarray_new(argc, argv);
    if (!copy)
        return QERR_OUTOFMEM;
    return object_obex_store(x, kept_key(attr), copy); // frees the earlier one
}

qerr isclient_get(object *, object *, qlong *argc, atom **argv) {
    char allocated = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &allocated) != QERR_NONE)
        return QERR_OUTOFMEM;
    // The answer is a constant: having the attribute is what makes fontpanel_setview accept a
    // window that is not a patcher view.
    atom_setlong(*argv, 1);
    *argc = 1;
    return QERR_NONE;
}

void show_command(object *window, symbol *, qlong, atom *, atom *rv) {
    qlong n = 0;
    atom *v = nullptr;
    object_attr_getvalueof(window, sym("fonttarget"), &n, &v);
    std::vector<object *> targets;
    // Values that are not objects are passed over, since the panel will send messages to whatever
    // is in the list.
    for (qlong i = 0; i < n; ++i)
        if (atom_gettype(v + i) == ATOM_OBJ)
            targets.push_back(static_cast<object *>(atom_getobj(v + i)));
    if (v)
        sysmem_freeptr(v);
    object *panel = fontpanel_getinstance();
    // Targets go in before the panel is shown. While it is hidden this call only stores them, and
    // the show that follows passes their font to the front end.
    fontpanel_set(panel, qlong(targets.size()), targets.data(), window);
    fontpanel_show(panel);
    if (rv)
        atom_setlong(rv, 1);
}

void hide_command(object *, symbol *, qlong, atom *, atom *rv) {
    fontpanel_hide(fontpanel_getinstance());
    if (rv)
        atom_setlong(rv, 1);
}

} // namespace

extern "C" {

// Can be called repeatedly: s_class is set only once the class is registered, and later calls
// return at the top.
void fontpanel_initclass(void) {
    if (s_class)
        return;
    qorclass *c = class_new("fontpanel", qor::as_method(fontpanel_alloc),
                            qor::as_method(fontpanel_free), sizeof(t_fontpanel), nullptr,
                            ATOM_CANT, 0);
    if (!c)
        return;
    // Tells the class where the extension pointer lies in the record.
    class_obexoffset_set(c, offsetof(t_fontpanel, obex));
    class_addmethod(c, qor::as_method(fontpanel_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(fontpanel_show), "show", 0);
    class_addmethod(c, qor::as_method(fontpanel_hide), "hide", 0);
    class_addmethod(c, qor::as_method(set_method), "set", ATOM_CANT, 0);
    class_register(sym("nobox"), c);
    s_class = c;
}

object *fontpanel_new(qlong count, object **targets, object *client) {
    fontpanel_initclass();
    return static_cast<object *>(object_new(sym("nobox"), sym("fontpanel"), count, targets, client));
}

// Creates the shared panel on first use, so even asking for the recent fonts can bring it into
// being. Null is returned if creation fails, and is tried again on the next call.
object *fontpanel_getinstance(void) {
    if (!s_panel)
        s_panel = rec(fontpanel_new(0, nullptr, nullptr));
    return s_panel ? &s_panel->ob : nullptr;
}

// Sets client and targets directly, without the tests of fontpanel_setview: the client's kind is
// not looked at. The targets array must hold count entries; it is copied, so the caller keeps its
// own.
void fontpanel_set(object *panel, qlong count, object **targets, object *client) {
    if (!panel)
        return;
    t_fontpanel *x = rec(panel);
    // The same client keeps its existing attachment; a second one would not be matched by the
    // single detach later.
    if (client != x->client) {
        if (x->client)
            object_detach_byptr(x, x->client);
        x->client = client;
        if (client)
            object_attach_byptr_register(x, client, sym("nobox"));
    }
    std::vector<atom> atoms(size_t(count > 0 ? count : 0));
    for (qlong i = 0; i < count; ++i)
        atom_setobj(&atoms[size_t(i)], targets[i]);
    copy_targets(x, count, atoms.data());
    if (x->count > 0)
        platform_update(x);
}

void fontpanel_show(object *panel) {
    front_show(1);
    if (panel && rec(panel)->count > 0)
        platform_update(rec(panel));
}

void fontpanel_hide(object *) { front_show(0); }

void fontpanel_refresh() {
    if (s_panel && front_visible())
        platform_update(s_panel);
}

// Writes nothing if no shared panel was ever created, as the lists can't have changed then.
void fontpanel_shutdown() {
    int16_t prefs = 0;
    if (!s_panel || preferences_path(nullptr, 1, &prefs) != QERR_NONE || !prefs)
        return;
    dictionary_write(s_panel->recent, kRecentFile, prefs);
    dictionary_write(s_panel->favorites, kFavoritesFile, prefs);
}

// Makes a view the client, or clears the panel if the view is null. Offering the present client
// again returns at once, without rereading its selection.
void fontpanel_setview(object *panel, object *view, qlong reread) {
    if (!panel)
        return;
    t_fontpanel *x = rec(panel);
    if (x->client) {
        if (view == x->client)
            return;
        if (view) {
            auto *owner = static_cast<object *>(object_attr_getobj(view, sym("owner")));
            std::vector<atom> atoms(size_t(x->count));
            for (qlong i = 0; i < x->count; ++i)
                atom_setobj(&atoms[size_t(i)], x->targets[i]);
            // The new view's owner is asked whether the current targets match what it inspects. If
            // so, as when an inspector opened on those objects becomes active, the present client
            // and targets stay.
            if (owner && object_getmethod(owner, sym("matchinspectees")) &&
                object_method(owner, sym("matchinspectees"), x->count, atoms.data()))
                return;
        }
        object_detach_byptr(x, x->client);
        x->client = nullptr;
    }
    if (!view) {
        clear_targets(x);
        return;
    }
    // Patcher views are accepted by class name; other windows must report a nonzero
    // "fontpanel_isclientwindow".
    if (object_classname(view) != sym("patcherview") &&
        !object_attr_getchar(view, sym("fontpanel_isclientwindow")))
        return;
    x->client = view;
    object_attach_byptr_register(x, view, sym("nobox"));
    if (reread)
        fontpanel_checkselection(panel);
}

void fontpanel_checkselection(object *panel) {
    t_fontpanel *x = panel ? rec(panel) : nullptr;
    if (!x || !x->client)
        return;
    qlong n = 0;
    atom *v = nullptr;
    // If this read fails, n stays 0 and the list is emptied, so the panel doesn't go on editing an
    // old selection.
    object_attr_getvalueof(x->client, sym("fonttarget"), &n, &v);
    copy_targets(x, n, v);
    if (v)
        sysmem_freeptr(v);
    if (x->count > 0)
        platform_update(x);
}

// Returns 1 if the value was handed to at least one target, and 0 if there was nothing to do.
qlong fontpanel_setattr(object *panel, symbol *attr, qlong argc, atom *argv) {
    t_fontpanel *x = panel ? rec(panel) : nullptr;
    if (!x || x->count < 1 || !attr)
        return 0;
    // The first target's patcher supplies the controller for the whole list, so the targets are
    // expected to share one patcher.
    object *patcher = jbox_get_patcher(x->targets[0]);
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!controller) {
        // Without a controller, as for a window that is its own target, the value is set on each
        // target directly and is not part of a patcher edit.
        for (qlong i = 0; i < x->count; ++i)
            object_attr_setvalueof(x->targets[i], attr, argc, argv);
        return 1;
    }
    std::vector<atom> differing;
    for (qlong i = 0; i < x->count; ++i) {
        qlong n = 0;
        atom *v = nullptr;
        const bool has = object_attr_getvalueof(x->targets[i], attr, &n, &v) == QERR_NONE;
        // Only targets whose value differs go into the edit. With sizes 12, 14 and 14 and a new
        // size of 14, just the first one does; if none differs, no transaction is opened. A target
        // whose value can't be read counts as differing.
        if (!has || !same_atoms(n, v, argc, argv)) {
            atom a;
            atom_setobj(&a, x->targets[i]);
            differing.push_back(a);
        }
        if (v)
            sysmem_freeptr(v);
    }
    if (differing.empty())
        return 0;
    // The begin and end calls must stay paired around the change, so that all the targets change
    // in one edit.
    jpatchercontroller_begintransaction_localized(controller, sym("changefont"));
    jpatchercontroller_setattr(controller, qlong(differing.size()), differing.data(), attr, 0,
                               argc, argv);
    jpatchercontroller_endtransaction(controller);
    return 1;
}

void fontpanel_addrecent(symbol *name) {
    if (!name || !name->name[0] || !s_panel)
        return;
    t_fontpanel *x = s_panel;
    // A font already listed keeps its place, and targets_changed stays as it is.
    if (dictionary_hasentry(x->recent, name))
        return;
    std::vector<symbol *> keys = ordered_keys(x->recent);
    // While the selection is unchanged, a newly tried font replaces the last one listed. Trying A,
    // B and then C on one selection leaves only C of the three, so browsing doesn't fill the list.
    if (!x->targets_changed && !keys.empty())
        dictionary_deleteentry(x->recent, keys.back());
    dictionary_appendsym(x->recent, name, sym(""));
    x->targets_changed = 0;
    keys = ordered_keys(x->recent);
    // Removes from the front, where the oldest entries are. With 21 keys, 21 - 0 > 20 deletes
    // keys[0], and then 21 - 1 > 20 fails and the loop ends. The subtraction can't wrap, as it
    // stops at 20.
    for (size_t i = 0; keys.size() - i > size_t(kRecentMax); ++i)
        dictionary_deleteentry(x->recent, keys[i]);
}

// The panel owns both dictionaries, so the caller must not free them. The fixed-width one lasts
// only until the next call that asks for it.
dictionary *fontpanel_getrecent(qlong fixedwidth) {
    t_fontpanel *x = rec(fontpanel_getinstance());
    if (!x)
        return nullptr;
    if (!fixedwidth)
        return x->recent;
    if (x->recent_fixed)
        object_free(x->recent_fixed);
    x->recent_fixed = dictionary_new();
    for (symbol *key : ordered_keys(x->recent))
        if (jfont_isfixedwidth(key->name))
            dictionary_appendsym(x->recent_fixed, key, sym(""));
    return x->recent_fixed;
}

dictionary *fontpanel_getfavorites(void) {
    t_fontpanel *x = rec(fontpanel_getinstance());
    return x ? x->favorites : nullptr;
}

void fontpanel_addfavorite(symbol *name) {
    dictionary *d = fontpanel_getfavorites();
    if (d && name && name->name[0] && !dictionary_hasentry(d, name))
        dictionary_appendsym(d, name, sym(""));
}

// A null name falls through to the default, so the caller gets a fixed-width font even when none
// was chosen.
symbol *fontpanel_enforce_fixedwidth(symbol *name) {
    if (name && jfont_isfixedwidth(name->name))
        return name;
    return sym(jfont_get_default_fixedwidth_name());
}

void fontpanel_clientwindow_initclass(qorclass *c) {
    if (!c)
        return;
    class_addattr(c, attribute_new(sym("fonttarget"), sym("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                   qor::as_method(fonttarget_get), nullptr));
    class_addattr(c, attribute_new(sym("fontname"), sym("symbol"), 0, qor::as_method(kept_get),
                                   qor::as_method(kept_set)));
    class_addattr(c, attribute_new(sym("fontface"), sym("char"), 0, qor::as_method(kept_get),
                                   qor::as_method(kept_set)));
    class_addattr(c, attribute_new(sym("fontsize"), sym("float64"), 0, qor::as_method(kept_get),
                                   qor::as_method(kept_set)));
    class_addattr(c, attribute_new(sym("fontcolor"), sym("float64"), 0, qor::as_method(kept_get),
                                   qor::as_method(kept_set)));
    class_addattr(c, attribute_new(sym("fontpanel_isclientwindow"), sym("char"),
                                   ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, qor::as_method(isclient_get), nullptr));
    class_addattr(c, attribute_new(sym("fontpanel_isfixedwidth"), sym("char"), 0, qor::as_method(kept_get),
                                   qor::as_method(kept_set)));
    class_addmethod(c, qor::as_method(show_command), "showfontpanel", ATOM_GIMMEBACK, 0);
    class_addmethod(c, qor::as_method(hide_command), "hidefontpanel", ATOM_GIMMEBACK, 0);
}

void fontpanel_clientwindow_setfontinfo(object *window, symbol *name, qlong face, double size) {
    if (!window)
        return;
    object_attr_setsym(window, sym("fontname"), name);
    object_attr_setfloat(window, sym("fontsize"), size);
    object_attr_setchar(window, sym("fontface"), int8_t(face));
    // The front end is updated only if this window is the shared panel's sole target; with more
    // targets, or another one, the new values are just stored.
    if (s_panel && s_panel->count == 1 && s_panel->targets[0] == window)
        platform_update(s_panel);
}

// Each output pointer may be null if that value isn't wanted. With a null window the outputs are
// left as they were, so callers should set them beforehand.
void fontpanel_clientwindow_getfontinfo(object *window, symbol **name, double *size, char *face) {
    if (!window)
        return;
    if (name)
        *name = object_attr_getsym(window, sym("fontname"));
    if (size)
        *size = object_attr_getfloat(window, sym("fontsize"));
    if (face)
        *face = char(object_attr_getchar(window, sym("fontface")));
}

} // extern "C"
