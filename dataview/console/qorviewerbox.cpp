/*
** dataview/console/qorviewerbox.cpp
** The console viewer box: its class, colours linked to the theme, the
** colour answers the event viewer asks for by row kind, the console's
** notices, the filters, tingeing the poster under the pointer and the
** context menu of a row.
*/
#include "dataview/console/qorviewerbox.h"

#include "dataview/console/event_viewer_component.h"
#include "dataview/console/object_reveal.h"
#include "dataview/console/qor_window_event_viewer_model.h"
#include "dataview/console/qorwindow.h"
#include "dataview/console/qorwindowcontroller.h"
#include "files/translation/translation.h"
#include "windows/menus/jmenu_popup.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/clipboard.h"
#include "qor/colors.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

// Focus, a size kept as given and no drawn border.
constexpr qlong kBoxFlags = JBOX_HILITE | JBOX_GROWBOTH | JBOX_NODRAWBOX;
// Colour and font attributes, and a flag of the box layer's own (0x100000).
constexpr qlong kClassBoxFlags = 0x142000;

// Set at the end of make_class, once the class is registered, and left null when class_new fails.
// viewer_new allocates its boxes from it.
qorclass *g_class = nullptr;
std::once_flag g_once;

symbol *sym(const char *text) { return gensym(text); }

// One entry serves three places: viewer_new reads the first colour into the field, then links the
// attribute to the theme name, and make_class declares the attribute at the same offset. A colour
// added to the table therefore needs a jrgba field in the box and no further code.
struct ColourAttr {
    const char *name;
    size_t offset;
    const char *theme;
};
// "hilitetext" starts as the toolbar's "on" colour and then follows the
// highlight colour.
const ColourAttr kColours[] = {
    {"bgcolor", offsetof(qorviewerbox, bgcolor), "inspector_background"},
    {"stripe2", offsetof(qorviewerbox, stripe2), "refbar_stripe2"},
    {"errorbg1", offsetof(qorviewerbox, errorbg1), "qorwindow_errorbackground"},
    {"errorbg2", offsetof(qorviewerbox, errorbg2), "qorwindow_errorbackground2"},
    {"warntext", offsetof(qorviewerbox, warntext), "qorwindow_warningtext"},
    {"bugtext", offsetof(qorviewerbox, bugtext), "qorwindow_bugtext"},
    {"warnbg1", offsetof(qorviewerbox, warnbg1), "qorwindow_warningbackground1"},
    {"warnbg2", offsetof(qorviewerbox, warnbg2), "qorwindow_warningbackground2"},
    {"selectionbg", offsetof(qorviewerbox, selectionbg), "qorwindow_selection_background"},
    {"posttext", offsetof(qorviewerbox, posttext), "qorwindow_posttext"},
    {"postobject", offsetof(qorviewerbox, postobject), "qorwindow_postobject"},
    {"hilitetext", offsetof(qorviewerbox, hilitetext), "qorwindow_postobject_hilite"},
    {"errortext", offsetof(qorviewerbox, errortext), "qorwindow_errortext"},
};

// The offset is in bytes from the start of the box, so it must come from offsetof on a jrgba
// field; anything else would read or write across other fields.
jrgba &colour_at(qorviewerbox *x, size_t offset) {
    return *reinterpret_cast<jrgba *>(reinterpret_cast<char *>(x) + offset);
}

qor::QorWindowEventViewerModel &model_of(qorviewerbox *x) { return *x->model; }

// Gives 0 when there is no such row or no model. x->model stays null until the model's constructor
// has returned, so a colour asked for before then falls to the default branch of the switches
// below.
long kind_of(qorviewerbox *x, qlong row) {
    Postrow *r = x->model ? model_of(x).getRow(static_cast<int>(row)) : nullptr;
    return r ? static_cast<long>(r->kind) : 0;
}

// The colour messages may be sent with a null place for an answer the sender does not want, as
// with the two answers of name_textcolor.
void copy_colour(jrgba *out, const jrgba &c) {
    if (out)
        *out = c;
}

