/*
** patcherview/view/patcherview_menucommands.cpp
** The File, Edit and View commands a patcher window answers through its
** view: saving through the window (which asks for a name when the
** document has none), selecting every box, pasting a snippet chosen from
** a snippet menu, the zoom steps, presentation, the find bar, the
** drawer's inspector and console tabs, the stand-alone inspector window,
** and closing the drawer. Each has
** its enabler, so that no menu item or toolbar button offers what cannot
** happen.
*/
#include "patcherview/view/patcherview_commands.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/view_hooks.h"

#include "runtime/application/interface/interface.h"
#include "runtime/application/interface/interface_hooks.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jpatchercontroller.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

symbol *sym(const char *name) { return gensym(name); }
patcherview *record(void *view) { return static_cast<patcherview *>(view); }

// ---- saving: the window runs its save rules with the view as owner ----

object *document_window(patcherview *x) {
    return x->v_window && object_classname(x->v_window) == sym("jwind") ? x->v_window : nullptr;
}

qlong save(void *v, symbol *name, void *, void *, void *) {
    if (object *window = document_window(record(v)))
        object_method(window, sym(name == sym("windsaveas") ? "saveas" : "save"));
    return 1;
}

qlong save_enable(object *view, symbol *) { return document_window(record(view)) ? 1 : 0; }

// ---- select all: every box the view shows ----

bool editable(patcherview *x) { return x->v_component && !x->v_locked; }

std::vector<atom> shown_boxes(patcherview *x) {
    std::vector<atom> boxes;
    for (object *box = jpatcher_get_firstobject(x->v_patcher); box; box = jbox_get_nextobject(box)) {
        BoxComponent *c = x->v_component->boxComponentFromBox(box);
        if (!c || !c->isVisible())
            continue;
        atom a;
        atom_setobj(&a, box);
        boxes.push_back(a);
    }
    return boxes;
}

qlong selectall(void *v, symbol *, void *, void *, void *) {
    patcherview *x = record(v);
    if (!editable(x) || x->v_component->getCurrentEditBox())
        return 0;
    std::vector<atom> boxes = shown_boxes(x);
    x->v_component->setSelectedBoxes(long(boxes.size()), boxes.data());
    return 1;
}

// A box being typed into keeps its own select all (the text editor's).
qlong selectall_enable(object *view, symbol *) {
    patcherview *x = record(view);
    if (!editable(x) || x->v_component->getCurrentEditBox())
        return 0;
    return jpatcher_get_firstobject(x->v_patcher) ? 1 : 0;
}

// ---- zoom: the steps the toolbar's zoom menu offers ----

std::vector<double> zoom_steps(object *view) {
    int count = 0;
    int *values = nullptr;
    patcherview_get_zoomtable(view, &count, &values);
    std::vector<double> steps;
    for (int i = 0; values && i < count; i++)
        steps.push_back(values[i] / 100.0);
    return steps;
}

// A factor counts as a step when it is within a thousandth of one.
constexpr double kNear = 0.001;

// The next step above (up) or below the view's factor; the factor itself
// when there is none.
double next_step(object *view, bool up) {
    const double now = patcherview_get_zoomfactor(view);
    const std::vector<double> steps = zoom_steps(view);
    if (up) {
        for (double step : steps)
            if (step > now + kNear)
                return step;
    } else {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            if (*it < now - kNear)
                return *it;
    }
    return now;
}

qlong zoom(void *v, symbol *name, void *, void *, void *) {
    object *view = static_cast<object *>(v);
    if (!record(v)->v_component)
        return 0;
    const double factor =
        name == sym("zoomnormal") ? 1.0 : next_step(view, name == sym("zoomin"));
    patcherview_set_zoomfactor(view, factor);
    return 1;
}

qlong zoom_enable(object *view, symbol *name) {
    if (!record(view)->v_component)
        return 0;
    if (name == sym("zoomnormal"))
        return std::fabs(patcherview_get_zoomfactor(view) - 1.0) > kNear ? 1 : 0;
    const double now = patcherview_get_zoomfactor(view);
    return std::fabs(next_step(view, name == sym("zoomin")) - now) > kNear ? 1 : 0;
}

// ---- presentation: the check mark shows the view's mode ----

void set_checked(symbol *command, qlong state) {
    if (auto set = qor::interface_hooks().jmenu_command_setstate)
        set(command, state);
}

