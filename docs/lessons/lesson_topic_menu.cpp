/*
** docs/lessons/lesson_topic_menu.cpp
** The topic menu "lessontopicmenu" of the lesson browser: a box showing a
** pop-up menu of names, emptied with "clear" and filled with "append";
** "activename" is the name shown, and a name the user picks is told to
** the box's clients as "modified".
*/
#include "docs/lessons/lesson_browser.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/message.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <new>
#include <vector>

namespace {

class TopicMenuComponent;

// The jbox has to stay the first member, because the code casts between jbox and TopicMenuBox
// pointers. The order of names fixes the item ids in the combo box.
struct TopicMenuBox {
    jbox b;
    std::vector<symbol *> *names; // owned
    symbol *activename;
    TopicMenuComponent *component; // the last view's, which deletes it
};

qorclass *s_class = nullptr;

symbol *sym(const char *name) { return gensym(name); }

class TopicMenuComponent : public juce::ComboBox {
public:
    explicit TopicMenuComponent(TopicMenuBox *box) : box_(box) {
        setTextWhenNothingSelected({});
        onChange = [this] { picked(); };
        reload();
    }

    // Rebuilds the whole list from the box's names. Ids start at 1 because a JUCE combo box keeps
    // 0 for no selection, so three names get ids 1, 2 and 3. Clearing without notification keeps
    // picked() from running.
    void reload() {
        clear(juce::dontSendNotification);
        int id = 1;
        for (symbol *s : *box_->names)
            addItem(juce::String::fromUTF8(s->name), id++);
        show(box_->activename);
    }

    // Compares symbol pointers, which works because symbols are interned. With duplicates the
    // first match is selected; a name not in the list leaves the menu without a selection.
    void show(symbol *name) {
        const std::vector<symbol *> &names = *box_->names;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) {
                setSelectedId(int(i) + 1, juce::dontSendNotification);
                return;
            }
        setSelectedId(0, juce::dontSendNotification);
    }

private:
    void picked() {
        // Turns the id back into an index: id 2 is names[1], and no selection gives -1, which the
        // test below drops.
        const int index = getSelectedId() - 1;
        if (index < 0 || size_t(index) >= box_->names->size())
            return;
        // Stored before the notice goes out, so that a client reading activename in its handler
        // gets the new pick.
        box_->activename = (*box_->names)[size_t(index)];
        object_notify(box_, sym("modified"), nullptr);
    }

    TopicMenuBox *box_;
};

// Handed to box_from_dictionary as its callback. The vector may fail to allocate here, which
// menu_new checks for afterwards.
void init(jbox *b) {
    auto *x = reinterpret_cast<TopicMenuBox *>(b);
    x->names = new (std::nothrow) std::vector<symbol *>;
    x->activename = sym("");
    x->component = nullptr;
}

void *menu_new(symbol *, qlong argc, atom *argv) {
    jbox *b = qor::box_from_dictionary(s_class, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv, init);
    auto *x = reinterpret_cast<TopicMenuBox *>(b);
    if (x && !x->names) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// Leaves the component alone, since its view deletes it; only the vector and the jbox part are
// released.
void menu_free(TopicMenuBox *x) {
    delete x->names;
    jbox_free(&x->b);
}

// activename survives a clear. With "B" active, the emptied menu shows nothing, and it shows "B"
// again as soon as that name is appended.
void menu_clear(TopicMenuBox *x) {
    x->names->clear();
    if (x->component)
        x->component->reload();
}

// Names are kept in the order they arrive and duplicates are not filtered out. An open view is
// rebuilt in full for each name.
void menu_append(TopicMenuBox *x, symbol *name) {
    if (!name)
        return;
    x->names->push_back(name);
    if (x->component)
        x->component->reload();
}

// A missing or non-symbol value becomes the empty symbol. The name is stored even when the list
// lacks it, so it can be set before the names are appended. No "modified" is sent from here; that
// notice is kept for the user's picks.
qerr menu_setactive(TopicMenuBox *x, void *, qlong argc, atom *argv) {
    x->activename = argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : sym("");
    if (x->component)
        x->component->show(x->activename);
    return QERR_NONE;
}

void menu_newpatcherview(TopicMenuBox *x, object *view) {
    auto *component = new (std::nothrow) TopicMenuComponent(x);
    if (!component)
        return;
    component->setVisible(true);
    // Remembered so that clear, append and the activename setter can refresh the menu on screen;
    // without a view they change only the box's data.
    x->component = component;
    object_method(view, sym("setcontainedcomponent"), x, component);
}

// The pointer is dropped here because the component goes with its view, and a later append would
// otherwise reach a deleted object.
void menu_freepatcherview(TopicMenuBox *x, object *) { x->component = nullptr; }
void menu_nothing(TopicMenuBox *, object *) {}

void *menu_notify(TopicMenuBox *x, symbol *s, symbol *msg, void *sender, void *data) {
    return jbox_notify(&x->b, s, msg, sender, data);
}

void make_class() {
    qorclass *c = class_new("lessontopicmenu", qor::as_method(menu_new), qor::as_method(menu_free),
                            sizeof(TopicMenuBox), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, qor::as_method(menu_clear), "clear", 0);
    class_addmethod(c, qor::as_method(menu_append), "append", ATOM_SYM, 0);
    class_addmethod(c, qor::as_method(menu_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(menu_newpatcherview), "newpatcherview", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(menu_freepatcherview), "freepatcherview", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(menu_nothing), "patcherview_vis", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(menu_nothing), "patcherview_invis", ATOM_CANT, 0);
    // The offset lets activename be read straight from the struct, while writes go through
    // menu_setactive so that the shown item follows.
    class_addattr(c, attr_offset_new(sym("activename"), sym("symbol"), 0, nullptr, qor::as_method(menu_setactive),
                                     offsetof(TopicMenuBox, activename)));
    class_attr_addattr_parse(c, sym("patching_rect"), sym("default"), sym("float64"), 0, "0. 0. 150. 20.");
    class_register(sym("box"), c);
    // Set last, so a failed class_new leaves it null and the next lessontopicmenu_initclass tries
    // again.
    s_class = c;
}

} // namespace

namespace qor {

void lessontopicmenu_initclass() {
    if (!s_class)
        make_class();
}

// What the menu offers and shows, for tests and the browser.
std::vector<symbol *> lessontopicmenu_names(object *menu) {
    // The class name is checked before the cast, so another kind of object yields an empty list.
    // The caller gets a copy of the vector, which later changes to the menu do not touch.
    if (!menu || object_classname(menu) != sym("lessontopicmenu"))
        return {};
    return *reinterpret_cast<TopicMenuBox *>(menu)->names;
}

} // namespace qor
