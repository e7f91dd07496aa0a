/*
** dataview/console/qorwindowcontroller.cpp
** The console window's controller: it shows the stand-alone console
** window at the rectangle the preferences keep, with the font they name,
** follows the console's notices to keep the window current, and keeps
** "qoratstartup" telling whether the window was open. Main thread only.
*/
#include "dataview/console/qorwindowcontroller.h"

#include "dataview/console/qor_console_window.h"
#include "dataview/console/qorwindow.h"

#include "core/attributes/attr_internal.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/systhread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>

namespace {

struct Controller {
    object ob;
    std::unique_ptr<qor::QorConsoleWindow> *window;
    char now; // new rows scroll the window to the end
};

struct Settings {
    double rect[4] = {730, 100, 575, 480};
    symbol *fontname = nullptr;
    double fontsize = 12;
};
Settings &settings() {
    static Settings s;
    return s;
}

qorclass *g_class = nullptr;
Controller *g_controller = nullptr;

qerr answer(qlong *argc, atom **argv, const atom *values, qlong count) {
    qlong capacity = 0;
    atom *out = qor::result_atoms(argc, argv, count, &capacity);
    if (!out || capacity < count)
        return QERR_OUTOFMEM;
    for (qlong i = 0; i < count; ++i)
        out[i] = values[i];
    *argc = count;
    *argv = out;
    return QERR_NONE;
}

qerr get_rect(void *, object *, qlong *argc, atom **argv) {
    atom a[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(a + i, settings().rect[i]);
    return answer(argc, argv, a, 4);
}
qerr set_rect(void *, object *, qlong argc, atom *argv) {
    if (argc < 4 || !argv)
        return QERR_GENERIC;
    double r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = atom_getfloat(argv + i);
    r[2] = std::max(r[2], 100.0);
    r[3] = std::max(r[3], 100.0);
    std::copy(r, r + 4, settings().rect);
    return QERR_NONE;
}
qerr get_fontname(void *, object *, qlong *argc, atom **argv) {
    atom a;
    atom_setsym(&a, qorwindow_fontname());
    return answer(argc, argv, &a, 1);
}
qerr set_fontname(void *, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return QERR_GENERIC;
    settings().fontname = atom_getsym(argv);
    return QERR_NONE;
}
qerr get_fontsize(void *, object *, qlong *argc, atom **argv) {
    atom a;
    atom_setfloat(&a, settings().fontsize);
    return answer(argc, argv, &a, 1);
}
qerr set_fontsize(void *, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || atom_getfloat(argv) <= 0)
        return QERR_GENERIC;
    settings().fontsize = atom_getfloat(argv);
    return QERR_NONE;
}

void define_preferences() {
    if (!preferences_class())
        return;
    preferences_define("qorwindow_rect", "float64", "Qor Console Window Rectangle", nullptr,
                       "Console", 0, qor::as_method(get_rect), qor::as_method(set_rect),
                       PREFERENCES_FLAG_INVISIBLE);
    preferences_define("qorwindow_fontname", "symbol", "Qor Console Font", nullptr, "Console", 0,
                       qor::as_method(get_fontname), qor::as_method(set_fontname), 0);
    preferences_define("qorwindow_fontsize", "float64", "Qor Console Font Size", nullptr, "Console",
                       0, qor::as_method(get_fontsize), qor::as_method(set_fontsize), 0);
}

void set_atstartup(char on) {
    object *application = gensym("qor")->thing;
    if (application && !object_isnogood(application))
        object_attr_setchar(application, gensym("qoratstartup"), on);
}

void controller_notify(Controller *x, symbol *, symbol *message, void *, void *) {
    auto *window = x->window->get();
    if (!window)
        return;
    if (message == gensym("add"))
        window->rowsAdded(x->now != 0);
    else if (message == gensym("clear"))
        window->rowsCleared();
}

void *controller_new() {
    auto *x = static_cast<Controller *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->window = new (std::nothrow) std::unique_ptr<qor::QorConsoleWindow>;
    x->now = 1;
    return x;
}

void controller_free(Controller *x) { delete x->window; }

void make_class() {
    qorclass *c = class_new("qorwindowcontroller", qor::as_method(controller_new),
                            qor::as_method(controller_free), sizeof(Controller), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(controller_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

Controller *controller() {
    if (g_controller)
        return g_controller;
    qorwindow *console = qorwindow_get();
    if (!g_class || !console)
        return nullptr;
    g_controller =
        static_cast<Controller *>(object_new(gensym("nobox"), gensym("qorwindowcontroller")));
    if (g_controller)
        object_attach_byptr(g_controller, console);
    return g_controller;
}

juce::Rectangle<int> saved_rect() {
    const double *r = settings().rect;
    return {static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2]),
            static_cast<int>(r[3])};
}

} // namespace

extern "C" {

void qorwindowcontroller_initclass(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        define_preferences();
        make_class();
    });
}

