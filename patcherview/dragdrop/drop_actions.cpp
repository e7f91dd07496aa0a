/*
** patcherview/dragdrop/drop_actions.cpp
** Drop actions and the drop: receivers add actions while they accept a
** drag; the drop runs the only one, the first, or the one the user picks
** from a dark pop-up menu (several actions with Option held or the
** descriptor's "forcemenu" set). Item names as text and symbols.
*/
#include "patcherview/dragdrop/jdrag_record.h"

#include "graphics/popupmenu/dark_style_popup_menu.h"
#include "graphics/popupmenu/jpopupmenu_record.h"

#include "qor/atom.h"
#include "qor/fileformat.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/obex.h"
#include "qor/path.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/sysprocess.h"
#include "qor/translation.h"
#include "qor/utils.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Gathers the actions a receiver offers for a drag and runs the chosen one when the drop comes.
// The adding functions all end in add_action, which appends to the descriptor's list, so the order
// of adding is the order of the menu and the first action is the default. jdrag_process_drop
// stores the drop point, settles on one index and has run_step send that action's message to the
// receiver. Item names pass through one static buffer that the next request overwrites, so callers
// that keep a name copy it first.
char g_itemstring[2048];

// A null drag or message adds nothing. The label is copied, so callers may pass a temporary
// buffer; subject and data are kept as bare pointers and have to stay valid until the action has
// run.
void add_action(_jdrag *drag, object *subject, symbol *message, const char *label, void *data,
                char iterated) {
    if (!drag || !message)
        return;
    auto *a = static_cast<_dropaction *>(object_alloc(qor::dropaction_class()));
    if (!a)
        return;
    a->drag = drag;
    a->label = static_cast<char *>(sysmem_newptr(qlong(std::strlen(label ? label : "") + 1)));
    if (a->label)
        std::strcpy(a->label, label ? label : "");
    a->message = message;
    a->subject = subject;
    a->data = data;
    a->iterated = iterated;
    drag->actions->push_back(a);
}

// The label with its one "%s" replaced by the name as plain text: a
// dragged name holding "%n" or "%s" is shown as it is, never formatted.
std::string substitute(const char *label, const char *name) {
    std::string out(label ? label : "");
    if (const size_t at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, name ? name : "");
    return out;
}

// A null box, or one without a patcher, counts as locked, so no connect action is offered for it.
bool patcher_unlocked(object *box) {
    object *p = box ? jbox_get_patcher(box) : nullptr;
    return p && !jpatcher_get_locked(p);
}

void add_connect(_jdrag *drag, object *box, symbol *selector, const std::string &item) {
    char label[4096];
    const std::string name = selector ? selector->name : "";
    const std::string format = str_tr("Connect a message box containing %s %s to this object");
    // The two names go in as plain text, one per "%s".
    std::string text = format;
    // Each pass fills the first "%s" left, so the order of the parts matters: selector "read" and
    // item "drum.wav" give "Connect a message box containing read drum.wav to this object" when
    // untranslated.
    for (const std::string *part : {&name, &item})
        if (const size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, *part);
    std::strncpy(label, text.c_str(), sizeof label - 1);
    // strncpy writes no terminator when the text fills the buffer, so a longer label is cut to
    // 4095 bytes and closed here.
    label[sizeof label - 1] = 0;
    add_action(drag, box, gensym("drag_jbox_connect"), label, selector, 0);
}

juce::Image action_icon(_dropaction *a) {
    juce::Image icon(juce::Image::ARGB, 10, 10, true);
    // For this message, data holds the name of a colour attribute of the subject, whose value
    // fills the icon. Other actions, and a failed read, keep the transparent square.
    if (a->message == gensym("drag_applycolor") && a->subject) {
        jrgba c = {0, 0, 0, 0};
        if (object_attr_getjrgba(a->subject, static_cast<symbol *>(a->data), &c) == QERR_NONE)
            icon.clear(icon.getBounds(), juce::Colour::fromFloatRGBA(float(c.red), float(c.green),
                                                                     float(c.blue), float(c.alpha)));
    }
    return icon;
}

