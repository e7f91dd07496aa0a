/*
** patcherview/view/patcherview_new.cpp
** Making and freeing a patcher view: the class, the four forms of
** creation (a window of its own, for an owner, with no window, in a given
** window), the canvas placed at the patcher's default rectangle (its
** device values checked once), and the count of views alive.
*/
#include "patcherview/view/patcherview_newobject.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/patcherview_commands.h"
#include "patcherview/view/patcherview_image.h"
#include "patcherview/view/patcherview_selection.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/view/view_hooks.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_object.h"
#include "runtime/application/debug_statistics.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/dictionary.h"
#include "qor/patcher.h"
#include "qor/preferences.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace {

qorclass *g_class = nullptr;
std::once_flag g_once;
std::atomic<qlong> g_instances{0};

symbol *sym(const char *name) { return gensym(name); }

void count_view(qlong delta) {
    qlong n = g_instances.fetch_add(delta) + delta;
    qordebug_setformat("patcherview_instances", "%ld", static_cast<long>(n));
}

// The command refresh itself belongs to the view's commands; until they
// come, a refresh is counted, so that many requests are seen to make one.
void refresh_commands(void *owner, void *) {
    qor::patcherview_refresh_commands(static_cast<patcherview *>(owner));
}

char patcher_flag(object *patcher, const char *name) {
    return object_attr_getlong(patcher, sym(name)) ? 1 : 0;
}

symbol *patcher_symbol(object *patcher, const char *name) {
    symbol *s = object_attr_getsym(patcher, sym(name));
    return s ? s : sym("");
}

// A remembered switch of the simple preferences, 0 when never stored.
char simple_preference(const char *name) {
    qlong value = 0;
    if (dictionary *d = simpleprefs_dictionary())
        dictionary_getlong(d, sym(name), &value);
    return value ? 1 : 0;
}

void init_state(patcherview *x, object *patcher) {
    x->v_locked = jpatcher_get_locked(patcher) ? 1 : 0;
    x->v_presentation = jpatcher_get_presentation(patcher) ? 1 : 0;
    x->v_enablehscroll = patcher_flag(patcher, "enablehscroll");
    x->v_enablevscroll = patcher_flag(patcher, "enablevscroll");
    x->v_grid = patcher_flag(patcher, "gridonopen");
    x->v_gridsnap = patcher_flag(patcher, "gridsnaponopen");
    x->v_snaptoobjects = patcher_flag(patcher, "objectsnaponopen");
    x->v_toolbarvisible = patcher_flag(patcher, "toolbarvisible");
    x->v_toolbarid = patcher_symbol(patcher, "toolbarid");
    x->v_title = sym("");
    x->v_unlockedinteraction = 0;
    x->v_listwindow = 1;
    x->v_findindex = -1;
}

constexpr double k_pixel_limit = 1.0e7;

bool in_pixel_range(double v) { return std::isfinite(v) && std::fabs(v) <= k_pixel_limit; }

// The nearest integer of a coordinate in range; a document may hold any
// double, so undefined and huge values never reach the conversion.
int to_pixels(double v) {
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::round(std::clamp(v, -k_pixel_limit, k_pixel_limit) + 1.5e-8));
}

// The device size and open rectangle a document holds are drawn clamped
// by the canvas; the patcher hears of bad ones once, from its first view
// that meets them, not from every view and paint.
void check_device_area(object *patcher) {
    symbol *told = sym("##deviceareatold##");
    qlong already = 0;
    PatcherContentComponent::DeviceArea area;
    if (PatcherContentComponent::readDeviceArea(patcher, area) ||
        (object_obex_lookuplong(patcher, told, &already) == QERR_NONE && already))
        return;
    object_error(patcher, "device size or open rectangle out of range: drawn within range");
    object_obex_storelong(patcher, told, 1);
}

// The patcher keeps its own values; the canvas stands at the clamped ones.
void place_canvas(patcherview *x, object *patcher) {
    qrect r{0, 0, 640, 480};
    jpatcher_get_defrect(patcher, &r);
    if (!in_pixel_range(r.x) || !in_pixel_range(r.y) || !in_pixel_range(r.width) ||
        !in_pixel_range(r.height))
        object_error(patcher, "window rectangle out of range: shown within the screen's range");
    check_device_area(patcher);
    if (object_attr_getlong(patcher, sym("ishelpfile"))) {
        r.x = std::min(r.x, 100.0);
        r.y = std::min(r.y, 100.0);
    }
    x->v_component->setBounds(to_pixels(r.x), to_pixels(r.y), std::max(0, to_pixels(r.width)),
                              std::max(0, to_pixels(r.height)));
}

