/*
** docs/lessons/lesson_window.cpp
** The lesson window's class and life: made for a lesson and the work
** patcher's view, its generated patcher and boxes, its view in the drawer,
** the layout, the notices it hears, and its end with the work patcher.
*/
#include "docs/lessons/lesson_window.h"
#include "docs/lessons/scrubber.h"

#include "core/classes/class_record.h"
#include "dataview/command_update.h"
#include "patcher/patchers/generated_patcher.h"
#include "patcherview/view/patcherview_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/jbox.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/translation.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Stays null when the class could not be made; lessonwindow_new then returns null.
qorclass *s_lessonwindow_class = nullptr;
std::once_flag s_once;
symbol *ps_getplaystate = nullptr;
symbol *ps_lessonbrowser = nullptr;

symbol *sym(const char *name) { return gensym(name); }


// A name as box text: quoted when it holds a blank.
std::string boxword(const char *name) {
    // intro.mov passes unchanged, while my intro.mov gains quotes so that it stays one value among
    // the @ attributes of the box text.
    if (!std::strpbrk(name, " \t"))
        return name;
    return std::string("\"") + name + "\"";
}

// Attaching is what brings an object's notices to lessonwindow_notify. A null object is skipped,
// so callers can pass on the result of a failed creation.
void attach(_lessonwindow *x, object *o, const char *space) {
    if (o)
        object_attach_byptr_register(x, o, sym(space));
}

// Accepts null because a web lesson has no scrubber, play or replay button, yet lessonwindow_free
// runs through all of them.
void detach(_lessonwindow *x, object *o) {
    if (o)
        object_detach_byptr(x, o);
}

// The box starts off screen at -100, -100 and gets its real place from lessonwindow_resized. A
// null linked leaves the text colour to the caller.
object *comment(_lessonwindow *x, double fontsize, const char *linked) {
    object *box = newobject_sprintf(x->patcher, "@qorclass comment @patching_rect -100. -100. 100. 20. "
                                                "@fontsize %g @fontname %s",
                                    fontsize, boxword(qor::lesson_fontname()).c_str());
    if (box && linked)
        jcolor_linkcolor(box, sym(linked), sym("textcolor"));
    return box;
}

object *button(_lessonwindow *x, const char *file, const char *hint) {
    object *box = newobject_sprintf(x->patcher,
                                    "@qorclass svgcolor @patching_rect -100. -100. 21. 21. @draggable 0 "
                                    "@filename %s @hint \"%s\"",
                                    file, str_tr(hint));
    // Without this the button's mouseup would not reach lessonwindow_notify, where presses are
    // turned into moves.
    attach(x, box, "box");
    return box;
}

void makepatcher(_lessonwindow *x) {
    // White stands in should the colour lookup leave bg untouched.
    jrgba bg{1, 1, 1, 1};
    jcolor_getcolor(sym("browser_background"), &bg, nullptr);
    dictionary *d = dictionary_sprintf("@defrect %.6f %.6f %.6f %.6f @title Lesson @bgcolor %.6f %.6f %.6f "
                                       "%.6f @presentation 0 @noedit 1 @toolbarid lessonwindow",
                                       600., 100., 250., 600., bg.red, bg.green, bg.blue, bg.alpha);
    x->patcher = d ? qor::generated_patcher_new(d) : nullptr;
    if (!x->patcher)
        return;
    object_attr_setchar(x->patcher, sym("locked"), 1);
    // Scrolling is off because lessonwindow_resized fits the boxes to the view's size.
    object_attr_setchar(x->patcher, sym("enablehscroll"), 0);
    object_attr_setchar(x->patcher, sym("enablevscroll"), 0);
}

void makeobjects(_lessonwindow *x) {
    x->titlebox = comment(x, 14, "qorwindow_posttext");
    x->stepcounter = comment(x, 12, "qorwindow_posttext");
    x->steptext = comment(x, 12, "toolbar_enabled_off");
}

