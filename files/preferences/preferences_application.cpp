/*
** files/preferences/preferences_application.cpp
** The built-in preferences the application object's class receives, in
** the order the preferences window lists them: option bytes the modules
** read directly, values kept by the attribute itself, and values that
** live in the scheduler, the timer or the application object's own
** attributes; and the defaults applied when no file restores them.
*/
#include "files/files_entries.h"
#include "files/preferences/preferences_internal.h"

#include "core/attributes/attr_internal.h"
#include "core/classes/class_record.h"
#include "files/paths/paths_hooks.h"
#include "files/translation/translation.h"
#include "runtime/application/application_overdrive.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/locatefile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/systimer.h"
#include "qor/utils.h"

#include <cstring>
#include <string>

namespace qor {
namespace {

// The option bytes, read directly by the modules they belong to.
struct OptionBytes {
    // The initial values hold until a preference is set. Each option is a single char because the
    // attribute is defined over the byte's address, and a module reading the byte sees a change
    // without any call.
    char overdrive = 0, autofixwidth = 1, segpatchcords = 0, assistance = 1, layoutbubbles = 0,
         autoconnectusesmouseposition = 0, patchingmechanics = 1, qoratstartup = 1,
         filebrowseratstartup = 0, helpinlockedpatchers = 0, autoboxedit_patching = 0,
         selecttextonclick_patching = 0, probeenable = 0, eventprobing = 0,
         disableschedstop = 0, startuptour = 1, autocompletionspace = 1,
         imprint_setdefaults = 0, checkforupdates = 1, restorewindows = 1,
         useexternaleditor = 0, showpatcherstyle = 0, prioritizepatchlines = 0,
         savesingletons = 1, constrainduplicates = 0, n4q_debug_log_enabled = 0;
};
// Must live as long as the class does, since define_all hands out addresses of its members.
OptionBytes options;

// Values with no home of their own elsewhere.
double refresh_period = 33.333333;
// Null until first set. Null and the empty symbol both mean that no scan is under way.
symbol *scan_state = nullptr;

constexpr qlong kHidden = PREFERENCES_FLAG_INVISIBLE;

symbol *empty() { return gensym(""); }

// Passes the new value on at once, since overdrive has to be switched in the running program and
// not just recorded in its byte.
void overdrive_changed(object *, int8_t value) { qor_overdrive(value); }
// A notifier that does nothing, given to checkforupdates, whose byte alone carries the setting.
void ignore_change(object *, int8_t) {}

// Answers for getters: one value in the caller's atoms or new ones.
qerr answer(qlong *argc, atom **argv, const atom &value) {
    // result_atoms picks between the caller's array and a new one and reports how many atoms fit.
    // The caller's argc and argv are written only after that succeeds, so a failure leaves them as
    // they were.
    qlong capacity = 0;
    atom *out = result_atoms(argc, argv, 1, &capacity);
    // An array with no room for one atom is treated like a failed allocation.
    if (!out || capacity < 1)
        return QERR_OUTOFMEM;
    *out = value;
    *argc = 1;
    *argv = out;
    return QERR_NONE;
}
qerr answer_long(qlong *argc, atom **argv, qlong v) {
    atom a;
    atom_setlong(&a, v);
    return answer(argc, argv, a);
}
qerr answer_float(qlong *argc, atom **argv, double v) {
    atom a;
    atom_setfloat(&a, v);
    return answer(argc, argv, a);
}
qerr answer_sym(qlong *argc, atom **argv, symbol *v) {
    atom a;
    // A null symbol is answered as the empty one, so getters may pass on a value that was never
    // set.
    atom_setsym(&a, v ? v : empty());
    return answer(argc, argv, a);
}

// Stores one symbol in the attribute's own value.
qerr store_sym(void *x, object *attr, symbol *s) {
    // The setters with rules of their own call this last, once they have settled which symbol to
    // keep; null is kept as the empty symbol.
    atom a;
    atom_setsym(&a, s ? s : empty());
    return attribute_method_set(x, attr, 1, &a);
}

symbol *first_sym(qlong argc, atom *argv) {
    // A missing argument or an atom that is not a symbol gives the empty symbol, which lets the
    // setters read the name without testing for null.
    return argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : empty();
}

// The scheduler and timer values.
qerr refresh_get(void *, object *, qlong *argc, atom **argv) {
    return answer_float(argc, argv, refresh_period);
}
qerr refresh_set(void *, object *, qlong argc, atom *argv) {
    // With no argument the old period stays and the call still succeeds. The interval, slop and
    // throttle setters below treat an empty list the same way.
    if (argc > 0 && argv)
        refresh_period = atom_getfloat(argv);
    return QERR_NONE;
}
// The projects keep the two default folders; without them the preference
// holds the text it was given.
symbol *s_default_folders[2] = {nullptr, nullptr};

qerr defaultfolder_get(qlong device, qlong *argc, atom **argv) {
    // The hook is looked up on each call, so the answer follows the projects folder as soon as it
    // has filled its slot. The text starts empty in case the hook writes nothing.
    if (auto get = qor::paths_hooks().project_getdefaultpotentialpath) {
        char text[PATH_CHARS_MAX] = "";
        get(text, device);
        return answer_sym(argc, argv, gensym(text));
    }
    // The device number is also the index here, so it must be 0 or 1. A folder never set is null
    // and is answered as the empty symbol.
    return answer_sym(argc, argv, s_default_folders[device]);
}

qerr defaultfolder_set(qlong device, qlong argc, atom *argv) {
    symbol *value = argc > 0 && argv ? atom_getsym(argv) : empty();
    // The copy below needs room for the terminator, so a text of PATH_CHARS_MAX characters or more
    // is dropped. The call still reports success and the earlier folder stays.
    if (!value || std::strlen(value->name) >= PATH_CHARS_MAX)
        return QERR_NONE;
    if (auto set = qor::paths_hooks().project_setdefaultpotentialpath) {
        // A writable copy is needed because the hook rewrites the text in place, and a symbol's
        // own name must not be altered.
        char text[PATH_CHARS_MAX];
        std::strcpy(text, value->name);
        set(text, device);
        // Takes up the folder the hook really kept, which may differ from the one asked for.
        value = gensym(text);
    }
    // Recorded with or without a hook, though defaultfolder_get reads it only when the get hook is
    // absent.
    s_default_folders[device] = value;
    return QERR_NONE;
}

qerr projectsfolder_get(void *, object *, qlong *argc, atom **argv) {
    // An attribute getter has no parameter for the device, so these four small functions fix it: 0
    // for projects, 1 for devices.
    return defaultfolder_get(0, argc, argv);
}
qerr projectsfolder_set(void *, object *, qlong argc, atom *argv) {
    return defaultfolder_set(0, argc, argv);
}
qerr devicesfolder_get(void *, object *, qlong *argc, atom **argv) {
    return defaultfolder_get(1, argc, argv);
}
qerr devicesfolder_set(void *, object *, qlong argc, atom *argv) {
    return defaultfolder_set(1, argc, argv);
}

qerr interval_get(void *, object *, qlong *argc, atom **argv) {
    // Read straight from the timer's variable, while the setter goes through systimer_setinterval
    // so that the timer can act on the change.
    return answer_float(argc, argv, g_timer_increment);
}
qerr interval_set(void *, object *, qlong argc, atom *argv) {
    if (argc > 0 && argv)
        systimer_setinterval(atom_getfloat(argv));
    return QERR_NONE;
}
qerr slop_get(void *, object *, qlong *argc, atom **argv) {
    double old = 0;
    // The scheduler has one call for both directions. Here -1 stands in place of a new slop and
    // the present value comes back through the pointer.
    sched_setslop(&old, -1.0);
    return answer_float(argc, argv, old);
}
qerr slop_set(void *, object *, qlong argc, atom *argv) {
    if (argc > 0 && argv)
        sched_setslop(nullptr, atom_getfloat(argv));
    return QERR_NONE;
}
qerr pollthrottle_get(void *, object *, qlong *argc, atom **argv) {
    // Again -1 asks without setting, but this call hands the throttle back as its result. The
    // queue throttle works alike.
    return answer_long(argc, argv, sched_setpollthrottle(-1, nullptr));
}
qerr pollthrottle_set(void *, object *, qlong argc, atom *argv) {
    if (argc > 0 && argv)
        sched_setpollthrottle(atom_getlong(argv), nullptr);
    return QERR_NONE;
}
qerr queuethrottle_get(void *, object *, qlong *argc, atom **argv) {
    return answer_long(argc, argv, sched_setqueuethrottle(-1, nullptr));
}
qerr queuethrottle_set(void *, object *, qlong argc, atom *argv) {
    if (argc > 0 && argv)
        sched_setqueuethrottle(atom_getlong(argv), nullptr);
    return QERR_NONE;
}
qerr redrawthrottle_get(void *, object *, qlong *argc, atom **argv) {
    qlong old = 0;
    // Unlike the two throttles above, the present value arrives through the pointer and not as the
    // result.
    sysqelem_setthrottle(-1, &old);
    return answer_long(argc, argv, old);
}
qerr redrawthrottle_set(void *, object *, qlong argc, atom *argv) {
    if (argc > 0 && argv)
        sysqelem_setthrottle(atom_getlong(argv), nullptr);
    return QERR_NONE;
}

// Preferences that stand for one of the application object's own
// attributes: the attribute named in the preference's "forward" property.
symbol *forwarded(object *attr) { return object_attr_getsym(attr, gensym("forward")); }

// One getter serves all forwarded preferences: x is the application object, and the property on
// attr says which of its attributes to read. Without that property the answer is an error.
qerr forward_get(void *x, object *attr, qlong *argc, atom **argv) {
    symbol *to = forwarded(attr);
    return to ? object_attr_getvalueof(x, to, argc, argv) : qerr(QERR_GENERIC);
}
qerr forward_set(void *x, object *attr, qlong argc, atom *argv) {
    // The value passes through the target attribute's own setter, so rules kept there apply to the
    // preference too.
    symbol *to = forwarded(attr);
    return to ? object_attr_setvalueof(x, to, argc, argv) : qerr(QERR_GENERIC);
}
qerr eventinterval_set(void *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    const qlong ms = atom_getlong(argv);
    // An interval below one millisecond is raised to 1: 0 and -5 both become 1, while 20 stays 20.
    // The target is named here directly, so it must match the "forward" property given in
    // define_scheduler_and_mixer.
    object_attr_setlong(x, gensym("eventinterval"), ms > 0 ? ms : 1);
    return QERR_NONE;
}
qerr urlproxy_get(void *, object *, qlong *argc, atom **argv) {
    return answer_sym(argc, argv, empty()); // the web layer knows no proxy
}
qerr urlproxy_set(void *x, object *, qlong argc, atom *argv) {
    // Forwarded to an application attribute of a slightly different name; an argument that is not
    // a symbol clears it.
    object_attr_setsym(x, gensym("qorurlproxy"), first_sym(argc, argv));
    return QERR_NONE;
}

// "crashrecovery" is read by the undo log each time it would write.
qerr externaleditor_set(void *x, object *attr, qlong argc, atom *argv) {
    // Reduces a chosen application's path to its bare name: "/Applications/Editor.app" has its
    // last slash at 13 and its last dot at 20, and ends as "Editor". A text without a slash is
    // taken as a name already and kept whole.
    std::string text = first_sym(argc, argv)->name;
    const size_t slash = text.rfind('/');
    if (slash != std::string::npos) {
        const size_t dot = text.rfind('.');
        // Only a dot after the last slash begins an extension. In "/My.Apps/Editor" the dot
        // belongs to a folder, so "Editor" is left uncut.
        if (dot != std::string::npos && dot > slash)
            text.erase(dot);
        // Comes after the extension is cut, because removing the front would shift the position
        // held in dot.
        text.erase(0, slash + 1);
    }
    return store_sym(x, attr, gensym(text.c_str()));
}

qerr glengine_set(void *x, object *attr, qlong argc, atom *argv) {
    // The value is stored before the warning, and its result is what the caller gets whether or
    // not the warning appears.
    const qerr err = attribute_method_set(x, attr, argc, argv);
    // A loaded video window keeps the engine it started with.
    if (class_findbyname(gensym("plivet"), gensym("wug_window")))
        warn("%s", gensym_tr("Restart Qor to change Open GL engine.")->name);
    return err;
}

qerr scan_get(void *, object *, qlong *argc, atom **argv) {
    return answer_sym(argc, argv, scan_state ? scan_state : empty());
}
qerr scan_set(void *, object *, qlong argc, atom *argv) {
    // Three kinds of value arrive here. "inscan" marks a scan as running, the empty symbol returns
    // the state to idle, and other text starts a scan if none is under way and becomes the text
    // shown.
    symbol *value = first_sym(argc, argv);
    // Taken before the state changes. With an idle state, a first "full" starts a scan and is
    // stored; a second "full" finds the state filled and starts nothing.
    const bool idle = !scan_state || scan_state == empty();
    if (value == gensym("inscan")) {
        // A text already showing is kept, so the mark fills in only an idle state.
        if (idle)
            scan_state = gensym_tr("scanning...");
        return QERR_NONE;
    }
    if (value != empty() && idle) {
        using FullScan = void (*)(symbol *);
        // The symbol's thing holds a function's address, not an object, hence the casts. Whoever
        // binds it must supply a function taking one symbol. With nothing bound no scan starts,
        // but the state below still changes.
        if (object *bound = gensym("##setplugpath_fullscan##")->thing)
            reinterpret_cast<FullScan>(reinterpret_cast<void *>(bound))(gensym("full"));
    }
    scan_state = value;
    return QERR_NONE;
}

qerr logfolder_set(void *x, object *attr, qlong argc, atom *argv) {
    char name[PATH_CHARS_MAX] = "";
    // The lookup gets a bounded copy, so it may change the buffer without touching the symbol's
    // name.
    strncpy_zero(name, first_sym(argc, argv)->name, sizeof name);
    int16_t path = 0;
    uint32_t type = 0;
    symbol *kept = empty();
    // The lookup is not limited to a type, so the result must be checked for being a folder. An
    // unknown name, a plain file or an empty text all leave the kept value empty.
    if (name[0] && locatefile_extended(name, &path, &type, nullptr, 0) == QERR_NONE &&
        type == FOURCC('f', 'o', 'l', 'd'))
        kept = first_sym(argc, argv);
    return store_sym(x, attr, kept);
}

qerr symbol_or_empty_set(void *x, object *attr, qlong argc, atom *argv) {
    // A number or a missing argument is stored as the empty symbol, so the debug log's name holds
    // a symbol in each case.
    return store_sym(x, attr, first_sym(argc, argv));
}

// Definition helpers over the class being registered.
class Definer {
public:
    // Borrows the class for the length of the registration and does not own it.
    explicit Definer(qorclass *c) : c_(c) {}