void make_frame(patcherview *x) {
    qor::ViewHooks &h = qor::view_hooks();
    if (h.drawercontroller_new)
        x->v_drawercontroller = h.drawercontroller_new(&x->v_ob);
    if (!h.frame_new || !(x->v_frame = h.frame_new(&x->v_ob)))
        return;
    juce::Rectangle<int> canvas = x->v_component->getBounds();
    long rect[4] = {canvas.getX(), canvas.getY(), canvas.getWidth(), canvas.getHeight()};
    if (h.frame_bounds_for_canvas)
        h.frame_bounds_for_canvas(x->v_frame, rect);
    if (canvas.getPosition().isOrigin())
        rect[0] = rect[1] = 0;
    x->v_frame->setBounds(int(rect[0]), int(rect[1]), int(rect[2]), int(rect[3]));
}

// The window is made with the view first and the creation's arguments
// after the window class; one given as (patcher, "jwind", window) is the
// window's own and is never freed by the view.
void make_window(patcherview *x, symbol *windowclass, qlong n, qlong argc, atom *argv) {
    if (windowclass == sym("jwind") && n >= 2) {
        if (argc > 2 && atom_gettype(argv + 2) == ATOM_OBJ)
            x->v_window = static_cast<object *>(atom_getobj(argv + 2));
        x->v_windowowned = 0;
        if (x->v_window)
            object_attach_byptr_register(x, x->v_window, sym("nobox"));
        return;
    }
    if (windowclass == sym(""))
        return;
    std::vector<atom> args(static_cast<size_t>(n));
    atom_setobj(&args[0], &x->v_ob);
    for (qlong i = 2; i < argc; i++)
        args[static_cast<size_t>(i - 1)] = argv[i];
    auto *window = static_cast<object *>(object_new_typed(sym("nobox"), windowclass, n, args.data()));
    if (!window)
        return;
    x->v_window = window;
    x->v_windowowned = 1;
    // A window closed by others (all windows at the quit) leaves the view.
    object_attach_byptr_register(x, window, sym("nobox"));
    if (jpatcher_get_parentpatcher(x->v_patcher))
        object_method(window, sym("retain"));
    object_obex_storeflags(window, sym("#P"), x->v_patcher, 1);
    object_method(&x->v_ob, sym("seteventcontextparam"), window);
}

void *view_new(symbol *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_OBJ || !jpatcher_is_patcher(atom_getobj(argv)))
        return nullptr;
    auto *patcher = static_cast<object *>(atom_getobj(argv));
    symbol *windowclass = sym("jwind");
    object *owner = nullptr;
    qlong n = 1;
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_OBJ)
        owner = static_cast<object *>(atom_getobj(argv + 1));
    else if (argc > 1 && atom_gettype(argv + 1) == ATOM_SYM)
        windowclass = atom_getsym(argv + 1), n = argc - 1;
    auto *x = static_cast<patcherview *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    if (!qor::patcherview_least_alloc(x)) {
        object_free(x);
        return nullptr;
    }
    x->v_patcher = patcher;
    // The patcher hears the view's notices, and so does the view itself.
    object_attach_byptr_register(patcher, &x->v_ob, sym("nobox"));
    object_attach_byptr(x, x);
    object_obex_storeflags(x, sym("#P"), patcher, 1);
    x->v_owner = owner;
    init_state(x, patcher);
    x->v_component = new (std::nothrow) PatcherComponent(patcher, &x->v_ob);
    x->v_findqelem = sysqelem_new(x, qor::patcherview_search, nullptr, nullptr);
    x->v_commandqelem = sysqelem_new(x, refresh_commands, nullptr, nullptr);
    if (!x->v_component || !x->v_findqelem || !x->v_commandqelem) {
        object_free(x);
        return nullptr;
    }
    x->v_autolockunselected = simple_preference("autolockunselected");
    x->v_operateselected = 1;
    patcherview_setenablescrollbars(x, x->v_enablehscroll, x->v_enablevscroll);
    place_canvas(x, patcher);
    if ((windowclass == sym("jwind") && n < 2) || windowclass == sym("livewind"))
        make_frame(x);
    make_window(x, windowclass, n, argc, argv);
    jpatcher_linkview(patcher, &x->v_ob);
    x->v_component->fillFromPatcher();
    x->v_component->patcherviewnotify_viewspan();
    x->v_component->patchernotify_bglocked();
    x->v_component->initBoundsAndVisibility();
    if (x->v_frame && qor::view_hooks().frame_update_tabs)
        qor::view_hooks().frame_update_tabs(x->v_frame);
    x->v_counted = 1;
    count_view(1);
    return x;
}