// Takes over the block: the caller must not use or free the text afterwards. Null or empty text
// leaves the clipboard as it was.
void put_on_clipboard(char *text) {
    if (text && *text)
        systemclip_puttext(text, static_cast<qlong>(std::strlen(text)));
    // Kept apart from the test above because an empty text is still an allocated block that has to
    // be freed.
    if (text)
        sysmem_freeptr(text);
}

// The result is a block the caller has to free, here mostly by handing it to put_on_clipboard. An
// empty list gives null without asking for a text.
char *text_of(const std::vector<Postrow *> &rows) {
    return rows.empty() ? nullptr
                        : qorwindow_gettext(rows.data(), static_cast<long>(rows.size()));
}

// The vector holds plain pointers, so after this call its entries must not be used again. Without
// a console nothing is deleted.
void delete_rows(qorviewerbox *x, const std::vector<Postrow *> &rows) {
    if (!rows.empty() && x->console)
        qorwindow_delete(x->console, rows);
}

// Has the argument list defer_low calls with; only the box pointer is used. The refresh tests for
// a component itself, so a view closed in the meantime does no harm.
void refresh_later(void *x, symbol *, short, atom *) {
    qorviewerbox_refresh(static_cast<qorviewerbox *>(x));
}

} // namespace

extern "C" {

// Colour answers by the row's kind; a row past the list counts as a post.
void qorviewerbox_background(qorviewerbox *x, qlong row, jrgba *out) {
    // Compared with 0 and not with 1, because the remainder of a negative odd row is -1 in C++.
    // Row 4 takes the first colour of a pair, row 5 the second, whatever the kinds of the rows
    // around them.
    const bool odd = row % 2 != 0;
    switch (kind_of(x, row)) {
    case POSTROW_ERROR:
        copy_colour(out, odd ? x->errorbg2 : x->errorbg1);
        break;
    case POSTROW_WARNING:
    case POSTROW_BUG:
        copy_colour(out, odd ? x->warnbg2 : x->warnbg1);
        break;
    default:
        copy_colour(out, odd ? x->stripe2 : x->bgcolor);
    }
}

// Warnings and bugs share their backgrounds, so the text colour is what tells them apart. The
// reference points into the box and follows later changes of the attribute.
static const jrgba &text_colour(qorviewerbox *x, qlong row) {
    switch (kind_of(x, row)) {
    case POSTROW_ERROR:
        return x->errortext;
    case POSTROW_WARNING:
        return x->warntext;
    case POSTROW_BUG:
        return x->bugtext;
    default:
        return x->posttext;
    }
}

void qorviewerbox_textcolor(qorviewerbox *x, qlong row, jrgba *out) {
    copy_colour(out, text_colour(x, row));
}

// Answers two colours at once: normal for the poster's name and hilite for the highlighted name.
// An error, warning or bug row gives its name the colour of its text, any other row gets
// postobject. The range test relies on the warning kind lying between the error and bug kinds in
// number.
void qorviewerbox_name_textcolor(qorviewerbox *x, qlong row, jrgba *normal, jrgba *hilite) {
    const long kind = kind_of(x, row);
    copy_colour(normal, kind >= POSTROW_ERROR && kind <= POSTROW_BUG ? text_colour(x, row)
                                                                         : x->postobject);
    copy_colour(hilite, x->hilitetext);
}

void qorviewerbox_refresh(qorviewerbox *x) {
    if (x && x->component)
        x->component->refresh();
}

// Reached from outside and from viewer_notify when a font attribute changes. The name and size are
// stored before the model is looked at, so a call during making is not lost: viewer_new builds the
// first font from these fields. A null name or a size of 0 or less changes nothing.
void qorviewerbox_setfont(qorviewerbox *x, symbol *name, double size) {
    if (!x || !name || size <= 0)
        return;
    x->fontname = name;
    x->fontsize = size;
    if (!x->model) // still being made: the model takes the font as it is made
        return;
    model_of(x).setFont(juce::Font(juce::String::fromUTF8(name->name), static_cast<float>(size),
                                   juce::Font::plain));
    // The model has its new font by now; the component must come after it, since it shows what the
    // model measures.
    if (x->component) {
        x->component->fontChanged();
        x->component->refresh();
        x->component->repaint();
    }
}

Postrow *qorviewerbox_firstselected(qorviewerbox *x) {
    if (!x || !x->component)
        return nullptr;
    // A SparseSet keeps its numbers in ascending order, so s[0] is the topmost selected row, not
    // the one clicked first.
    const juce::SparseSet<int> s = x->component->getListBox().getSelectedRows();
    return s.isEmpty() ? nullptr : model_of(x).getRow(s[0]);
}

long qorviewerbox_numselectedrows(qorviewerbox *x) {
    return x && x->component ? x->component->getListBox().getSelectedRows().size() : 0;
}

// The range includes both ends: 12 rows are selected as 0 to 11. With no rows the end would be -1,
// hence the test. The last argument keeps the list from scrolling to the range.
void qorviewerbox_selectallrows(qorviewerbox *x) {
    if (!x || !x->component)
        return;
    const int n = model_of(x).getNumRows();
    if (n > 0)
        x->component->getListBox().selectRangeOfRows(0, n - 1, true);
}

char *qorviewerbox_getselectedtext(qorviewerbox *x) {
    return text_of(qor::qorviewerbox_makeselectedarray(x));
}

void qorviewerbox_deleteselectedrows(qorviewerbox *x) {
    if (!x)
        return;
    // The rows are gathered as pointers before any is deleted, because row numbers shift as soon
    // as the list loses a row.
    delete_rows(x, qor::qorviewerbox_makeselectedarray(x));
}

// Keeps at most one object recorded as tinged. The same object again returns at once, so moving
// the pointer within rows of one poster sends no messages; a null object fades the present tinge.
// It does nothing unless there is a controller whose rootpatcherview is set.
void qorviewerbox_tinge(qorviewerbox *x, object *ob) {
    if (!x->controller || ob == x->tinged ||
        !object_attr_getobj(x->controller, sym("rootpatcherview")))
        return;
    object *view = qorwindowcontroller_getactivepatcherview(x->controller);
    if (!view) {
        x->tinged = nullptr;
        return;
    }
    // The old tinge is faded before the new object is judged, so it goes even when the new one
    // cannot be tinged.
    if (x->tingehandle) {
        object_method(view, sym("fadetinge"), x->tingehandle,
                      reinterpret_cast<void *>(static_cast<intptr_t>(-1)));
        x->tingehandle = nullptr;
    }
    x->tinged = nullptr;
    // The order of the tests matters: object_isnogood has to pass before object_patcher looks into
    // the object. A poster in another patcher than the one this view shows gets no tinge, and as
    // tinged stays null, the next call for it is judged afresh.
    if (!ob || object_isnogood(ob) || object_patcher(ob) != object_attr_getobj(view, sym("patcher")))
        return;
    atom a;
    atom_setobj(&a, ob);
    x->tingehandle = object_method(view, sym("tinge"), reinterpret_cast<void *>(1), &a, nullptr,
                                   nullptr, nullptr, reinterpret_cast<void *>(1));
    x->tinged = ob;
}

// The selected text is taken before the menu opens, so "Copy Selected Text" copies what was
// selected at that moment even if rows come or go while the menu is up. That block belongs to this
// function, and each way out must free it or pass it on once.
void qorviewerbox_contextmenu(qorviewerbox *x, Postrow *row, long sx, long sy) {
    char *selected = qorviewerbox_getselectedtext(x);
    const bool has_selection = selected && *selected;
    object *poster = row ? postrow_poster(row) : nullptr;
    // Below a 10 by 10 rectangle at (x, y - 10): the menu's top is y.
    qor::PopupRequest request{nullptr, sx, sy, {}};
    // The ids given here are the cases of the switch below; the two must be changed together. Ids
    // 1 to 5 need a poster, id 6 needs a selection.
    auto item = [&](const char *label, qlong id) {
        qor::PopupItem i;
        i.text = str_tr(label);
        i.id = id;
        i.enabled = true;
        request.items.push_back(i);
    };
    if (poster) {
        item("Show This Object", 1);
        item("Select This Object", 2);
        item("Filter By This Object", 3);
        item("Copy All Output By This Object", 4);
        item("Delete All Output By This Object", 5);
    }
    if (has_selection)
        item("Copy Selected Text", 6);
    // No poster and no selected text leave nothing to offer, so no menu is shown, but an empty
    // text block may still need freeing.
    if (request.items.empty()) {
        if (selected)
            sysmem_freeptr(selected);
        return;
    }
    const qlong chosen = qor::popup_items(request);
    // The menu ran an event loop: the row may have gone meanwhile.
    poster = row && chosen >= 1 && chosen <= 5 ? postrow_poster(row) : nullptr;
    switch (chosen) {
    case 1:
        if (poster)
            postrow_reveal(row);
        break;
    case 2:
        if (poster)
            postrow_select(row);
        break;
    case 3:
        if (poster)
            qorwindowcontroller_filterbyobject(x->controller, poster);
        break;
    case 4:
        if (poster)
            put_on_clipboard(text_of(qor::qorviewerbox_selectbyreferent(x, poster)));
        break;
    case 5:
        // selectbyreferent goes through the filtered rows, so rows of this object that the filters
        // hide are not deleted. Item 4 leaves them out of the copy in the same way.
        if (poster)
            delete_rows(x, qor::qorviewerbox_selectbyreferent(x, poster));
        break;
    case 6:
        put_on_clipboard(selected);
        // put_on_clipboard has freed the block; without this the release at the end would free it
        // a second time.
        selected = nullptr;
        break;
    default:
        break;
    }
    if (selected)
        sysmem_freeptr(selected);
}

} // extern "C"