qlong presentationmode(void *v, symbol *, void *, void *, void *) {
    patcherview *x = record(v);
    patcherview_setpresentation(x, x->v_presentation ? 0 : 1);
    return 1;
}

qlong presentationmode_enable(object *view, symbol *name) {
    patcherview *x = record(view);
    set_checked(name, x->v_presentation ? 1 : 0);
    return x->v_patcher ? 1 : 0;
}

// ---- audio mute: the window's flag, set by the user or by a lesson that
// plays; no audio engine is muted here, the toolbar item shows the state ----

qlong muted(patcherview *x) {
    qlong flag = 0;
    return object_obex_lookuplong(&x->v_ob, sym("audiomute"), &flag) == QERR_NONE && flag ? 1 : 0;
}

qlong audiomute(void *v, symbol *, void *argc, void *argv, void *) {
    patcherview *x = record(v);
    const auto *a = static_cast<const atom *>(argv);
    const bool given = reinterpret_cast<qlong>(argc) > 0 && a &&
                       (atom_gettype(a) == ATOM_LONG || atom_gettype(a) == ATOM_FLOAT);
    const qlong flag = given ? (atom_getlong(a) ? 1 : 0) : 1 - muted(x);
    if (flag != muted(x)) {
        object_obex_storelong(&x->v_ob, sym("audiomute"), flag);
        qor::patcherview_refresh_commands(x);
    }
    return 1;
}

qlong audiomute_enable(object *view, symbol *name) {
    set_checked(name, muted(record(view)));
    return 1;
}

// ---- the lesson browser in the window's sidebar ----

qlong lessonbrowser(void *v, symbol *, void *, void *, void *) {
    auto toggle = qor::view_hooks().lessonbrowser_toggle;
    if (!toggle)
        return 0;
    toggle(&qor::patcherview_rootview(record(v))->v_ob);
    return 1;
}

qlong lessonbrowser_enable(object *view, symbol *name) {
    auto shown = qor::view_hooks().lessonbrowser_shown;
    set_checked(name, shown && shown(&qor::patcherview_rootview(record(view))->v_ob) ? 1 : 0);
    return qor::view_hooks().lessonbrowser_toggle ? 1 : 0;
}

// ---- find: the bar of the window's root view ----

qlong find(void *v, symbol *, void *, void *, void *) {
    patcherview_find(record(v));
    return 1;
}

// A locked view searches only through a find master that takes the bar.
qlong find_enable(object *view, symbol *) {
    patcherview *x = record(view);
    if (!qor::patcherview_rootview(x)->v_frame)
        return 0;
    return !x->v_locked || x->v_findmaster ? 1 : 0;
}

// ---- paste from a snippet menu: (item text, item id, value) ----

const char *snippet_namespace(symbol *command) {
    if (command == sym("pastefrom_dsp.yez"))
        return "dsp.yez";
    if (command == sym("pastefrom_wug.yez"))
        return "wug.yez";
    return "box";
}

// The snippet's boxes land a little inside the visible canvas's corner.
constexpr double kPasteInset = 20;

qlong pastefrom(void *v, symbol *name, void *argc, void *argv, void *) {
    patcherview *x = record(v);
    auto *atoms = static_cast<atom *>(argv);
    object *controller = x->v_patcher ? jpatcher_get_controller(x->v_patcher) : nullptr;
    if (!editable(x) || !controller || reinterpret_cast<qlong>(argc) < 2 || !atoms ||
        atom_gettype(atoms + 1) != ATOM_LONG)
        return 0;
    std::string file;
    int16_t path = 0;
    char full[PATH_CHARS_MAX];
    if (!qor::interface_snippetfile(snippet_namespace(name), atom_getlong(atoms + 1), file, path) ||
        path_topathname(path, file.c_str(), full) != QERR_NONE)
        return 0;
    qrect shown{0, 0, 0, 0};
    qor::patcherview_getvisiblecanvasrect(x, &shown);
    jpatchercontroller_pastefileat(controller, full, nullptr, shown.x + kPasteInset,
                                   shown.y + kPasteInset);
    return 1;
}

qlong pastefrom_enable(object *view, symbol *) { return editable(record(view)) ? 1 : 0; }

// ---- the drawer's inspector and console tabs ----