symbol *qorwindow_fontname(void) {
    symbol *name = settings().fontname;
    return name && name->name[0] ? name
                                 : gensym(juce::Font::getDefaultSansSerifFontName().toRawUTF8());
}

double qorwindow_fontsize(void) { return settings().fontsize; }

void qorwindowcontroller_showstandalone(void) {
    if (!systhread_ismainthread() || !juce::MessageManager::getInstanceWithoutCreating())
        return;
    Controller *x = controller();
    if (!x || !x->window)
        return;
    if (!*x->window) {
        auto window = std::make_unique<qor::QorConsoleWindow>(
            qorwindow_get(), saved_rect(),
            [](juce::Rectangle<int> r) {
                const double rect[4] = {double(r.getX()), double(r.getY()), double(r.getWidth()),
                                        double(r.getHeight())};
                atom a[4];
                for (int i = 0; i < 4; ++i)
                    atom_setfloat(a + i, rect[i]);
                set_rect(nullptr, nullptr, 4, a);
            },
            [] { set_atstartup(0); });
        window->getModel().setFont(juce::Font(juce::String::fromUTF8(qorwindow_fontname()->name),
                                              static_cast<float>(qorwindow_fontsize()),
                                              juce::Font::plain));
        window->getViewer().fontChanged();
        *x->window = std::move(window);
    }
    (*x->window)->setVisible(true);
    (*x->window)->toFront(true);
    (*x->window)->rowsAdded(true);
    set_atstartup(1);
}

void qorwindow_showoutput(void) { qorwindowcontroller_showstandalone(); }

qor::QorConsoleWindow *qorwindowcontroller_getwindow(void) {
    return g_controller ? g_controller->window->get() : nullptr;
}

void qorwindowcontroller_setfont(object *, symbol *name, double size) {
    if (name && size > 0) {
        settings().fontname = name;
        settings().fontsize = size;
    }
    if (qor::QorConsoleWindow *window = qorwindowcontroller_getwindow()) {
        window->getModel().setFont(juce::Font(juce::String::fromUTF8(qorwindow_fontname()->name),
                                              static_cast<float>(qorwindow_fontsize()),
                                              juce::Font::plain));
        window->getViewer().fontChanged();
        window->getViewer().refresh();
    }
}

// Without search rows, the object becomes the window's one object filter.
void qorwindowcontroller_filterbyobject(object *, object *ob) {
    qor::QorConsoleWindow *window = qorwindowcontroller_getwindow();
    if (!window)
        return;
    auto &model = window->getModel();
    model.clearFilterList();
    if (ob)
        model.objectList.push_back(ob);
    model.filterChanged();
    window->getViewer().refresh();
}

// The stand-alone window sits in no patcher window: it has no root view.
object *qorwindowcontroller_getactivepatcherview(object *) { return nullptr; }

object *qorwindowcontroller_activepatcherview(void) {
    object *application = gensym("qor")->thing;
    if (!application || object_isnogood(application))
        return nullptr;
    auto *window = static_cast<object *>(object_attr_getobj(application, gensym("activewindow")));
    if (!window || object_isnogood(window))
        return nullptr;
    return static_cast<object *>(object_attr_getobj(window, gensym("commandtarget")));
}

void qorwindowcontroller_free(void) {
    Controller *x = g_controller;
    g_controller = nullptr;
    if (!x)
        return;
    if (qorwindow *console = qorwindow_get())
        object_detach_byptr(x, console);
    object_free(x);
}

} // extern "C"