namespace qor {

// Turns the row numbers of the list box into rows. A selected number the model has no row for is
// left out, so the result can be shorter than qorviewerbox_numselectedrows says.
std::vector<Postrow *> qorviewerbox_makeselectedarray(qorviewerbox *x) {
    std::vector<Postrow *> out;
    if (!x || !x->component)
        return out;
    const juce::SparseSet<int> s = x->component->getListBox().getSelectedRows();
    for (int i = 0; i < s.size(); ++i)
        if (Postrow *r = model_of(x).getRow(s[i]))
            out.push_back(r);
    return out;
}

// Compares the live poster of each row, so rows whose poster is gone never match; the null test on
// the object keeps them from matching a null argument.
std::vector<Postrow *> qorviewerbox_selectbyreferent(qorviewerbox *x, object *ob) {
    std::vector<Postrow *> out;
    if (!x || !ob)
        return out;
    const int n = model_of(x).getNumRows();
    for (int i = 0; i < n; ++i)
        if (Postrow *r = model_of(x).getRow(i); r && postrow_poster(r) == ob)
            out.push_back(r);
    return out;
}

// The pointers are borrowed from the console, which frees the rows; use the list before rows are
// deleted or cleared.
std::vector<Postrow *> qorviewerbox_shownrows(qorviewerbox *x) {
    std::vector<Postrow *> out;
    if (!x)
        return out;
    const int n = model_of(x).getNumRows();
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back(model_of(x).getRow(i));
    return out;
}

} // namespace qor

