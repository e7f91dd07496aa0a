/*
** windows/dialogs/jucefontpanel.cpp
** The "jucefontpanel" object: its window, the attributes the window
** reads, and the font the service hands it.
*/
#include "windows/dialogs/jucefontpanel.h"

#include "windows/dialogs/font_panel_component.h"
#include "windows/wind/jwind.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cmath>
#include <cstring>

// Keeps one shared font panel object, which owns a FontPanelComponent and holds the jwind window
// built for it. The panel is made on first demand, and only once a JUCE message manager exists. It
// can end through the quit task or through PanelGuard, which JUCE deletes at shutdown; both lead
// to panel_free, which clears the shared pointers before it deletes anything, so neither route
// repeats the other's work. In between, the attribute getters describe the window, and
// notifications from the application object pass theme changes on to the component.
struct _jucefontpanel {
    object ob;
    qor::FontPanelComponent *component;
    object *window;
};

namespace {

qorclass *s_class = nullptr;
t_jucefontpanel *s_instance = nullptr;

// The panel's component is the toolkit's: when the toolkit shuts down
// before the quit tasks run (a host that never quits through them), the
// panel goes with it rather than outliving its component's world.
struct PanelGuard : juce::DeletedAtShutdown {
    ~PanelGuard() override;
};
PanelGuard *s_guard = nullptr;

PanelGuard::~PanelGuard() {
    // When panel_free deletes the guard it has already cleared s_guard, so this test keeps the
    // destructor from freeing the same panel again.
    if (s_guard != this)
        return;
    // Cleared before the panel is freed: panel_free would otherwise delete this guard while its
    // destructor is still running.
    s_guard = nullptr;
    if (s_instance)
        jucefontpanel_free(s_instance);
}

symbol *sym(const char *s) { return gensym(s); }
object *application() { return static_cast<object *>(sym("qor")->thing); }

qerr windowrect_get(t_jucefontpanel *x, object *, qlong *argc, atom **argv) {
    juce::Rectangle<int> r = x->component->getScreenBounds();
    // A panel never shown has no place yet: it opens near the corner.
    if (!x->component->isShowing() && r.getX() == 0 && r.getY() == 0)
        r.setPosition(100, 100);
    // The four values are left, top, width and height, the same order windowrect_set reads.
    const double v[4] = {double(r.getX()), double(r.getY()), double(r.getWidth()),
                         double(r.getHeight())};
    return qor::attr_answer_doubles(argc, argv, 4, v);
}

qerr windowrect_set(t_jucefontpanel *x, object *, qlong argc, atom *argv) {
    if (argc < 4 || !argv)
        return QERR_GENERIC;
    const double l = atom_getfloat(argv), t = atom_getfloat(argv + 1);
    const double r = l + atom_getfloat(argv + 2), b = t + atom_getfloat(argv + 3);
    // The left and top round down, the right and bottom round up, so the whole-pixel bounds cover
    // the fractional rectangle. A left of 10.5 and a width of 100.2 put the right edge at 110.7,
    // which gives x0 = 10 and a width of 111 - 10 = 101.
    const int x0 = int(std::floor(l)), y0 = int(std::floor(t));
    x->component->setBounds(x0, y0, int(std::ceil(r)) - x0, int(std::ceil(b)) - y0);
    return QERR_NONE;
}

qerr bgcolor_get(t_jucefontpanel *, object *, qlong *argc, atom **argv) {
    const juce::Colour c = qor::FontPanelColorProvider::getInstance().background;
    const double v[4] = {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
    return qor::attr_answer_doubles(argc, argv, 4, v);
}

qerr title_get(t_jucefontpanel *, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_sym(argc, argv, sym("Fonts"));
}

// Serves as the setter of bgcolor and title, so an attempt to set either gets an error and changes
// nothing.
qerr refuse(t_jucefontpanel *, object *, qlong, atom *) { return QERR_GENERIC; }

void *getcomponent(t_jucefontpanel *x, juce::Component **out) {
    if (out)
        *out = x->component;
    return x->component;
}

void notify(t_jucefontpanel *x, symbol *, symbol *msg, void *sender, void *data) {
    // Only attribute changes of the application object count. The data is then the attribute that
    // changed, and its name decides whether the theme is involved.
    if (msg != sym("attr_modified") || !data || sender != application())
        return;
    if (object_method(static_cast<object *>(data), sym("getname")) == sym("colortheme"))
        x->component->notifyColorThemeChanged();
}

qlong updatecommand(t_jucefontpanel *, symbol *command) {
    return command == sym("close") ? 1 : 0;
}

void *panel_alloc() {
    auto *x = static_cast<t_jucefontpanel *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    object_register(sym("nobox"), symbol_unique(), x);
    // Made before the window, because jwind is given this object, whose windowrect methods use the
    // component straight away.
    x->component = new qor::FontPanelComponent();
    atom a;
    atom_setobj(&a, x);
    x->window = static_cast<object *>(object_new_typed(sym("nobox"), sym("jwind"), 1, &a));
    if (x->window) {
        object_attr_setchar(x->window, sym("floating"), 1);
        object_method(x->window, sym("retain"));
    }
    // Attaching to the application object is what brings its attr_modified messages to notify;
    // panel_free undoes it.
    if (object *app = application())
        object_attach_byptr_register(x, app, sym("nobox"));
    return x;
}

void panel_free(t_jucefontpanel *x) {
    if (object *app = application())
        object_detach_byptr(x, app);
    // Only the shared panel clears the shared state. One made directly with jucefontpanel_new
    // leaves the instance and its guard alone.
    if (s_instance == x) {
        s_instance = nullptr;
        if (PanelGuard *guard = s_guard) {
            // The pointer is cleared first, so the guard's destructor sees that it is no longer
            // current and returns at once.
            s_guard = nullptr;
            delete guard;
        }
    }
    // The window goes first, while the component it was made for still exists.
    if (x->window)
        object_free(x->window);
    delete x->component;
}

void free_at_quit(void *) {
    // The guard may have freed the panel before the quit tasks run; then there is nothing left to
    // do.
    if (s_instance)
        jucefontpanel_free(s_instance);
}

} // namespace

extern "C" {

void jucefontpanel_initclass(void) {
    // s_class is set as the last step, so a failed class_new leaves it null and the next call
    // tries again.
    if (s_class)
        return;
    jwind_initclass();
    qorclass *c = class_new("jucefontpanel", qor::as_method(panel_alloc),
                            qor::as_method(panel_free), sizeof(t_jucefontpanel), nullptr, 0, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(getcomponent), "getcomponent", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(updatecommand), "updatecommand", ATOM_CANT, 0);
    auto add = [c](const char *name, method get, method set) {
        // strcmp gives zero only for "title", so that attribute becomes a symbol and the others
        // float64. An attribute the class does not accept is freed here, since nothing else holds
        // it.
        if (object *attr = attribute_new(sym(name), sym(strcmp(name, "title") ? "float64" : "symbol"),
                                         0, get, set))
            if (class_addattr(c, attr) != QERR_NONE)
                object_free(attr);
    };
    add("windowrect", qor::as_method(windowrect_get), qor::as_method(windowrect_set));
    add("bgcolor", qor::as_method(bgcolor_get), qor::as_method(refuse));
    add("title", qor::as_method(title_get), qor::as_method(refuse));
    class_attr_addattr_parse(c, sym("bgcolor"), sym("paint"), sym("long"), 0, "1");
    class_attr_addattr_parse(c, sym("title"), sym("paint"), sym("long"), 0, "1");
    class_register(sym("nobox"), c);
    s_class = c;
}

t_jucefontpanel *jucefontpanel_new(void) {
    jucefontpanel_initclass();
    return static_cast<t_jucefontpanel *>(object_new(sym("nobox"), sym("jucefontpanel")));
}

void jucefontpanel_free(t_jucefontpanel *panel) {
    if (panel)
        object_free(panel);
}

t_jucefontpanel *jucefontpanel_getinstance(void) {
    // Components need the toolkit: without it (a host with no display)
    // there is no panel, and showing it does nothing.
    if (!s_instance && juce::MessageManager::getInstanceWithoutCreating()) {
        // Unlike the guard, which goes with each panel, the quit task is installed once per run.
        // free_at_quit reads s_instance when it runs, so it also covers a panel made again later.
        static bool quittask = false;
        s_instance = jucefontpanel_new();
        if (s_instance && !s_guard)
            s_guard = new PanelGuard();
        if (s_instance && !quittask) {
            quittask_install(free_at_quit, nullptr);
            quittask = true;
        }
    }
    return s_instance;
}

void jucefontpanel_show(qlong flag) {
    t_jucefontpanel *x = jucefontpanel_getinstance();
    if (!x || !x->window)
        return;
    if (flag)
        object_method(x->window, sym("vis"), qlong(1));
    else
        object_method(x->window, sym("invis"), qlong(0));
}

// Asking makes no panel: the pump asks on every pass, and a panel made
// then would hold a window and the panel's look for as long as the
// toolkit runs, though the user never opened it.
qlong jucefontpanel_isvisible(void) {
    return s_instance && s_instance->component->isShowing() ? 1 : 0;
}

void jucefontpanel_setselection(const char *name, const jrgba *, qlong fixedwidth, qlong mixed,
                                double size) {
    t_jucefontpanel *x = jucefontpanel_getinstance();
    if (!x)
        return;
    symbol *family = nullptr, *style = nullptr;
    jfont_normalizefontname(sym(name ? name : ""), &family, &style);
    // Each mixed bit blanks one value. With mixed = 5 and a size of 12, the family is empty, the
    // size is 0.0 and only the style is passed on.
    const juce::String f = (mixed & 1) || !family ? juce::String() : juce::String::fromUTF8(family->name);
    const juce::String s = (mixed & 2) || !style ? juce::String() : juce::String::fromUTF8(style->name);
    x->component->setSelection(f, s, fixedwidth != 0, (mixed & 4) ? 0.0 : size);
}

} // extern "C"

namespace qor {
FontPanelComponent *jucefontpanel_component() { return s_instance ? s_instance->component : nullptr; }
} // namespace qor
