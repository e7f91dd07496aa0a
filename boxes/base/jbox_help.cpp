/*
** boxes/base/jbox_help.cpp
** Help for a box: opening the help patcher, the reference page or a
** documentation search for what it holds, and the names its help goes
** by in a class namespace.
*/
#include "boxes/base/box_internal.h"
#include "boxes/base/box_record.h"

#include "qor/atom.h"
#include "qor/help.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstring>
#include <string>

namespace {

// Room for what "helpname" and "helpdisplayname" methods write.
constexpr size_t kNameRoom = 1024;

symbol *sym(const char *text) { return gensym(text); }

object *held(jbox *b) { return jbox_getobject(&b->b_ob); }

void copy_out(std::string text, char *out, qlong length) {
    if (!out || length <= 0)
        return;
    qor::box_cut_text(text, size_t(length - 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
}

// What the object's method of that name writes into a buffer, or
// nothing when it has none.
bool ask(object *o, const char *selector, std::string *answer) {
    if (!o || !zgetfn(o, sym(selector)))
        return false;
    char text[kNameRoom] = {};
    object_method(o, sym(selector), text);
    text[kNameRoom - 1] = '\0';
    *answer = text;
    return true;
}

// The first word of the text field's text.
bool field_word(jbox *b, std::string *word) {
    char *text = nullptr;
    qlong capacity = 0;
    if (!b->b_textfield || !zgetfn(b->b_textfield, sym("gettextptr")) ||
        object_method(b->b_textfield, sym("gettextptr"), &text, &capacity) != nullptr || !text)
        return false;
    *word = std::string(text, std::strcspn(text, " "));
    return true;
}

} // namespace

extern "C" {

void jbox_help(jbox *b, symbol *, qlong, atom *) {
    if (b)
        object_openhelp(held(b));
}

void jbox_reference(jbox *b, symbol *, qlong, atom *) {
    if (b)
        object_openrefpage(held(b));
}

void jbox_openquery(jbox *b, symbol *, qlong, atom *) {
    if (b)
        object_openquery(held(b));
}

void jbox_get_helpname_for_namespace(object *box, symbol *name_space, char *helpname,
                                     char *displayname, qlong length) {
    auto *b = reinterpret_cast<jbox *>(box);
    if (displayname && length > 0)
        displayname[0] = '\0';
    if (!b || !helpname || length <= 0)
        return;
    object *o = held(b);
    std::string answer;
    if (name_space != sym("box")) {
        if (!field_word(b, &answer))
            answer = object_classname(o) ? object_classname(o)->name : "";
        copy_out(answer, helpname, length);
        return;
    }
    if (object_classname(o) != sym("jpatcher")) {
        std::string display;
        if (ask(o, "helpdisplayname", &display))
            copy_out(display, displayname, length);
    }
    if (!ask(o, "helpname", &answer))
        answer = jbox_getdescription(b)->name;
    copy_out(answer, helpname, length);
}

} // extern "C"