// The index the user picks from the menu of the actions; -1 dismissed.
qlong choose(_jdrag *drag) {
    DarkStylePopupMenu menu(11);
    symbol *name = qor::drag_object_name(jdrag_getobject(drag, 0));
    const char *text = name ? name->name : "";
    // Ids start at 1 because JUCE returns 0 for a menu closed without a choice. Subtracting 1 at
    // the end turns id 3 into index 2 and a dismissal into -1.
    int id = 1;
    for (_dropaction *a : *drag->actions) {
        juce::PopupMenu::Item item(juce::String::fromUTF8(substitute(a->label, text).c_str()));
        item.itemID = id++;
        item.isEnabled = true;
        item.isTicked = false;
        item.image = std::make_unique<juce::DrawableImage>(action_icon(a));
        menu.addItem(std::move(item));
    }
    const auto options = juce::PopupMenu::Options().withTargetScreenArea(
        juce::Rectangle<int>(drag->globalx, drag->globaly, 0, 0));
    return qlong(qor::popupmenu_show(menu, options)) - 1;
}

// Rounds to the nearest integer, ties to even, after a nudge that keeps
// coordinates a hair below .5 from falling to the lower neighbour.
int32_t drop_coordinate(double v) { return int32_t(std::nearbyint(v + 1.5e-8)); }

void run_step(_jdrag *drag, _dropaction *a, object *receiver, object *view, qlong &counter) {
    // Reset to 1 for each step, after which the first item's object may change it through the
    // pointer. This has to precede the action's message, since boxes made while that message runs
    // read the flag to decide on selection.
    drag->selectdropped = 1;
    if (object *first = jdrag_getobject(drag, 0))
        object_method(first, gensym("selectdropped"), &drag->selectdropped);
    // The counter travels as a pointer-sized integer and tells the receiver which item the step is
    // for: 0, 1, 2 for an iterated action over three items.
    object_method(receiver, a->message, drag, reinterpret_cast<void *>(counter), view, a->data);
    counter++;
}

} // namespace