// The movie beside the lesson file by its full name, else the name for the
// search path.
std::string movie_name(_lesson *l) {
    // A full name is used only when the file exists beside the lesson and its path can be
    // converted; otherwise the bare name is returned.
    char full[PATH_CHARS_MAX] = "";
    if (path_exists(l->path, l->movie->name) &&
        path_toabsolutesystempath(l->path, l->movie->name, full) == QERR_NONE)
        return full;
    return l->movie->name;
}

void makemovieobjects(_lessonwindow *x) {
    x->scrubber = newobject_sprintf(x->patcher, "@qorclass scrubber @patching_rect -100. -100. 200. 10.");
    attach(x, x->scrubber, "box");
    jrgba range{1, 1, 1, 1};
    jcolor_getcolor(sym("lesson_range"), &range, nullptr);
    // The size of 200 has to match the factor in lessonwindow_updateforstep, which scales a step's
    // start and stop to 0 to 200. The bar ignores clicks because it shares its rectangle with the
    // scrubber, which takes the mouse.
    x->rangebar = newobject_sprintf(x->patcher,
                                    "@qorclass rslider @patching_rect -100. -100. 200. 27. @bgcolor 0 0 0 0 "
                                    "@color %.2f %.2f %.2f %.2f @ignoreclick 1 @min 0 @size 200 @hint \"%s\"",
                                    range.red, range.green, range.blue, range.alpha, str_tr("Scrub Video"));
    x->prevbutton = button(x, "rewind.svg", "Previous Step");
    x->nextbutton = button(x, "ffwd.svg", "Next Step");
    x->playbutton = button(x, "roundplay.svg", "Play / Pause");
    x->replaybutton = button(x, "replay.svg", "Replay");
    x->content = newobject_sprintf(x->patcher,
                                   "@qorclass imovie @patching_rect -100. -100. 320. 240. @name %s @border 0 "
                                   "@autofit 1",
                                   boxword(movie_name(x->lessonobj).c_str()).c_str());
    // No theme colour is linked here; the text is set to plain white below.
    x->timedisplay = comment(x, 12, nullptr);
    if (x->timedisplay) {
        const double white[4] = {1, 1, 1, 1};
        object_attr_setdouble_array(x->timedisplay, sym("textcolor"), 4, white);
        object_attr_setlong(x->timedisplay, sym("textjustification"), 2);
    }
}

void makehtmlobjects(_lessonwindow *x) {
    x->prevbutton = button(x, "backarrow.svg", "Previous Step");
    x->nextbutton = button(x, "fwdarrow.svg", "Next Step");
    x->content = newobject_sprintf(x->patcher, "@qorclass jweb @patching_rect -100. -100. 320. 240.");
    // Has to follow the creation of content, since lessonwindow_loadurl does nothing without it.
    qor::lessonwindow_loadurl(x, x->lessonobj->htmlintro);
}

// Replaces the view if one exists. The old one is detached before it is freed, so its "free"
// notice does not come back to this window. Returns null when there is no patcher or the view
// cannot be made.
void *makepatcherview(_lessonwindow *x, qlong indrawer) {
    if (x->view) {
        detach(x, x->view);
        object_free(x->view);
        x->view = nullptr;
    }
    if (!x->patcher)
        return nullptr;
    x->view = qor::patcherview_make(x->patcher, nullptr, indrawer ? 1 : 0);
    if (!x->view)
        return nullptr;
    attach(x, x->view, "nobox");
    object_attr_setobj(x->view, sym("owner"), x);
    // Stores the view with the work patcher under this key, so that it can be looked up from
    // there.
    if (x->workpatcher)
        object_obex_storeflags(x->workpatcher, sym("##lessonview##"), x->view, 1);
    return x->view;
}


void show_first_step(_lessonwindow *x) { qor::lessonwindow_updateforstep(x); }

