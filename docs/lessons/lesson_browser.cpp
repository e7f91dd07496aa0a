/*
** docs/lessons/lesson_browser.cpp
** The lesson browser "lessonbrowser": its sidebar patcher (a header and a
** bar of squares per level, the topic menu and the lesson list), the
** layout, the topic filter, the notices of its boxes and of the lesson
** supervisor, its commands, and the sidebar of a window that the view's
** "lessonbrowser" command opens and closes.
*/
#include "docs/lessons/lesson_browser.h"
#include "docs/lessons/lesson_bubble.h"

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
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <string>

namespace {

// Builds and runs the lesson sidebar of a window. lessonbrowser_toggle finds or makes the browser
// for a root view, and lessonbrowser_make builds the patcher, opens a view on it and fills it.
// Data runs from the shared catalogue into two selections: the lessons per level, drawn as
// squares, and the topic-filtered list that the list box shows. Notices from the view, the boxes,
// the window and the supervisor all arrive in lessonbrowser_notify, which filters, lays out or
// frees again. The class has to be set up through lessonbrowser_initclass before a browser can be
// made.
qorclass *s_lessonbrowser_class = nullptr;
std::once_flag s_once;
// Indexed by lesson level, 0 to 2. Filled once during class set-up, so the texts are there before
// build_sidebar and lessonbrowser_resizelevel read them.
std::string s_levelheader[3];
// The sidebar of each window, by the root view it shows beside.
std::map<object *, _lessonbrowser *> s_sidebars;
constexpr qlong kSidebarWidth = 320;

symbol *sym(const char *name) { return gensym(name); }

void lessonbrowser_initlevelheaders() {
    static const char *const texts[] = {"Getting Started wth Qor", "Building Projects", "Specialized Topics"};
    for (int i = 0; i < 3; ++i)
        s_levelheader[i] = str_tr(texts[i]);
}

// Also clears "hidden", so a box that hide() put away comes back as soon as the layout gives it a
// place. A null box is skipped, because creating a box may have failed.
void place(object *box, double x, double y, double w, double h) {
    if (!box)
        return;
    const qrect r{x, y, w, h};
    jbox_set_patching_rect(box, &r);
    object_attr_setchar(box, sym("hidden"), 0);
}

void hide(object *box) {
    if (box)
        object_attr_setchar(box, sym("hidden"), 1);
}

// Refills lists->filtered in place from the whole catalogue, keeping its order. The vector holds
// plain pointers and holds no lesson alive. A null or empty topic lets every lesson pass. The list
// box is not told here, so callers follow up with refresh_list or lessonbrowser_refresh.
void lessonbrowser_filter(_lessonbrowser *x) {
    auto &filtered = x->lists->filtered;
    filtered.clear();
    const bool all = !x->topic || !x->topic->name[0];
    for (_lesson *l : qor::lessonbrowser_catalogue())
        if (all || lesson_hastopic(l, x->topic))
            filtered.push_back(l);
}

// Collects the lessons of one level and rebuilds its row of squares. It reads the catalogue and
// not lists->filtered, so the chosen topic narrows the list box but leaves the squares alone.
void lessonbrowser_updatelevel(_lessonbrowser *x, int level) {
    qor::LessonLevel &lv = x->lists->levels[level];
    lv.lessons.clear();
    // The catalogue is in the browser's order already.
    for (_lesson *l : qor::lessonbrowser_catalogue())
        if (l->level == level)
            lv.lessons.push_back(l);
    // The lessons are gathered before this test because the layout and lesson_at use them even
    // when the bar could not be made.
    if (!lv.bar)
        return;
    object_method(lv.bar, sym("clear"));
    for (size_t k = 0; k < lv.lessons.size(); ++k) {
        // A square is named by its position in lv.lessons, so the index the bar reports later
        // leads straight back to the lesson through lesson_at.
        char name[32];
        std::snprintf(name, sizeof name, "%ld", long(k));
        atom a[4];
        atom_setsym(a, sym(name));
        // Squares are 16 wide and start 21 apart, which leaves a gap of 5: square 0 spans 0 to 16,
        // square 2 spans 42 to 58.
        atom_setfloat(a + 1, 21.0 * double(k));
        atom_setfloat(a + 2, 21.0 * double(k) + 16);
        atom_setlong(a + 3, -1);
        object_method_typed(lv.bar, sym("addrect"), 4, a, nullptr);
        qlong state = 0;
        lesson_status(lv.lessons[k], nullptr, &state);
        atom s[2];
        atom_setsym(s, sym(name));
        // The bar counts states from 1, so state 0 is sent as 1. lessonbrowser_getstate adds the
        // same one, and the two must stay in step.
        atom_setlong(s + 1, state + 1);
        object_method_typed(lv.bar, sym("set"), 2, s, nullptr);
    }
}

// Sets one level at height y: a header 27 high, as wide as its measured text plus 5, with the bar
// of 16 right below it. Together they take 43, which fits the step of 46 that
// lessonbrowser_resized adds per level. The font size here matches the 14 that build_sidebar gives
// the header.
void lessonbrowser_resizelevel(_lessonbrowser *x, int level, double W, double y) {
    qor::LessonLevel &lv = x->lists->levels[level];
    double tw = 0, th = 0;
    if (t_jfont *font =
            jfont_create(qor::lesson_fontname(), JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 14)) {
        jfont_text_measure(font, s_levelheader[level].c_str(), &tw, &th);
        jfont_destroy(font);
    }
    place(lv.header, 15, y, tw + 5, 27);
    place(lv.bar, 20, y + 27, W - 20, 16);
}

// Refills the menu with "All" and then the topics, and reports the number of topics through count.
// With no topics the menu stays empty, without even "All", and the caller hides it.
void lessonbrowser_listtopics(_lessonbrowser *x, qlong *count) {
    object_method(x->topicmenu, sym("clear"));
    symbol **topics = nullptr;
    lesson_gettopics(count, &topics);
    if (*count > 0 && topics) {
        atom a;
        atom_setsym(&a, gensym_tr("All"));
        object_method_typed(x->topicmenu, sym("append"), 1, &a, nullptr);
        for (qlong i = 0; i < *count; ++i) {
            atom_setsym(&a, topics[i]);
            object_method_typed(x->topicmenu, sym("append"), 1, &a, nullptr);
        }
        // Keeps the chosen topic shown across the refill.
        object_attr_setsym(x->topicmenu, sym("activename"),
                           x->topic && x->topic->name[0] ? x->topic : gensym_tr("All"));
    }
    // The array from lesson_gettopics belongs to the caller; the symbols in it are not freed.
    sysmem_freeptr(topics);
}

// Stacks the boxes from top to bottom, and a level without lessons takes no room. With all three
// levels filled, y goes 6, 52, 98 and ends at 144; the topic row then sits near 168 and the list
// starts at 208, or at 168 when there are no topics. Needs lv.lessons to be current, so
// lessonbrowser_updatelevel comes first.
void lessonbrowser_resized(_lessonbrowser *x) {
    if (!x->view || !x->lists)
        return;
    qrect r{};
    patcherview_get_rect(x->view, &r);
    x->viewrect = r;
    const double W = r.width, H = r.height;
    double y = 6;
    for (int level = 0; level < 3; ++level) {
        if (!x->lists->levels[level].lessons.empty()) {
            lessonbrowser_resizelevel(x, level, W, y);
            y += 46;
        } else {
            hide(x->lists->levels[level].header);
            hide(x->lists->levels[level].bar);
        }
    }
    qlong topics = 0;
    if (x->topicmenu)
        lessonbrowser_listtopics(x, &topics);
    double top = y + 24;
    if (topics > 0) {
        place(x->topicslabel, 15, y + 24, 95, 20);
        place(x->topicmenu, 110, y + 23, 150, 20);
        top = y + 64;
    } else {
        hide(x->topicslabel);
        hide(x->topicmenu);
    }
    place(x->listbox, 0, top, W, H - top);
}

void refresh_list(_lessonbrowser *x) {
    if (x->listbox) {
        object_method(x->listbox, sym("refresh"));
        jbox_redraw(reinterpret_cast<jbox *>(x->listbox));
    }
}

// The levels are collected first because the layout hides those that are empty. The filtered list
// is not recomputed here; lessonbrowser_notify, lessonbrowser_make and lessonbrowser_toggle run
// lessonbrowser_filter just before.
void lessonbrowser_refresh(_lessonbrowser *x) {
    for (int level = 0; level < 3; ++level)
        lessonbrowser_updatelevel(x, level);
    lessonbrowser_resized(x);
    refresh_list(x);
}

// Searches by browser and not by view, so it also works once ownerpatcherview has been cleared,
// and does nothing for a browser that was never entered.
void forget_sidebar(_lessonbrowser *x) {
    for (auto it = s_sidebars.begin(); it != s_sidebars.end();)
        it = it->second == x ? s_sidebars.erase(it) : std::next(it);
}

// Puts the free on the low-priority queue. The callers are inside a notification to this very
// browser, which must outlive the call.
void free_later(_lessonbrowser *x) {
    defer_low(
        x, [](void *b, symbol *, short, atom *) { object_free(b); }, nullptr, 0, nullptr);
}

// Answers 0 for an unknown bar as well as for the first one, so a caller that can't be sure of the
// sender has to compare the bar again, as lessonbrowser_notify does.
int level_of_bar(_lessonbrowser *x, void *bar) {
    for (int level = 0; level < 3; ++level)
        if (x->lists->levels[level].bar == bar)
            return level;
    return 0;
}

// Null for an index outside the level's lessons, including the -1 a bar gives when no square is
// under the mouse.
_lesson *lesson_at(_lessonbrowser *x, int level, qlong index) {
    const auto &lessons = x->lists->levels[level].lessons;
    return index >= 0 && size_t(index) < lessons.size() ? lessons[size_t(index)] : nullptr;
}

// Receives the notices of everything the browser attached itself to and sorts them by message,
// then by sender. Without lists there is nothing to update, so it leaves at once.
void *lessonbrowser_notify(_lessonbrowser *x, symbol *, symbol *msg, void *sender, void *data) {
    if (!x->lists)
        return nullptr;
    if (msg == sym("free")) {
        if (sender == x->patcher) {
            if (x->view)
                object_detach_byptr(x, x->view);
            object_detach_byptr(x, x->patcher);
            // Cleared so that lessonbrowser_free, which runs later from the queue, does not touch
            // the patcher that is going away now.
            x->patcher = x->view = nullptr;
            free_later(x);
        } else if (sender == x->ownerpatcherview) {
            // The window goes, and its sidebar with it.
            object_detach_byptr(x, x->ownerpatcherview);
            x->ownerpatcherview = nullptr;
            // Dropped from the map right away and not with the deferred free: until then a lookup
            // by this view would still find a browser that is about to go.
            forget_sidebar(x);
            free_later(x);
        } else if (sender == x->view) {
            x->view = nullptr;
        }
        return nullptr;
    }
    // For this message data is the attribute object, which is asked for its name. A change of size
    // or visibility lays the boxes out again; becoming visible also filters anew, since topics or
    // lessons may have changed while the sidebar was hidden.
    if (msg == sym("attr_modified") && sender && sender == x->view && data) {
        symbol *name = static_cast<symbol *>(object_method(data, sym("getname")));
        if (name == sym("rect") || name == sym("visible"))
            lessonbrowser_resized(x);
        if (name == sym("visible") && object_attr_getlong(x->view, sym("visible"))) {
            lessonbrowser_filter(x);
            refresh_list(x);
        }
        return nullptr;
    }
    if (msg == sym("modified") && sender && sender == x->topicmenu) {
        symbol *active = object_attr_getsym(x->topicmenu, sym("activename"));
        // The translated "All" is turned into the empty symbol, which lessonbrowser_filter takes
        // as no filter. Comparing pointers is enough because symbols are unique per name.
        x->topic = !active || active == gensym_tr("All") ? sym("") : active;
        lessonbrowser_filter(x);
        refresh_list(x);
        return nullptr;
    }
    if (msg == sym("rectbar_click") || msg == sym("rectbar_track")) {
        const int level = level_of_bar(x, sender);
        // Needed because level_of_bar falls back to level 0, which would otherwise let a foreign
        // sender act on the first level's lessons.
        if (x->lists->levels[level].bar != sender)
            return nullptr;
        const qlong index = object_attr_getlong(sender, sym("mouseover"));
        if (msg == sym("rectbar_click")) {
            _lesson *l = index != -1 ? lesson_at(x, level, index) : nullptr;
            // A click on the square of a remote lesson does nothing.
            if (l && !l->remote)
                lesson_show(l);
        } else if (index == -1) {
            // The mouse is over the bar but between or beyond the squares, so the bubble goes.
            lessonbrowser_deletebubble(x);
        } else if (_lesson *l = lesson_at(x, level, index)) {
            lessonbrowser_track(x, static_cast<object *>(data), level, index, l);
        }
        return nullptr;
    }
    if (msg == sym("lesson_status_changed")) {
        // A changed state alters the colour of squares and a changed catalogue alters which
        // lessons exist, so both selections are built again.
        lessonbrowser_filter(x);
        lessonbrowser_refresh(x);
    }
    return nullptr;
}

// Gives a square's state counted from 1, so a lesson in state 2 answers 3, which stands for
// "color3". A level outside 0 to 2 or an index without a lesson answers 1, the same as state 0.
qlong lessonbrowser_getstate(_lessonbrowser *x, qlong level, qlong index) {
    _lesson *l = level >= 0 && level < 3 && x->lists ? lesson_at(x, int(level), index) : nullptr;
    if (!l)
        return 1;
    qlong state = 0;
    lesson_status(l, nullptr, &state);
    return state + 1;
}

// Replaces the browser's view. The old one is detached before it is freed, so its "free" notice
// does not come back here. Returns null when there is no patcher or no view could be made, and
// lessonbrowser_toggle checks x->view for that.
void *lessonbrowser_makepatcherview(_lessonbrowser *x, symbol *name) {
    if (x->view) {
        object_detach_byptr(x, x->view);
        object_free(x->view);
        x->view = nullptr;
    }
    if (!x->patcher)
        return nullptr;
    x->view = qor::patcherview_make(x->patcher, nullptr, 1);
    if (!x->view)
        return nullptr;
    if (name && name->name[0])
        object_attr_setsym(x->view, sym("name"), name);
    // Without this attachment the "rect" and "visible" changes would not reach
    // lessonbrowser_notify, and the layout would not follow the drawer's size.
    object_attach_byptr_register(x, x->view, sym("nobox"));
    object_attr_setobj(x->view, sym("owner"), x);
    return x->view;
}

void *lessonbrowser_updatecommand(_lessonbrowser *x, object *command, qlong *handled) {
    return qor::controller_updatecommand(&x->ob, command, handled);
}

qlong always(_lessonbrowser *, symbol *) { return 1; }
qlong nothing(_lessonbrowser *, symbol *, void *, void *, void *) { return 1; }

// Closes through the owning window's view. A browser not yet given to a window has no owner and
// the command has no effect, though it still answers 1.
qlong cmd_closesidebar(_lessonbrowser *x, symbol *, void *, void *, void *) {
    if (x->ownerpatcherview)
        object_method(x->ownerpatcherview, sym("closesidebar"));
    return 1;
}

qlong cmd_searchlessons(_lessonbrowser *, symbol *, void *, void *, void *) {
    // The application object is found as the thing bound to the symbol "qor". The "%3A" in the
    // path is an encoded colon, so the search reads "categories:lessons".
    if (object *app = sym("qor")->thing) {
        atom a[2];
        atom_setsym(a, sym("#store/search/categories%3Alessons"));
        atom_setsym(a + 1, sym("pman"));
        object_method_typed(app, sym("showunibrowser"), 2, a, nullptr);
    }
    return 1;
}

void *lessonbrowser_new() {
    // The catalogue is shared by all browsers, so only the first one made has to harvest it.
    if (!qor::lessonbrowser_harvested())
        lessonbrowser_harvestlessons();
    auto *x = static_cast<_lessonbrowser *>(object_alloc(s_lessonbrowser_class));
    if (!x)
        return nullptr;
    // May come out null when memory is short. The browser is still returned, and
    // lessonbrowser_make stops before building boxes that would need the lists.
    x->lists = new (std::nothrow) qor::LessonBrowserLists;
    x->topic = sym("");
    if (object *h = lesson_getheadmaster())
        object_attach_byptr_register(x, h, sym("nobox"));
    return x;
}

// Detaches from everything still attached before freeing what it owns, so no notice reaches a
// half-freed browser. The bars and the menu must be detached while the patcher that contains them
// still exists, and the lists go last because the bars are reached through them.
void lessonbrowser_free(_lessonbrowser *x) {
    forget_sidebar(x);
    lessonbrowser_deletebubble(x);
    if (object *h = lesson_getheadmaster())
        object_detach_byptr(x, h);
    if (x->ownerpatcherview)
        object_detach_byptr(x, x->ownerpatcherview);
    x->ownerpatcherview = nullptr;
    if (x->lists)
        for (auto &lv : x->lists->levels)
            if (lv.bar)
                object_detach_byptr(x, lv.bar);
    if (x->topicmenu)
        object_detach_byptr(x, x->topicmenu);
    object *view = x->view, *patcher = x->patcher;
    // The fields are cleared before the objects are freed, so code that runs during the free finds
    // no pointer to them. The view goes before the patcher it shows.
    x->view = x->patcher = nullptr;
    if (view) {
        object_detach_byptr(x, view);
        object_free(view);
    }
    if (patcher) {
        object_detach_byptr(x, patcher);
        object_free(patcher);
    }
    delete x->lists;
    x->lists = nullptr;
}

// Registers the class in the "nobox" name space, where lessonbrowser_make asks for it. The methods
// marked ATOM_CANT take raw pointers and can't be called with typed messages. The "view" attribute
// is read-only from outside because the browser owns the view.
void make_class() {
    qorclass *c = class_new("lessonbrowser", qor::as_method(lessonbrowser_new), qor::as_method(lessonbrowser_free),
                            sizeof(_lessonbrowser), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(lessonbrowser_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(lessonbrowser_updatecommand), "updatecommand", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(lessonbrowser_makepatcherview), "makepatcherview", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(lessonbrowser_getstate), "getstate", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(lessonbrowser_refresh), "refresh", ATOM_CANT, 0);
    class_addcommand(c, qor::as_method(cmd_closesidebar), qor::as_method(always), nullptr, sym("closesidebar"));
    class_addcommand(c, qor::as_method(cmd_searchlessons), qor::as_method(always), nullptr, sym("searchlessons"));
    class_addcommand(c, qor::as_method(nothing), qor::as_method(always), nullptr, sym("sidebarsearchbarenabler"));
    class_addcommand(c, qor::as_method(nothing), qor::as_method(always), nullptr, sym("titleenabler"));
    class_addattr(c, attr_offset_new(sym("view"), sym("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(_lessonbrowser, view)));
    class_addattr(c, attr_offset_new(sym("ownerpatcherview"), sym("object"), 0, nullptr, nullptr,
                                     offsetof(_lessonbrowser, ownerpatcherview)));
    class_register(sym("nobox"), c);
    s_lessonbrowser_class = c;
}

// ---- the sidebar patcher ----

object *attached(_lessonbrowser *x, object *box) {
    // Attaching is what makes the box's clicks, tracking and menu changes arrive in
    // lessonbrowser_notify. Null is handed through, so a failed creation can be wrapped directly.
    if (box)
        object_attach_byptr_register(x, box, sym("box"));
    return box;
}

object *comment(_lessonbrowser *x, double size, const char *text) {
    object *box = newobject_sprintf(x->patcher, "@qorclass comment @patching_rect 0. 0. 100. 20. @fontsize %g",
                                    size);
    if (!box)
        return nullptr;
    object_attr_setsym(box, sym("fontname"), sym(qor::lesson_fontname()));
    // Links the text colour to a named colour instead of copying its present value.
    jcolor_linkcolor(box, sym("patcherbrowser_results_textcolor"), sym("textcolor"));
    atom a;
    // The text is sent as one symbol and kept out of the format string above, so its spaces and
    // signs are not parsed as attributes.
    atom_setsym(&a, sym(text));
    object_method_typed(box, sym("set"), 1, &a, nullptr);
    return box;
}

// A square is drawn in its lesson's state colour: the bar asks the
// browser for the state plus one, which picks "color" to "color6".
void colour_bar(_lessonbrowser *x, object *bar) {
    if (!bar)
        return;
    static const char *const names[] = {"color", "color2", "color3", "color4", "color5", "color6"};
    for (qlong state = 0; state < 6; ++state) {
        jrgba c{0, 0, 0, 1};
        lesson_colorforstate(state, &c);
        // Passes the four colour parts as one array starting at red, which relies on jrgba keeping
        // red, green, blue and alpha as adjacent doubles.
        object_attr_setdouble_array(bar, sym(names[state]), 4, &c.red);
    }
    object_attr_setobj(bar, sym("statesupplier"), x);
}

// Creates the patcher and its boxes with provisional places; lessonbrowser_resized sets the real
// ones once a view exists. If the patcher can't be made, x->patcher stays null and no view
// follows.
void build_sidebar(_lessonbrowser *x) {
    jrgba bg{1, 1, 1, 1};
    jcolor_getcolor(sym("browser_background"), &bg, nullptr);
    dictionary *d = dictionary_sprintf("@defrect 0. 0. 300. 600. @presentation 0 @noedit 1 @toolbarid lessonbrowser "
                                       "@bgcolor %.6f %.6f %.6f %.6f",
                                       bg.red, bg.green, bg.blue, bg.alpha);
    x->patcher = d ? qor::generated_patcher_new(d) : nullptr;
    if (!x->patcher)
        return;
    object_attr_setsym(x->patcher, sym("title"), gensym_tr("Lessons"));
    object_attr_setchar(x->patcher, sym("locked"), 1);
    // Scrolling is off because lessonbrowser_resized fits the boxes to the view and gives the list
    // box the height that is left.
    object_attr_setchar(x->patcher, sym("enablehscroll"), 0);
    object_attr_setchar(x->patcher, sym("enablevscroll"), 0);
    object_attach_byptr_register(x, x->patcher, sym("nobox"));
    for (int level = 0; level < 3; ++level) {
        qor::LessonLevel &lv = x->lists->levels[level];
        lv.header = comment(x, 14, s_levelheader[level].c_str());
        lv.bar = attached(x, newobject_sprintf(x->patcher, "@qorclass rectbar @patching_rect 20. 0. 280. 16. "
                                                           "@normalheight 16 @expand 0 @toggle 0 @showcaption 0 "
                                                           "@bgcolor 0. 0. 0. 0. @id %d",
                                               level));
        colour_bar(x, lv.bar);
    }
    x->topicslabel = comment(x, 13, str_tr("Topics:"));
    x->topicmenu = attached(x, newobject_sprintf(x->patcher, "@qorclass lessontopicmenu @patching_rect 110. 0. 150. 20."));
    x->listbox = newobject_sprintf(x->patcher, "@qorclass lessonlist @patching_rect 0. 0. 300. 300.");
    // Lets the list box name its browser, which is the object lessonbrowser_filtered expects. The
    // box itself is not attached, so it sends no notices here.
    if (x->listbox)
        object_attr_setobj(x->listbox, sym("browser"), x);
}

} // namespace

extern "C" {

// May be called any number of times; the set-up runs once, even with several threads calling.
// lessonbrowser_make calls it itself.
void lessonbrowser_initclass(void) {
    std::call_once(s_once, [] {
        lesson_initclass();
        make_class();
        lessonbrowser_initlevelheaders();
        lessonlist_initclass();
        qor::lessontopicmenu_initclass();
    });
}

} // extern "C"

namespace qor {

// Checks the class name before the cast, so any object may be passed. The result points into the
// browser: its contents change with each filtering and it ends with the browser.
const std::vector<_lesson *> *lessonbrowser_filtered(object *browser) {
    if (!browser || !s_lessonbrowser_class || object_classname(browser) != sym("lessonbrowser"))
        return nullptr;
    auto *x = reinterpret_cast<_lessonbrowser *>(browser);
    return x->lists ? &x->lists->filtered : nullptr;
}

_lessonbrowser *lessonbrowser_make() {
    lessonbrowser_initclass();
    auto *x = static_cast<_lessonbrowser *>(object_new(sym("nobox"), sym("lessonbrowser")));
    if (!x || !x->lists)
        return x;
    build_sidebar(x);
    // The view has to exist before the refresh below, as the layout takes its width and height
    // from it and does nothing without one.
    lessonbrowser_makepatcherview(x, nullptr);
    lessonbrowser_filter(x);
    lessonbrowser_refresh(x);
    return x;
}

// Whether the drawer of the view's window shows that view now; a window
// in the back keeps showing it though the view is put to sleep.
bool drawer_shows(object *view, object *shown) {
    object *controller = reinterpret_cast<patcherview *>(view)->v_drawercontroller;
    return controller && object_attr_getobj(controller, sym("activeview")) == shown;
}

// True only when the window has a browser with a view, its drawer is open, and the drawer's active
// view is that one. An open drawer showing something else counts as not shown, so a toggle then
// switches to the lessons.
bool lessonbrowser_shown(object *view) {
    auto it = view ? s_sidebars.find(view) : s_sidebars.end();
    return it != s_sidebars.end() && it->second->view && object_attr_getlong(view, sym("patcherdraweropen")) &&
           drawer_shows(view, it->second->view);
}

object *lessonbrowser_of(object *view) {
    auto it = s_sidebars.find(view);
    return it == s_sidebars.end() ? nullptr : &it->second->ob;
}

void lessonbrowser_toggle(object *view) {
    if (!view)
        return;
    _lessonbrowser *x = nullptr;
    if (auto it = s_sidebars.find(view); it != s_sidebars.end())
        x = it->second;
    if (lessonbrowser_shown(view)) {
        // Closing leaves the map entry alone, so the next toggle finds the same browser with its
        // chosen topic.
        object_method(view, sym("closesidebar"));
        return;
    }
    if (!x) {
        x = lessonbrowser_make();
        if (!x || !x->view) {
            if (x)
                object_free(x);
            return;
        }
        // The owner is set before attaching, so that a "free" notice from the window is
        // recognised. The map entry follows only after the browser was built in full.
        x->ownerpatcherview = view;
        object_attach_byptr_register(x, view, sym("nobox"));
        s_sidebars[view] = x;
    }
    // A window that never had a drawer gives it the list's own width.
    if (object_attr_getlong(view, sym("drawerwidth")) <= 0)
        object_attr_setlong(view, sym("drawerwidth"), kSidebarWidth);
    object_method(view, sym("opendrawerwithpatcherview"), x->view);
    lessonbrowser_filter(x);
    lessonbrowser_refresh(x);
}

} // namespace qor