namespace {

// The order of the steps decides which value wins: preference font and theme colours first, then
// the saved attributes of the dictionary over them, and the model last, with the font that came
// out. The console is attached only when the model can take its notices.
void *viewer_new(symbol *, qlong argc, atom *argv) {
    auto *d = static_cast<dictionary *>(object_dictionaryarg(argc, argv));
    if (!d)
        return nullptr;
    auto *x = static_cast<qorviewerbox *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    if (jbox_new(&x->b, kBoxFlags, argc, argv) != QERR_NONE) {
        object_free(x);
        return nullptr;
    }
    // Written to the fields and to the box layer, so that a dictionary without font entries leaves
    // both with the same font.
    x->fontname = qorwindow_fontname();
    x->fontsize = qorwindow_fontsize();
    jbox_set_fontname(&x->b.b_ob, x->fontname);
    jbox_set_fontsize(&x->b.b_ob, x->fontsize);
    for (const ColourAttr &c : kColours) {
        jrgba &to = colour_at(x, c.offset);
        // Starts from opaque black so that the field holds a full colour before the lookup writes
        // to it.
        to = {0, 0, 0, 1};
        const bool hilite = std::strcmp(c.name, "hilitetext") == 0;
        jcolor_getcolor(sym(hilite ? "toolbar_enabled_on" : c.theme), &to, nullptr);
    }
    // Only a box without a saved rectangle gets this one; a saved position and size must not be
    // overwritten.
    if (!dictionary_hasentry(d, sym("patching_rect"))) {
        const qrect r = {0, 0, 200, 200};
        jbox_set_patching_rect(&x->b.b_ob, &r);
    }
    // Has to follow the defaults above, which would otherwise overwrite the saved values.
    attr_dictionary_process(x, d);
    for (const ColourAttr &c : kColours)
        jcolor_linkcolor(x, sym(c.theme), sym(c.name));
    x->console = qorwindow_get();
    x->model = new (std::nothrow) qor::QorWindowEventViewerModel(x->console, &x->b.b_ob);
    if (!x->model) {
        jbox_free(&x->b);
        return nullptr;
    }
    // Reads back what the dictionary may have set. An empty name or a size of 0 is passed over and
    // the preference font stays, so the font made below has a usable name.
    if (symbol *name = jbox_get_fontname(&x->b.b_ob); name && name->name[0])
        x->fontname = name;
    if (const double size = jbox_get_fontsize(&x->b.b_ob); size > 0)
        x->fontsize = size;
    x->model->setFont(juce::Font(juce::String::fromUTF8(x->fontname->name),
                                 static_cast<float>(x->fontsize), juce::Font::plain));
    // Takes in the rows the console already holds. Rows that come after the attachment below are
    // announced by "add" and handled in viewer_notify.
    x->model->filterChanged();
    if (x->console)
        object_attach_byptr(x, x->console);
    jbox_ready(&x->b);
    object_obex_autostimulate_set(x, 1); // font attribute changes reach the notify method
    return x;
}

// Detaching comes first, so no notice of the console reaches a box that is partly taken down. The
// box layer goes last, since the component and model may still refer to the box.
void viewer_free(qorviewerbox *x) {
    if (x->console)
        object_detach_byptr(x, x->console);
    delete x->component; // before the model it shows
    x->component = nullptr;
    delete x->model;
    x->model = nullptr;
    jbox_free(&x->b);
}

// Notices of the console end here; everything else goes on to the box layer, except a change of
// the box's own font. "add" filters only the new rows, while "clear" and "invalidate" start the
// list over.
void *viewer_notify(qorviewerbox *x, symbol *s, symbol *msg, void *sender, void *data) {
    if (sender == x->console && x->console && x->model) {
        if (msg == sym("add")) {
            model_of(x).addNewRows();
            if (x->component) {
                x->component->refresh();
                // The view follows new rows only while the controller's "now" attribute is on;
                // otherwise the reader's place in the list is kept.
                if (x->controller && object_attr_getchar(x->controller, sym("now")))
                    x->component->scrollToEnd(true);
            }
        } else if (msg == sym("clear") || msg == sym("invalidate")) {
            // A selection is a set of row numbers, which after a clear would fall on whatever rows
            // are posted next. "invalidate" leaves the selection as it is.
            if (msg == sym("clear") && x->component)
                x->component->getListBox().deselectAllRows();
            // Comes before the refresh, which must not show rows that are already gone.
            model_of(x).forgetMeasurements();
            qorviewerbox_refresh(x);
        }
        return nullptr;
    }
    // The data of this notice is the attribute, which is asked for its name. The test on the
    // sender keeps font changes of other objects out.
    if (msg == sym("attr_modified") && sender == x && data) {
        auto *name = static_cast<symbol *>(object_method(data, sym("getname")));
        if (name == sym("fontname") || name == sym("fontsize")) {
            qorviewerbox_setfont(x, jbox_get_fontname(&x->b.b_ob), jbox_get_fontsize(&x->b.b_ob));
            return nullptr;
        }
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

// The box owns its component: the view only shows it.
void delete_component(qorviewerbox *x) {
    delete x->component;
    x->component = nullptr;
}

// The box has one component at a time, so a new view replaces that of the one before. If none can
// be made, component stays null and the selection functions answer as if nothing were selected.
void viewer_newpatcherview(qorviewerbox *x, object *view) {
    delete_component(x);
    auto *c = new (std::nothrow) qor::EventViewerComponent(model_of(x));
    if (!c)
        return;
    // Stored before the view is told, so that messages sent back to the box during the call
    // already find it.
    x->component = c;
    object_method(view, sym("setcontainedcomponent"), x, c);
}

// Put off to the main thread's queue, so the refresh runs after the view has finished its own work
// on becoming visible.
void viewer_patcherview_vis(qorviewerbox *x, object *) {
    defer_low(x, refresh_later, nullptr, 0, nullptr);
}

void viewer_freepatcherview(qorviewerbox *x, object *) { delete_component(x); }

void viewer_rowdoubleclicked(qorviewerbox *x, qlong row) {
    if (Postrow *r = model_of(x).getRow(static_cast<int>(row)))
        postrow_reveal(r);
}

void viewer_selectionchanged(qorviewerbox *x) {
    if (x->controller)
        object_method(x->controller, sym("refreshcommands"));
}

// -1 is the model's starting value and stands for no kind filter. An unchanged value returns early
// and saves filtering all rows again.
void viewer_showonlyerrors(qorviewerbox *x, qlong on) {
    const int kind = on ? POSTROW_ERROR : -1;
    if (model_of(x).kindFilter == kind)
        return;
    model_of(x).kindFilter = kind;
    model_of(x).filterChanged();
}

// Changes the list only and does not filter the listed rows again; that takes a call of
// filterChanged. Several names are set by sending clearfirst with the first one alone, and a null
// name with clearfirst just empties the list.
void viewer_classfilter(qorviewerbox *x, symbol *name, qlong clearfirst) {
    if (clearfirst)
        model_of(x).classList.clear();
    if (name && name != gensym(""))
        model_of(x).classList.push_back(name);
}

// Like the class filter, this does not filter the rows again. With asthis the single patcher is
// set or dropped and the list keeps its entries. Turning a patcher on does not look for
// duplicates, and turning it off removes one entry: on, on, off leaves it listed once.
void viewer_patcherfilter(qorviewerbox *x, object *patcher, qlong on, qlong asthis,
                          qlong clearfirst) {
    auto &list = model_of(x).patcherList;
    // Done before the null test, so a null patcher with clearfirst empties the list.
    if (clearfirst)
        list.clear();
    if (!patcher)
        return;
    if (asthis) {
        model_of(x).thisPatcher = on ? patcher : nullptr;
    } else if (on) {
        list.push_back(patcher);
    } else if (auto it = std::find(list.begin(), list.end(), patcher); it != list.end()) {
        list.erase(it);
    }
}

// A null pointer becomes an empty filter text, as fromUTF8 is given a valid string either way.
void viewer_textfilter(qorviewerbox *x, const char *text) {
    model_of(x).setTextFilter(juce::String::fromUTF8(text ? text : ""));
}

// Lets other code put a single row to this viewer's filters without reaching the model; a null row
// does not pass.
qlong viewer_performfilter(qorviewerbox *x, Postrow *row) {
    return row && model_of(x).performFilter(row) ? 1 : 0;
}

void viewer_scrolltoend(qorviewerbox *x) {
    if (x->component)
        x->component->scrollToEnd(true);
}

// The field is written directly, not through its attribute, so the redraw has to be asked for
// here.
void viewer_focus(qorviewerbox *x, bool on) {
    x->focused = on ? 1 : 0;
    jbox_redraw(&x->b);
}
void viewer_focusgained(qorviewerbox *x) { viewer_focus(x, true); }
void viewer_focuslost(qorviewerbox *x) { viewer_focus(x, false); }

void make_class() {
    qorclass *c = class_new("qorviewerbox", qor::as_method(viewer_new), qor::as_method(viewer_free),
                            sizeof(qorviewerbox), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // Makes the constructor receive a dictionary, which viewer_new requires: without one it
    // returns null.
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, kClassBoxFlags);
    // All are registered with ATOM_CANT, so no argument types are declared for them: the C
    // signatures must match what the senders pass, for instance a qlong row and a jrgba pointer
    // for "background".
    const struct {
        const char *name;
        method m;
    } methods[] = {
        {"newpatcherview", qor::as_method(viewer_newpatcherview)},
        {"patcherview_vis", qor::as_method(viewer_patcherview_vis)},
        {"freepatcherview", qor::as_method(viewer_freepatcherview)},
        {"rowdoubleclicked", qor::as_method(viewer_rowdoubleclicked)},
        {"selectionchanged", qor::as_method(viewer_selectionchanged)},
        {"background", qor::as_method(qorviewerbox_background)},
        {"textcolor", qor::as_method(qorviewerbox_textcolor)},
        {"name_textcolor", qor::as_method(qorviewerbox_name_textcolor)},
        {"notify", qor::as_method(viewer_notify)},
        {"showonlyerrors", qor::as_method(viewer_showonlyerrors)},
        {"classfilter", qor::as_method(viewer_classfilter)},
        {"patcherfilter", qor::as_method(viewer_patcherfilter)},
        {"textfilter", qor::as_method(viewer_textfilter)},
        {"contextmenu", qor::as_method(qorviewerbox_contextmenu)},
        {"tinge", qor::as_method(qorviewerbox_tinge)},
        {"performfilter", qor::as_method(viewer_performfilter)},
        {"scrolltoend", qor::as_method(viewer_scrolltoend)},
        {"focusgained", qor::as_method(viewer_focusgained)},
        {"focuslost", qor::as_method(viewer_focuslost)},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.m, m.name, ATOM_CANT, 0);
    for (const ColourAttr &a : kColours) {
        // Declares four float64 values in a row, which ties the attribute to a jrgba of four
        // doubles in that order.
        object *attr = attr_offset_array_new(sym(a.name), sym("float64"), 4, 0, nullptr,
                                             qor::as_method(jgraphics_attr_setrgba), 0,
                                             static_cast<qlong>(a.offset));
        class_addattr(c, attr);
        class_attr_addattr_parse(c, sym(a.name), sym("paint"), sym("long"), 0, "1");
    }
    class_addattr(c, attr_offset_new(sym("focused"), sym("char"), 0, nullptr, nullptr,
                                     offsetof(qorviewerbox, focused)));
    // "save" writes the font with the patcher, and "paint" redraws the box on a change. The
    // measuring of the rows is brought up to date separately, by viewer_notify.
    for (const char *name : {"fontname", "fontsize"}) {
        class_attr_addattr_parse(c, sym(name), sym("save"), sym("long"), 0, "1");
        class_attr_addattr_parse(c, sym(name), sym("paint"), sym("long"), 0, "1");
    }
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0,
                             "0. 0. 200. 200.");
    // Registered under "box", so the class is found by name among the boxes and not among ordinary
    // objects.
    class_register(sym("box"), c);
    g_class = c;
}

} // namespace

// Repeated calls do nothing. That includes a call after class_new has failed, as make_class
// returns normally then and is not run again.
extern "C" void qorviewerbox_initclass(void) { std::call_once(g_once, make_class); }