extern "C" {

void jdrag_add(_jdrag *drag, object *subject, symbol *message, const char *label, void *data) {
    add_action(drag, subject, message, label, data, 0);
}

void jdrag_add_iterated(_jdrag *drag, object *subject, symbol *message, const char *label,
                        void *data) {
    add_action(drag, subject, message, label, data, 1);
}

void jdrag_object_add(_jdrag *drag, object *target, symbol *selector) {
    if (!drag)
        return;
    const std::string item = jdrag_getitemstring(drag, 0, 0, nullptr);
    jdrag_add(drag, nullptr, gensym("drag_newobj_message"),
              substitute(str_tr("Read %s into this object"), item.c_str()).c_str(), selector);
    object *box = nullptr;
    // The target's box is looked up under "#B". Without one, or in a locked patcher, only the read
    // action is added.
    if (target)
        object_obex_lookup(target, gensym("#B"), reinterpret_cast<void **>(&box));
    if (box && patcher_unlocked(box))
        add_connect(drag, box, selector, item);
}

void jdrag_box_add(_jdrag *drag, object *box, symbol *selector) {
    if (!drag)
        return;
    const std::string item = jdrag_getitemstring(drag, 0, 0, nullptr);
    std::string label = str_tr("Read %s into this object (using message %s)");
    // The item comes first here and the selector second, the reverse of add_connect: "Read
    // drum.wav into this object (using message read)".
    for (const char *part : {item.c_str(), selector ? selector->name : ""})
        if (const size_t at = label.find("%s"); at != std::string::npos)
            label.replace(at, 2, part);
    jdrag_add(drag, box, gensym("drag_jbox_message"), label.c_str(), selector);
    if (patcher_unlocked(box))
        add_connect(drag, box, selector, item);
}

qlong jdrag_actioncount(_jdrag *drag) { return drag ? qlong(drag->actions->size()) : 0; }

void jdrag_clearactions(_jdrag *drag) {
    if (drag)
        qor::jdrag_freeactions(drag->actions);
}

void jdrag_process_drop(_jdrag *drag, object *receiver, object *view, symbol *kind, void *source,
                        double x, double y) {
    (void)kind;
    (void)source;
    if (!drag)
        return;
    // Stored before any action runs, because handlers get the point from jdrag_getlocation and new
    // boxes are placed by it. A coordinate of 10.5 becomes 11, and 10.4 becomes 10.
    drag->dropx = drop_coordinate(x);
    drag->dropy = drop_coordinate(y);
    const bool option = OptionKeyDown();
    if (option)
        sysprocess_activate(sysprocess_getcurrentid());
    qlong chosen = 0;
    if (drag->actions->size() >= 2 && (option || drag->forcemenu))
        chosen = choose(drag);
    // Covers both a dismissed menu (-1) and an empty action list, where the default index 0 is not
    // below the size 0.
    if (chosen < 0 || size_t(chosen) >= drag->actions->size())
        return;
    _dropaction *a = (*drag->actions)[size_t(chosen)];
    qlong counter = 0;
    // The count is taken once, before the first step. The handler of an iterated action has to
    // leave the action list alone, since the action is read again at each step.
    const qlong steps = a->iterated ? qlong(drag->items->size()) : 1;
    for (qlong i = 0; i < steps; i++)
        run_step(drag, a, receiver, view, counter);
}

// The result is never null: a bad index or a nameless object gives an empty string.
const char *jdrag_getitemstring(_jdrag *drag, qlong index, qlong quote, void *reserved) {
    (void)reserved;
    g_itemstring[0] = 0;
    _dragitem *item = qor::jdrag_item(drag, index);
    symbol *name = item ? qor::drag_object_name(item->dragged) : nullptr;
    if (!name)
        return g_itemstring;
    if (quote) {
        const size_t length = std::strlen(name->name);
        // Leaves room for every character to be escaped, plus the quotes: a name of 10 bytes gets
        // 28.
        std::string quoted(length * 2 + 8, '\0');
        quotestring_copy(name->name, quoted.data(), 0);
        std::strncpy(g_itemstring, quoted.c_str(), sizeof g_itemstring - 1);
    } else {
        std::strncpy(g_itemstring, name->name, sizeof g_itemstring - 1);
    }
    g_itemstring[sizeof g_itemstring - 1] = 0;
    return g_itemstring;
}

symbol *jdrag_getitemsymbol(_jdrag *drag, qlong index) {
    char text[PATH_CHARS_MAX];
    std::strncpy(text, jdrag_getitemstring(drag, index, 0, nullptr), sizeof text - 1);
    text[sizeof text - 1] = 0;
    if (path_namehasseparators(text, nullptr)) {
        int16_t folder = 0;
        char file[PATH_CHARS_MAX] = "";
        // A path that cannot be resolved keeps its full text. Both buffers have the same size, so
        // the file name fits.
        if (path_frompathname(text, &folder, file) == QERR_NONE)
            std::strcpy(text, file);
    }
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_DOCUMENTS, &count);
    fileformat_stripsuffix(text, types, count);
    return gensym(text);
}

// The caller owns the returned array and releases it with sysmem_freeptr; with no items it is
// null.
void jdrag_attribute_getnames(_jdrag *drag, qlong *count, atom **names) {
    const qlong n = jdrag_itemcount(drag);
    if (count)
        *count = n;
    if (!names)
        return;
    *names = n ? static_cast<atom *>(sysmem_newptr(qlong(sizeof(atom)) * n)) : nullptr;
    for (qlong i = 0; *names && i < n; i++) {
        symbol *name = qor::drag_object_name(jdrag_getobject(drag, i));
        // A nameless item still takes a slot, so that array index and item index stay equal.
        atom_setsym(*names + i, name ? name : gensym(""));
    }
}

void jdrag_getlocation(_jdrag *drag, object *view, double *x, double *y) {
    (void)view;
    if (x)
        *x = drag ? double(drag->dropx) : 0;
    if (y)
        *y = drag ? double(drag->dropy) : 0;
}

// Serves one box only: the next box made from this drag uses the reference and clears it.
void jdrag_setboxlocation(_jdrag *drag, object *box) {
    if (drag)
        drag->placementbox = box;
}

} // extern "C"