symbol *tab(const char *name) { return sym(str_tr(name)); }

// Boxes named by object atoms become the selection the inspector shows;
// a menu's item id names none.
std::vector<atom> named_boxes(qlong argc, atom *argv) {
    std::vector<atom> boxes;
    for (qlong i = 0; argv && i < argc; i++)
        if (atom_gettype(argv + i) == ATOM_OBJ && atom_getobj(argv + i))
            boxes.push_back(argv[i]);
    return boxes;
}

qlong inspector(void *v, symbol *, void *argc, void *argv, void *) {
    patcherview *x = record(v);
    std::vector<atom> boxes =
        named_boxes(reinterpret_cast<qlong>(argc), static_cast<atom *>(argv));
    if (!boxes.empty() && x->v_component)
        x->v_component->setSelectedBoxes(long(boxes.size()), boxes.data());
    // Asked for boxes, the tab opens; from a menu it opens or closes.
    patcherview_togglesidebar(&x->v_ob, qor::view_hooks().drawercontroller_inspector, nullptr,
                              tab("Inspector"), boxes.empty() ? 0 : 1);
    return 1;
}

qlong inspector_enable(object *view, symbol *name) {
    return patcherview_sidebartab_enable(view, name, tab("Inspector"), 0, nullptr, 1, 0);
}

// The stand-alone inspector shows this view's selection (the patcher
// itself when none); it is a window of its own, so nothing is checked.
qlong inspectorwindow(void *v, symbol *, void *, void *, void *) {
    auto open = qor::view_hooks().inspector_window_open;
    return open && open(static_cast<object *>(v)) ? 1 : 0;
}

qlong inspectorwindow_enable(object *, symbol *) {
    return qor::view_hooks().inspector_window_open ? 1 : 0;
}

qlong console(void *v, symbol *, void *, void *, void *) {
    patcherview_togglesidebar(static_cast<object *>(v), qor::view_hooks().drawercontroller_qorwindow,
                              nullptr, tab("Qor"), 0);
    return 1;
}

qlong console_enable(object *view, symbol *name) {
    return patcherview_sidebartab_enable(view, name, tab("Qor"), 0, nullptr, 1, 0);
}

// A sidebar's own close button (the console's, the inspector's) asks the
// window's top view: a pane in the drawer that has the window's commands
// has a frame of its own, but no drawer. Sidebars send it with no
// arguments, a toolbar button typed with its item's id: neither is read.
void *closesidebar(patcherview *x) {
    patcherview_closepatcherdrawer(&qor::patcherview_rootview(x)->v_ob);
    return nullptr;
}

template <typename F> method m(F *f) { return qor::as_method(f); }

} // namespace

namespace qor {

void patcherview_menucommands_initclass(qorclass *c) {
    const CommandRow rows[] = {
        {"windsave", m(save), m(save_enable), 0},
        {"windsaveas", m(save), m(save_enable), 0},
        {"selectall", m(selectall), m(selectall_enable), 0},
        {"zoomin", m(zoom), m(zoom_enable), 0},
        {"zoomout", m(zoom), m(zoom_enable), 0},
        {"zoomnormal", m(zoom), m(zoom_enable), 0},
        {"presentationmode", m(presentationmode), m(presentationmode_enable), 0},
        {"find", m(find), m(find_enable), 0},
        {"pastefrom", m(pastefrom), m(pastefrom_enable), 0},
        {"pastefrom_box", m(pastefrom), m(pastefrom_enable), 0},
        {"pastefrom_dsp.yez", m(pastefrom), m(pastefrom_enable), 0},
        {"pastefrom_wug.yez", m(pastefrom), m(pastefrom_enable), 0},
        // The drawer is the window's: its root view runs these.
        {"inspector", m(inspector), m(inspector_enable), 1},
        {"openqorwindowsidebar", m(console), m(console_enable), 1},
        {"inspectorwindow", m(inspectorwindow), m(inspectorwindow_enable), 0},
        {"audiomute", m(audiomute), m(audiomute_enable), 1},
        {"lessonbrowser", m(lessonbrowser), m(lessonbrowser_enable), 1},
    };
    patcherview_addcommands(c, rows);
    class_addmethod(c, as_method(closesidebar), "closesidebar", ATOM_GIMME, 0);
}

} // namespace qor