// Starts the tick and settles the duration and the last step's end. It runs before
// initializecontent queues the first step, because showing a step reads both values. It relies on
// at least one step, which lessonwindow_new checks.
void start(_lessonwindow *x) {
    _lesson *l = x->lessonobj;
    clock_delay(x->tickclock, 0);
    // The value a web lesson keeps, and a movie lesson whose content box could not be made.
    x->duration = 100;
    if (l->hasmovie && x->content) {
        double ms = 0;
        object_method(x->content, sym("getdurationms"), &ms);
        x->duration = ms;
    }
    // playing is 0 or 1 and so cannot equal 255, and time does not run below 0; the first update
    // therefore draws both the play state and the time.
    x->shownplaying = 255;
    x->showntime = -1;
    _lessonstep &last = l->steps[l->stepcount - 1];
    // A stop of -1 means up to the end: a movie of 90000 ms gives 89999. The value is written into
    // the lesson itself, so it outlasts this window.
    if (last.stop == -1)
        last.stop = x->duration - 1;
    qor::lessonwindow_update(x);
}

void initializecontent(_lessonwindow *x) {
    const std::string title = x->lessonobj->description ? x->lessonobj->description : "";
    atom a;
    atom_setsym(&a, sym(title.c_str()));
    if (x->titlebox)
        object_method_typed(x->titlebox, sym("set"), 1, &a, nullptr);
    qor::lessonwindow_remap(x->replaybutton, true, "patcherbrowser_results_textcolor");
    qor::lessonwindow_remap(x->playbutton, true, "lesson_button_background");
    x->step = 0;
    // The first step is shown later from the queue, once lessonwindow_new has finished building
    // and placing the boxes.
    if (x->showqelem)
        qelem_set(x->showqelem);
}

// The work patcher went: the lesson is no longer in progress, and the
// window ends with it.
void workpatcher_freed(_lessonwindow *x) {
    // Taken off first, so that the view's own notices no longer arrive while the window is being
    // ended.
    detach(x, x->view);
    if (_lesson *l = x->lessonobj) {
        // Only the window the lesson currently points to may clear these fields; if the lesson has
        // since been given another window, that one keeps its state.
        if (l->window == &x->ob) {
            l->window = nullptr;
            l->workview = nullptr;
            l->workpatcher = nullptr;
        }
        // Sent after workpatcher is cleared, so a client that asks lesson_status in response no
        // longer gets 3 for this patcher.
        qor::lesson_statuschanged(l);
    }
    // Both pointers are cleared so that lessonwindow_free does not detach from, or set an
    // attribute on, objects that are going away.
    x->workpatcher = nullptr;
    x->ownerpatcherview = nullptr;
    // Runs lessonwindow_free, so x must not be touched after this line.
    object_free(x);
}

void *lessonwindow_notify(_lessonwindow *x, symbol *, symbol *msg, void *sender, void *data) {
    // Freeing the parts can send notices back here; they are ignored once teardown has begun.
    if (x->freeing)
        return nullptr;
    // Pointers to a freed panel or view are dropped so that lessonwindow_free does not free them
    // again. After the work patcher's notice x itself is gone, which is why this branch returns
    // without reading it.
    if (msg == sym("free")) {
        if (sender == x->workpatcher)
            workpatcher_freed(x);
        else if (sender == x->desc)
            x->desc = nullptr;
        else if (sender == x->view)
            x->view = nullptr;
        return nullptr;
    }
    // A drawer that is resized or shown again changes rect or visible, and either one lays the
    // boxes out anew.
    if (msg == sym("attr_modified") && sender == x->view && data) {
        symbol *name = static_cast<symbol *>(object_method(data, sym("getname")));
        if (name == sym("rect") || name == sym("visible"))
            qor::lessonwindow_resized(x);
        return nullptr;
    }
    if (sender == x->scrubber && msg != sym("free"))
        qor::lessonwindow_scrub(x, msg);
    else if (msg == sym("mouseup")) {
        // Next passes 0, so a paused movie jumps to the new step and stays paused; replay passes 1
        // and sets it running.
        if (sender == x->prevbutton)
            qor::lessonwindow_prev(x);
        else if (sender == x->playbutton)
            qor::lessonwindow_playpause(x);
        else if (sender == x->nextbutton)
            qor::lessonwindow_next(x, 0);
        else if (sender == x->replaybutton)
            qor::lessonwindow_replay(x, 1);
    }
    return nullptr;
}