    void option(const char *name, const char *label, const char *category, char *flag,
                qlong flags = 0, method notifier = nullptr) {
        // Notifier and flags change places between this helper and the function it calls.
        preferences_class_defineoption(c_, name, label, category, flag, notifier, flags);
    }
    object *value(const char *name, const char *type, const char *label, const char *category,
                  const char *style = nullptr, method getter = nullptr,
                  method setter = nullptr, qlong flags = 0) {
        // Style and category are swapped on the way: callers here give the category first, because
        // many preferences need no style.
        return preferences_class_definevalue(c_, name, type, label, style, category, 0, getter,
                                             setter, flags);
    }
    // An application attribute shown under a preference's name.
    void forward(const char *name, const char *type, const char *label, const char *category,
                 const char *to, const char *style = nullptr,
                 method setter = as_method(forward_set)) {
        // The getter is fixed to forward_get, while a preference may bring its own setter, as
        // seteventinterval does to keep its lower limit.
        object *attr = value(name, type, label, category, style, as_method(forward_get), setter);
        // The definition may yield no attribute. Otherwise the target's name is attached to it as
        // a property, which forward_get and forward_set look up on each call.
        if (attr)
            object_addattr_format(attr, gensym("forward"), gensym("symbol"), 0, "s", gensym(to));
    }
    void property(const char *name, const char *prop, const char *type, const char *text) {
        // Finds the attribute by name, so the preference must be defined before its properties.
        class_attr_addattr_parse(c_, gensym(name), gensym(prop), gensym(type), 0, text);
    }
    // Choices shown as they are translated, the list quoted as one.
    void choices(const char *name, std::initializer_list<const char *> labels) {
        std::string text;
        for (const char *label : labels) {
            if (!text.empty())
                text += ' ';
            // Each label is quoted separately because the finished text is parsed into atoms.
            // Unquoted, "System Default" would fall apart into two choices.
            text += quotestring(gensym_tr(label)->name);
        }
        property(name, "enumvals", "atom", text.c_str());
    }

private:
    qorclass *c_;
};

void define_options_to_tour(Definer &d) {
    // The one option in this group with a notifier; the others take effect when their module next
    // reads the byte.
    d.option("overdrive", "Overdrive", "Scheduler", &options.overdrive, 0,
             as_method(overdrive_changed));
    // A hidden option is still defined and can be set by name; the flag concerns its showing in
    // the window.
    d.option("autofixwidth", "Auto Fix Width", "Patching", &options.autofixwidth, kHidden);
    d.option("segpatchcords", "Segmented Patch Cords", "Patching", &options.segpatchcords);
    d.option("assistance", "Assistance Bubbles", "Patching", &options.assistance);
    d.option("layoutbubbles", "Layout Bubbles", "Patching", &options.layoutbubbles);
    d.option("autoconnectusesmouseposition", "Autoconnect Positions by Mouse", "Patching",
             &options.autoconnectusesmouseposition);
    d.option("patchingmechanics", "Enable Patching Mechanics", "Patching",
             &options.patchingmechanics);
    d.option("qoratstartup", "Qor Console at Startup", "Windows", &options.qoratstartup, kHidden);
    d.option("filebrowseratstartup", "File Browser at Startup", "Browser",
             &options.filebrowseratstartup, kHidden);
    d.option("helpinlockedpatchers", "Help In Locked Patchers", "Assistance",
             &options.helpinlockedpatchers, kHidden);
    d.option("autoboxedit_patching", "Typing Edits Selected Box", "Patching",
             &options.autoboxedit_patching);
    d.option("selecttextonclick_patching", "Edit Box Text on Click", "Patching",
             &options.selecttextonclick_patching);
    d.option("probeenable", "Probing", "Debugging", &options.probeenable, kHidden);
    d.option("eventprobing", "Event Probing", "Debugging", &options.eventprobing, kHidden);
    d.option("disableschedstop", "Disable Scheduler Stopping", "Debugging",
             &options.disableschedstop, kHidden);
    d.option("startuptour", "Show Tour on Startup", "Interface", &options.startuptour, kHidden);
}

void define_scheduler_and_mixer(Definer &d) {
    // Scheduler and timer values are read live through getters, so the preference holds no second
    // copy that could go stale.
    d.value("setinterval", "float64", "Scheduler Interval (ms)", "Scheduler", nullptr,
            as_method(interval_get), as_method(interval_set));
    // Reads go through forward_get, but writes use eventinterval_set so that a zero or negative
    // interval cannot reach the application.
    d.forward("seteventinterval", "long", "Event Interval (ms)", "Scheduler", "eventinterval",
              nullptr, as_method(eventinterval_set));
    d.value("setslop", "float64", "Scheduler Slop (ms)", "Scheduler", nullptr,
            as_method(slop_get), as_method(slop_set));
    d.value("setpollthrottle", "long", "Poll Throttle", "Scheduler", nullptr,
            as_method(pollthrottle_get), as_method(pollthrottle_set));
    d.value("setqueuethrottle", "long", "Queue Throttle", "Scheduler", nullptr,
            as_method(queuethrottle_get), as_method(queuethrottle_set));
    d.value("setsysqelemthrottle", "long", "Redraw Queue Throttle", "Scheduler", nullptr,
            as_method(redrawthrottle_get), as_method(redrawthrottle_set));
    d.forward("setmixergbitmode", "long", "Enable Mixer Crossfade (Adds Latency)", "Mixer",
              "mixergbitmode", "enumindex");
    // With "enumindex" the stored long is a position in this list: 0 is Off, 1 is On, 2 is Auto.
    // Reordering the labels would change what saved files mean.
    d.choices("setmixergbitmode", {"Off", "On", "Auto"});
    d.property("setmixergbitmode", "basic", "long", "1");
    d.forward("setmixerlatency", "float64", "Mixer Crossfade Latency", "Mixer", "mixerlatency");
    d.forward("setmixerramptime", "float64", "Mixer Crossfade Ramp Time", "Mixer",
              "mixerramptime");
    d.forward("setmixerparallel", "long", "Enable Mixer Parallel Processing", "Mixer",
              "mixerparallel", "onoff");
    d.property("setmixerparallel", "basic", "long", "1");
}

void define_interface(Definer &d) {
    // Category names containing spaces carry their own quotes. The spelling has to match in each
    // definition for the preferences to share a category.
    d.value("defaultprojectsfolder", "symbol", "Default Folder for Projects",
            "\"Files and Folders\"", "filefolder", as_method(projectsfolder_get),
            as_method(projectsfolder_set));
    d.value("defaultq4ldevicesfolder", "symbol",
            "Default Folder for Qor for Rira Device Projects", "\"Files and Folders\"",
            "filefolder", as_method(devicesfolder_get), as_method(devicesfolder_set));
    d.forward("setscrollbarmode", "long", "Show Scroll Bars", "Interface", "scrollbarmode",
              "enumindex");
    // Stored by position, so 0 is Dynamically, 1 is Always and 2 is System Default.
    d.choices("setscrollbarmode", {"Dynamically", "Always", "System Default"});
    d.property("setscrollbarmode", "basic", "long", "1");
    d.forward("setarrowkeysscrollpatcher", "long", "Arrow Keys Scroll Patcher", "Interface",
              "arrowkeysscrollpatcher", "onoff");
    d.forward("setnativefontpanel", "long", "Native Font Panel", "Interface", "nativefontpanel",
              "onoff");
}

void define_all(qorclass *c) {
    // The helper lasts for this call only; what it defines belongs to the class. The order of the
    // calls below is the order of the list, so a new preference goes where it should appear.
    Definer d(c);
    d.value("export_dpi", "long", "Export Image Resolution (DPI)", "Interface", "enum");
    d.property("export_dpi", "enumvals", "atom", "72 96 150 300");
    define_options_to_tour(d);
    // The starting period of 33.333333 ms comes to about 30 refreshes a second.
    d.value("refreshrate", "float64", "Refresh Rate (ms)", "Scheduler", nullptr,
            as_method(refresh_get), as_method(refresh_set));
    d.option("autocompletionspace", "Space Bar Accepts Autocompletion", "Interface",
             &options.autocompletionspace);
    define_scheduler_and_mixer(d);
    define_interface(d);
    d.option("imprint_setdefaults", "Import Patches Using Default Values",
             "\"Files and Folders\"", &options.imprint_setdefaults, kHidden);
    d.value("qorurlproxyname", "symbol", "URL Proxy", "\"Files and Folders\"", nullptr,
            as_method(urlproxy_get), as_method(urlproxy_set));
    d.option("checkforupdates", "Check for updates automatically", "Interface",
             &options.checkforupdates, 0, as_method(ignore_change));
    d.option("restorewindows", "Restore Windows on Launch", "Interface", &options.restorewindows);
    d.value("crashrecovery", "symbol", "Recover Edits After Crash", "Interface", "enum");
    // These words are themselves the stored value, so they are not translated;
    // preferences_defaults sets "Ask" by the same spelling.
    d.property("crashrecovery", "enumvals", "atom", "Ask Always Never");
    // Has no getter, as the attribute keeps the value; the setter stores the bare application name
    // in place of a path.
    d.value("externaleditor", "symbol", "External Text Editor", "Interface", "application",
            nullptr, as_method(externaleditor_set));
    d.option("useexternaleditor", "Always use External Text Editor", "Interface",
             &options.useexternaleditor);
    d.value("videoengine", "symbol", "Video Engine", "Plivet", "enum");
    d.property("videoengine", "enumvals", "atom", "qt vidmod avf");
    // The setter stores the choice as usual and adds the restart notice when the video window
    // class is loaded.
    d.value("glengine", "symbol", "OpenGL Engine", "Plivet", "enum", nullptr,
            as_method(glengine_set));
    d.property("glengine", "enumvals", "atom", "gl2");
    d.value("defaultglcontext", "symbol", "Default GL Context", "Plivet");
    d.value("wiggletime", "long", "Patch Cord Wiggle Time (ms)", "Patching");
    // Templates are not kept yet: the only choice is none.
    d.value("default_template", "symbol", "Default Patcher Template", "\"Files and Folders\"",
            "enum");
    // Quoted so that a translation with a space in it remains a single choice.
    d.property("default_template", "enumvals", "atom", quotestring(gensym_tr("<none>")->name));
    d.property("default_template", "basic", "long", "1");
    d.option("showpatcherstyle", "Show Patcher Style", "Patching", &options.showpatcherstyle,
             kHidden);
    d.option("prioritizepatchlines", "Prioritize Patch Cords", "Patching",
             &options.prioritizepatchlines);
    d.option("savesingletons", "Add Patchers to Search Path on Save", "\"Files and Folders\"",
             &options.savesingletons);
    d.value("wheelzoomfactor", "float32", "Mouse Wheel Zoom Sensitivity", "Patching");
    d.value("vstscanmode", "long", "Audio Plug-In Scanning", "Audio", "enumindex");
    // Position 0 is the fast scan, which is what preferences_defaults selects.
    d.choices("vstscanmode", {"Minimal/Fast", "Complete/Slow"});
    // Kept out of the saved file because it shows a passing state. A restored text would also go
    // through scan_set, which starts a scan when the state is idle.
    d.value("vstscan", "symbol", "Full Scan", "Audio", "scanbutton", as_method(scan_get),
            as_method(scan_set), PREFERENCES_FLAG_DONTSAVE);
    d.option("constrainduplicates", "Keep Duplicated Objects in View", "Patching",
             &options.constrainduplicates);
    d.option("n4q_debug_log_enabled", "Enable Node for Qor Logging", "\"Node for Qor\"",
             &options.n4q_debug_log_enabled);
    // The three debug log preferences are numbered 1 to 3 in their category: the switch, the file
    // name, then the folder.
    d.property("n4q_debug_log_enabled", "order", "long", "1");
    d.value("n4q_debug_log_name", "symbol", "Debug Log Filename", "\"Node for Qor\"", "text",
            nullptr, as_method(symbol_or_empty_set));
    d.property("n4q_debug_log_name", "order", "long", "2");
    // Text that does not lead to an existing folder is replaced by the empty symbol when set.
    d.value("n4q_debug_log_folder", "symbol", "Debug Log Folder", "\"Node for Qor\"",
            "filefolder", nullptr, as_method(logfolder_set));
    d.property("n4q_debug_log_folder", "order", "long", "3");
}

} // namespace
} // namespace qor