void make_class() {
    qorclass *c = class_new("patcherview", qor::as_method(view_new),
                            qor::as_method(patcherview_free), sizeof(patcherview), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(patcherview, v_obex));
    qor::patcherview_attributes_initclass(c);
    qor::patcherview_visibility_initclass(c);
    qor::patcherview_document_initclass(c);
    qor::patcherview_least_initclass(c);
    qor::patcherview_selection_initclass(c);
    qor::patcherview_notify_initclass(c);
    qor::patcherview_geometry_initclass(c);
    qor::patcherview_rects_initclass(c);
    qor::patcherview_image_initclass(c);
    qor::patcherview_window_initclass(c);
    qor::patcherview_toolbars_initclass(c);
    qor::patcherview_listeners_initclass(c);
    qor::patcherview_boxlayers_initclass(c);
    qor::patcherview_drawer_initclass(c);
    qor::patcherview_tabs_initclass(c);
    qor::patcherview_find_initclass(c);
    qor::patcherview_icons_initclass(c);
    qor::patcherview_commands_initclass(c);
    qor::patcherview_enablers_initclass(c);
    qor::patcherview_mapping_initclass(c);
    qor::patcherview_keycommands_initclass(c);
    qor::patcherview_editmode_initclass(c);
    patcherview_newobject_initclass(c);
    qor::patcherview_menucommands_initclass(c);
    qor::patcherview_arrange_initclass(c);
    class_register(sym("nobox"), c);
    g_class = c;
}

} // namespace

extern "C" {

void patcherview_initclass(void) { std::call_once(g_once, make_class); }

void *patcherview_new(symbol *s, qlong argc, atom *argv) {
    patcherview_initclass();
    return g_class ? view_new(s, argc, argv) : nullptr;
}

// A view that failed half-way is freed here too: each part is checked.
void patcherview_free(patcherview *x) {
    x->v_freeing = 1;
    patcherview_invis(x);
    if (x->v_drawercontroller)
        object_free(x->v_drawercontroller);
    if (x->v_findqelem)
        object_free(x->v_findqelem);
    if (x->v_commandqelem)
        object_free(x->v_commandqelem);
    patcherview_clearsearchresults(x);
    // Each pointer is cleared as its part goes: the frame's toolbars ask
    // the view for their items' state while they are taken down.
    delete x->v_component;
    x->v_component = nullptr;
    delete x->v_frame;
    x->v_frame = nullptr;
    object_detach_byptr(x, x);
    if (x->v_patcher) {
        object_detach_byptr(x->v_patcher, x);
        jpatcher_unlinkview(x->v_patcher, &x->v_ob);
    }
    if (object *window = x->v_window) {
        object_detach_byptr(x, window);
        x->v_window = nullptr;
        if (x->v_windowowned)
            object_free(window);
    }
    qor::patcherview_listeners_free(x);
    delete x->v_tempwindows;
    x->v_tempwindows = nullptr;
    qor::patcherview_least_free(x);
    if (x->v_counted)
        count_view(-1);
}

qlong patcherview_instancecount(void) { return g_instances.load(); }

} // extern "C"

namespace qor {

object *patcherview_make(object *patcher, object *owner, qlong boxview) {
    patcherview_initclass();
    atom args[2];
    atom_setobj(args, patcher);
    if (boxview)
        atom_setsym(args + 1, gensym(""));
    else if (owner)
        atom_setobj(args + 1, owner);
    return static_cast<object *>(
        object_new_typed(gensym("nobox"), gensym("patcherview"), boxview || owner ? 2 : 1, args));
}

} // namespace qor