void lessonwindow_free(_lessonwindow *x) {
    // Set before anything is released, so that lessonwindow_notify turns away the notices caused
    // below.
    x->freeing = 1;
    // The clock goes before the queue element, because its callback sets that element and re-arms
    // the clock.
    if (x->tickclock) {
        clock_unset(x->tickclock);
        object_free(x->tickclock);
    }
    if (x->tickqelem)
        qelem_free(x->tickqelem);
    if (x->showqelem)
        qelem_free(x->showqelem);
    if (x->desc) {
        detach(x, x->desc);
        object_free(x->desc);
    }
    // These boxes are only detached here; they sit in the generated patcher, which is freed
    // further down.
    for (object *o : {x->scrubber, x->prevbutton, x->nextbutton, x->playbutton, x->replaybutton})
        detach(x, o);
    detach(x, x->workpatcher);
    // The owner view may have been given another caption owner meanwhile, so the attribute is
    // cleared only if it still names this window.
    if (x->ownerpatcherview && object_attr_getobj(x->ownerpatcherview, sym("captionowner")) == x)
        object_attr_setobj(x->ownerpatcherview, sym("captionowner"), nullptr);
    // The view is freed before the patcher it shows.
    if (x->view) {
        detach(x, x->view);
        object_free(x->view);
    }
    if (x->patcher)
        object_free(x->patcher);
    if (_lesson *l = x->lessonobj) {
        if (l->window == &x->ob)
            l->window = nullptr;
        // Gives back the hold taken in lessonwindow_new. It comes last because the lesson is still
        // read just above.
        qor::lesson_letgo(l);
    }
}

// ---- commands ----

qlong lessonwindow_autostop(_lessonwindow *x, symbol *, void *, void *, void *) {
    // lessonwindow_checkautostop reads this flag: 1 pauses the movie at the end of a step, 0 lets
    // it run on into the next.
    x->autostop = x->autostop ? 0 : 1;
    return 1;
}

qlong lessonwindow_autostop_enable(_lessonwindow *x, symbol *name) {
    // The hook may be absent; the item then gets no check mark but stays enabled.
    if (auto set = qor::interface_hooks().jmenu_command_setstate)
        set(name, x->autostop ? 1 : 0);
    return 1;
}

qlong lessonwindow_related(_lessonwindow *, symbol *, void *, void *, void *) { return 1; }
qlong lessonwindow_related_enable(_lessonwindow *, symbol *) { return 0; }

// Returns 1 whether or not there was an answer to open. The enable function below tests the same
// condition, so the command is offered only when endpatcher has a name.
qlong lessonwindow_showanswer(_lessonwindow *x, symbol *, void *, void *, void *) {
    symbol *answer = x->lessonobj ? x->lessonobj->endpatcher : nullptr;
    if (!answer || !answer->name[0])
        return 1;
    // The array size and the count given to nameload_unique have to stay equal.
    atom args[9];
    qor::lesson_defaultarguments(args);
    // An answer already open comes forward instead of a second copy.
    qor::LessonFolderScope beside(x->lessonobj->path);
    if (object *open = nameload_unique(answer->name, 9, args, 1, 1))
        object_method(open, sym("vis"));
    return 1;
}

qlong lessonwindow_showanswer_enable(_lessonwindow *x, symbol *) {
    symbol *answer = x->lessonobj ? x->lessonobj->endpatcher : nullptr;
    return answer && answer->name[0] ? 1 : 0;
}

void *lessonwindow_updatecommand(_lessonwindow *x, object *command, qlong *handled) {
    return qor::controller_updatecommand(&x->ob, command, handled);
}