void preferences_qorclass(qorclass *c) {
    // The attributes are defined first and the inspector is added to a class that already has
    // them.
    qor::define_all(c);
    qor::preferences_addinspector(c);
}

void preferences_defaults() {
    // Without an application object there is nothing to set, and the option bytes keep their
    // initial values.
    object *app = qor::preferences_object();
    if (!app)
        return;
    // Values are set by name through the attributes, so preferences_qorclass must have run on the
    // class before. The number 72 is one of the choices listed for export_dpi.
    object_attr_setlong(app, gensym("export_dpi"), 72);
    object_attr_setlong(app, gensym("wiggletime"), 350);
    object_attr_setfloat(app, gensym("wheelzoomfactor"), 75);
    object_attr_setchar(app, gensym("autocompletionspace"), 1);
    // A position in the scanning choices: 0 is "Minimal/Fast".
    object_attr_setlong(app, gensym("vstscanmode"), 0);
    object_attr_setsym(app, gensym("videoengine"), gensym("avf"));
    // Passes through glengine_set like a user's change, so the restart notice can appear here too
    // if the video window class is already loaded.
    object_attr_setsym(app, gensym("glengine"), gensym("gl2"));
    object_attr_setsym(app, gensym("defaultglcontext"), gensym(""));
    object_attr_setsym(app, gensym("crashrecovery"), gensym("Ask"));
    // Overdrive and the console option repeat the initial values of their bytes, which puts them
    // back if they were changed before the defaults are applied.
    object_attr_setchar(app, gensym("overdrive"), 0);
    object_attr_setchar(app, gensym("qoratstartup"), 1);
}