void *lessonwindow_caption(_lessonwindow *, symbol *item, qlong state, symbol **caption) {
    // Other items leave *caption as it was, and the result is null either way.
    if (item == ps_lessonbrowser && caption)
        *caption = gensym_tr(state ? "Hide Lesson" : "Show Lesson");
    return nullptr;
}

void *lessonwindow_makepatcherview_method(_lessonwindow *x, qlong flag) { return makepatcherview(x, flag); }

void tick_clock(_lessonwindow *x) { qor::lessonwindow_tick(x); }
void tick_qelem(_lessonwindow *x) { qor::lessonwindow_qfn(x); }

// No constructor is registered: windows are allocated directly in lessonwindow_new, which also
// fills the fields.
void make_class() {
    qorclass *c = class_new("lessonwindow", nullptr, qor::as_method(lessonwindow_free), sizeof(_lessonwindow),
                            nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(lessonwindow_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(lessonwindow_updatecommand), "updatecommand", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(lessonwindow_makepatcherview_method), "makepatcherview", ATOM_CANT, 0);
    class_addcommand(c, qor::as_method(lessonwindow_autostop), qor::as_method(lessonwindow_autostop_enable),
                     nullptr, sym("autostop"));
    class_addcommand(c, qor::as_method(lessonwindow_related), qor::as_method(lessonwindow_related_enable),
                     nullptr, sym("lesson_related"));
    class_addcommand(c, qor::as_method(lessonwindow_showanswer), qor::as_method(lessonwindow_showanswer_enable),
                     nullptr, sym("showanswer"));
    class_addmethod(c, qor::as_method(lessonwindow_caption), "caption", ATOM_CANT, 0);
    // view and ownerpatcherview can be read as attributes but not set from outside, since this
    // code pairs them with attachments and owner links.
    class_addattr(c, attr_offset_new(sym("view"), sym("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(_lessonwindow, view)));
    class_addattr(c, attr_offset_new(sym("ownerpatcherview"), sym("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     nullptr, nullptr, offsetof(_lessonwindow, ownerpatcherview)));
    class_register(sym("nobox"), c);
    s_lessonwindow_class = c;
    ps_getplaystate = sym("getplaystate");
    ps_lessonbrowser = sym("lessonbrowser");
}

} // namespace

void lessondesc_initclass();

extern "C" {

// Safe to call repeatedly, as lessonwindow_new does for each window; the body runs once.
void lessonwindow_initclass(void) {
    std::call_once(s_once, [] {
        lesson_initclass();
        make_class();
        scrubber_initclass();
        lessondesc_initclass();
    });
}

} // extern "C"

namespace qor {

// Builds in a fixed order: fields and callbacks, the patcher, its boxes, the view, then the
// content. Returns null for a lesson without steps, because later code indexes steps[step] without
// a check.
object *lessonwindow_new(_lesson *lesson, object *ownerview) {
    lessonwindow_initclass();
    if (!s_lessonwindow_class || !lesson || lesson->stepcount < 1 || !lesson->steps)
        return nullptr;
    auto *x = static_cast<_lessonwindow *>(object_alloc(s_lessonwindow_class));
    if (!x)
        return nullptr;
    x->lessonobj = lesson;
    // Keeps the lesson alive as long as the window; lessonwindow_free lets it go.
    lesson_hold(lesson);
    x->viewrect = {600, 100, 250, 600};
    x->autostop = 1;
    x->tickclock = clock_new(x, reinterpret_cast<clockfn>(tick_clock));
    x->tickqelem = qelem_new(x, reinterpret_cast<qelemfn>(tick_qelem));
    x->showqelem = qelem_new(x, reinterpret_cast<qelemfn>(show_first_step));
    x->intro = 1;
    x->shownplaying = 255;
    x->showntime = -1;
    if (ownerview) {
        x->workpatcher = patcherview_get_patcher(ownerview);
        // Lets the window hear the work patcher's "free", which is what ends the window.
        attach(x, x->workpatcher, "nobox");
    }
    makepatcher(x);
    x->ownerpatcherview = ownerview;
    makeobjects(x);
    if (lesson->hasmovie)
        makemovieobjects(x);
    else
        makehtmlobjects(x);
    if (ownerview) {
        makepatcherview(x, 1);
        object_attr_setobj(ownerview, sym("captionowner"), x);
    } else {
        // The window has to be opened before its first view is asked for; that view then gets the
        // same attachment and owner as one in a drawer.
        object_method(x->patcher, sym("vis"));
        x->view = jpatcher_get_firstview(x->patcher);
        if (x->view) {
            attach(x, x->view, "nobox");
            object_attr_setobj(x->view, sym("owner"), x);
        }
    }
    start(x);
    initializecontent(x);
    lessonwindow_resized(x);
    return &x->ob;
}

// Stacks the boxes from the top down: title 36 high, content, counter and time 24, controls 50,
// and the step text in what remains. Boxes the lesson kind lacks are null and are skipped by
// place.
void lessonwindow_resized(_lessonwindow *x) {
    if (!x->view)
        return;
    qrect r{};
    patcherview_get_rect(x->view, &r);
    x->viewrect = r;
    const double W = r.width, H = r.height;
    // The proportions used for a web page, and for a movie that does not report its size.
    double mw = 640, mh = 800;
    const bool movie = x->lessonobj->hasmovie;
    if (movie && x->content) {
        qlong dim[2] = {0, 0};
        if (object_attr_getlong_array(x->content, sym("moviedim"), 2, dim) == 2 && dim[0] > 0 && dim[1] > 0)
            mw = double(dim[0]), mh = double(dim[1]);
    }
    auto place = [](object *box, double px, double py, double pw, double ph) {
        if (!box)
            return;
        const qrect at{px, py, pw, ph};
        jbox_set_patching_rect(box, &at);
    };
    place(x->titlebox, 0, 0, W, 36);
    // The content takes the full width at its own proportions: a 640 by 480 movie in a view 250
    // wide is 187.5 high.
    double h = mh * W / mw, cw = W;
    // At least 98 stays free under the content: 24 for the counter, 50 for the controls and 24 for
    // text. In a 400 by 400 view a 640 by 480 movie would be 300 high and leave 64, so it becomes
    // 266 high (400 - 134) and 354 wide. A web page keeps the full width.
    if (H - (36 + h) < 98) {
        h = H - 134;
        if (movie)
            cw = double(qlong(mw * h / mh));
    }
    place(x->content, 0, 36, cw, h);
    const double y1 = 36 + h;
    place(x->stepcounter, 0, y1, W / 2, 24);
    place(x->timedisplay, W / 2, y1, W / 2, 24);
    const double y2 = y1 + 24;
    // The bar and the scrubber get the same rectangle, so the step's span lines up with the
    // scrubber's position.
    place(x->rangebar, 100, y2 + 8, W - 200, 27);
    place(x->scrubber, 100, y2 + 8, W - 200, 27);
    place(x->prevbutton, 14.5, y2 + 11, 21, 21);
    place(x->nextbutton, W - 85.5, y2 + 11, 21, 21);
    place(x->replaybutton, W - 35.5, y2 + 11, 21, 21);
    place(x->playbutton, 50, y2, 42, 42);
    place(x->steptext, 0, y2 + 50, W, H - (y2 + 50));
}

// Clearing the dirty flag first lets the patcher close without asking to save, so unsaved work is
// dropped. If the close frees the patcher, its notice frees this window too, so callers should not
// use x afterwards.
void lessonwindow_closeworkpatcher(_lessonwindow *x) {
    if (!x->workpatcher)
        return;
    jpatcher_set_dirty(x->workpatcher, 0);
    object_method(x->workpatcher, sym("wclose"));
}

// Goes through the lesson's workview, not the window's own view; without one nothing happens.
void lessonwindow_saveworkpatcher(_lessonwindow *x) {
    if (x->lessonobj && x->lessonobj->workview)
        object_method(x->lessonobj->workview, sym("windsaveas"));
}

} // namespace qor
