/*
** patcher/dragdrop/drop_handlers.cpp
** The drop actions that make one box per dragged item: object boxes named
** after the dragged file's kind, message boxes, user-interface boxes
** loading the file, boxes from attributes and messages of the inspector,
** from object names and from prototypes. Every dragged name or path
** reaches box text as one atom of message text, quoted and escaped by the
** message-text writer, so no file name can add atoms or messages.
*/
#include "patcher/dragdrop/drop_handlers.h"

#include "patcher/dragdrop/dragdrop_hooks.h"
#include "patcher/dragdrop/dragdrop_internal.h"
#include "patcher/dragdrop/patcher_dragdrop.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/prototypes/patcher_prototypes.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/jbox.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>
#include <vector>

using qor::dragdrop_hooks;

namespace {

// Makes boxes for dragged items, usually one per call. Handlers choose between three routes:
// box_with for creation text plus one key, object_box for a class name followed by the quoted
// item, and message_box for a list of atoms; each route ends in a drag hook. Items from the
// inspector are first asked for their name, format or value. Playlists differ by making one box
// for the whole drag on index 0. drag_attr_attrui and drag_message return the box they make; the
// other handlers return null.
object *dragged_object(object *drag, qlong index) {
    auto get = dragdrop_hooks().getobject;
    return get ? get(drag, index) : nullptr;
}

symbol *classnamespace_of(object *p) {
    jpatcher *x = qor::patcher_record(p);
    // "box" stands in when the patcher has no record or no namespace, so callers always get a
    // symbol to look up or compare.
    return x && x->classnamespace ? x->classnamespace : gensym("box");
}

// The view's typed "begineditbox": the box goes as an atom.
void begin_edit(object *view, object *box) {
    atom named;
    atom_setobj(&named, box);
    if (zgetfn(view, gensym("begineditbox")))
        object_method_typed(view, gensym("begineditbox"), 1, &named, nullptr);
}

// A box from fixed creation text, with one key set to a dragged item.
object *box_with(object *drag, object *view, qlong index, const char *creation, const char *key,
                 const std::string &value) {
    // The creation text is passed as an argument, not as the format, because drag_object_new puts
    // a dragged name in it and a percent sign there must stay plain text.
    dictionary *d = dictionary_sprintf("%s", creation);
    if (!d)
        return nullptr;
    // Set after the text has been parsed, so the value is stored whole and needs no quoting. This
    // is why callers pass the plain item text for keys such as "pic" or "name".
    if (key)
        dictionary_appendstring(d, gensym(key), value.c_str());
    object *box = qor::drag_createobject(drag, view, d, index);
    object_free(d);
    return box;
}

object *message_box(object *drag, object *view, qlong index, qlong argc, atom *argv) {
    auto make = dragdrop_hooks().createmessage;
    // At least one atom is needed, since the first is read as the message name. For read a.png,
    // the hook gets read as the name and one argument.
    if (!make || argc < 1)
        return nullptr;
    return make(drag, view, atom_getsym(argv), argc - 1, argv + 1, index);
}

// A result other than zero makes the attribute handlers put the word sendbox in front of the
// message.
qlong sendbox_flag(object *o) {
    return reinterpret_cast<qlong>(object_method(o, gensym("sendboxattr")));
}

// Drag items (they carry a "dragrole") write their name into the address
// they are given; other objects answer it.
symbol *name_answer(object *o, const char *message) {
    // The two kinds of object use different calling conventions, so the "dragrole" test must come
    // before the call. A drag item that writes nothing leaves the name null, which the callers
    // test for.
    if (object_attr_get(o, gensym("dragrole"))) {
        symbol *name = nullptr;
        object_method(o, gensym(message), &name);
        return name;
    }
    return static_cast<symbol *>(object_method(o, gensym(message)));
}

// An object box: the class text followed by the quoted item.
void *object_box(object *drag, qlong index, object *view, const char *classtext) {
    qor::drag_createnewobj(drag, view, classtext, qor::drag_quoteditem(drag, index), index);
    return nullptr;
}

} // namespace

extern "C" {

void *drag_attr_attrui(object *p, object *drag, qlong index, object *view, symbol *) {
    object *o = dragged_object(drag, index);
    symbol *name = o ? name_answer(o, "getname") : nullptr;
    // The box is made even when the item gives no name; it then simply has no attribute chosen.
    object *box = box_with(drag, view, index, "@qorclass newobj @text attrui", nullptr, "");
    if (box && name) {
        atom value;
        atom_setsym(&value, name);
        // Set after creation and through drop_setboxattr, so the change goes by way of the
        // controller when there is one.
        qor::drop_setboxattr(p, box, gensym("attr"), 1, &value);
    }
    return box; // a drop onto a box joins it
}

void *drag_attr_dollarargs(object *, object *drag, qlong index, object *view, symbol *) {
    object *o = dragged_object(drag, index);
    if (!o)
        return nullptr;
    atom format[16];
    qlong count = 0;
    object_method(o, gensym("getformat"), &count, format);
    count = count < 0 ? 0 : count > 16 ? 16 : count;
    symbol *name = name_answer(o, "getmsgname");
    if (!name)
        return nullptr;
    // Room for the largest case: one atom for sendbox, one for the name and the 16 format atoms
    // that the clamp above allows.
    atom content[18];
    qlong n = 0;
    if (sendbox_flag(o))
        atom_setsym(content + n++, gensym("sendbox"));
    atom_setsym(content + n++, name);
    for (qlong i = 0; i < count; i++)
        content[n++] = format[i];
    message_box(drag, view, index, n, content);
    return nullptr;
}

void *drag_attr_noargs(object *, object *drag, qlong index, object *view, symbol *) {
    object *o = dragged_object(drag, index);
    symbol *name = o ? name_answer(o, "getmsgname") : nullptr;
    if (!name)
        return nullptr;
    // At most two atoms, sendbox and the name, as no format or value is asked for.
    atom content[2];
    qlong n = 0;
    if (sendbox_flag(o))
        atom_setsym(content + n++, gensym("sendbox"));
    atom_setsym(content + n++, name);
    message_box(drag, view, index, n, content);
    return nullptr;
}

void *drag_attr_values(object *, object *drag, qlong index, object *view, symbol *) {
    object *o = dragged_object(drag, index);
    symbol *name = o ? name_answer(o, "getname") : nullptr;
    if (!name)
        return nullptr;
    qlong argc = 0;
    atom *argv = nullptr;
    object_method(o, gensym("getcurrentvalue"), &argc, &argv);
    if (argc > 0 && argv) {
        // The values are copied behind the name because message_box wants one contiguous list. An
        // attribute size with values 10 and 20 and the sendbox flag gives sendbox size 10 20, four
        // atoms.
        std::vector<atom> content;
        atom a;
        if (sendbox_flag(o)) {
            atom_setsym(&a, gensym("sendbox"));
            content.push_back(a);
        }
        atom_setsym(&a, name);
        content.push_back(a);
        content.insert(content.end(), argv, argv + argc);
        message_box(drag, view, index, qlong(content.size()), content.data());
    }
    // The value array is released here whether or not a box was made, so nothing above may return
    // once it has been fetched.
    sysmem_freeptr(argv);
    return nullptr;
}

void *drag_message(object *, object *drag, qlong index, object *view, symbol *) {
    object *o = dragged_object(drag, index);
    symbol *name = o ? name_answer(o, "getname") : nullptr;
    if (!name)
        return nullptr;
    // The box made is the answer: a drop onto a box joins it.
    if (name == gensym("int"))
        return box_with(drag, view, index, "@qorclass number", nullptr, "");
    if (name == gensym("float"))
        return box_with(drag, view, index, "@qorclass flonum", nullptr, "");
    if (name == gensym("bang"))
        return box_with(drag, view, index, "@qorclass button", nullptr, "");
    // These names stand for any content, so the box gets placeholder arguments instead of the word
    // itself.
    if (name == gensym("list") || name == gensym("anything"))
        return box_with(drag, view, index, "@qorclass message", "text", "$1 $2");
    return box_with(drag, view, index, "@qorclass message", "text", name->name);
}

void *drag_patcher_abstraction(object *, object *drag, qlong index, object *view, symbol *) {
    // The item takes the place of the class name in the object's text. It is quoted because that
    // text is parsed into atoms, and a space in a file name would otherwise start an argument.
    box_with(drag, view, index, "@qorclass newobj", "text", qor::drag_quoteditem(drag, index));
    return nullptr;
}

void *drag_patcher_subpatcher(object *p, object *drag, qlong index, object *view, symbol *) {
    // The box text takes the quoted form of the item, while the paste that follows takes the plain
    // form, because it looks up a file.
    object *box =
        qor::drag_createnewobj(drag, view, "p", qor::drag_quoteditem(drag, index), index);
    if (box)
        qor::drop_pastefileintoobject(p, jbox_get_object(box), qor::drag_itemtext(drag, index));
    return nullptr;
}

void *drag_patcher_bpatcher(object *, object *drag, qlong index, object *view, symbol *) {
    box_with(drag, view, index, "@qorclass bpatcher @embed 1", "name", qor::drag_itemtext(drag, index));
    return nullptr;
}

void *drag_patcher_open(object *, object *drag, qlong index, object *, symbol *) {
    // The message goes to the object bound to the symbol "qor"; when none is bound, nothing is
    // opened. The patcher and view play no part.
    object *app = gensym("qor")->thing;
    if (!app)
        return nullptr;
    atom args[2];
    atom_setsym(args, symbol_unique());
    atom_setsym(args + 1, gensym(qor::drag_itemtext(drag, index).c_str()));
    object_method_typed(app, gensym("openfile"), 2, args, nullptr);
    return nullptr;
}

void *drag_object_new(object *p, object *drag, qlong index, object *view, symbol *) {
    const std::string name = qor::drag_itemtext(drag, index);
    // The lookup uses the patcher's own class namespace, so the same name can give a different
    // result in another kind of patcher. An empty name skips the lookup.
    qorclass *c = name.empty() ? nullptr : class_findbyname(classnamespace_of(p), gensym(name.c_str()));
    if (c && class_is_ui(c)) {
        // A user-interface class gets its own box type. The name becomes part of the creation text
        // here, so the quoted form is needed.
        object *box = box_with(drag, view, index, ("@qorclass " + qor::drag_quoteditem(drag, index)).c_str(),
                               nullptr, "");
        // These three hold typed text, so editing starts at once.
        if (box && (name == "newobj" || name == "message" || name == "comment"))
            begin_edit(view, box);
        return nullptr;
    }
    object *box = box_with(drag, view, index, "@qorclass newobj", nullptr, "");
    // Other names, including unknown ones, are entered as text into an empty object box through
    // the view. The view gets a pointer into name, which lives until this handler returns.
    if (box)
        qor::view_send(view, "insertboxtext", box, const_cast<char *>(name.c_str()));
    return nullptr;
}

void *drag_prototype(object *, object *drag, qlong index, object *view, symbol *) {
    const std::string name = qor::drag_itemtext(drag, index);
    dictionary *proto = nullptr;
    // On success the dictionary belongs to this handler, and it is freed at the end.
    if (name.empty() || prototype_getdictionary(nullptr, gensym(name.c_str()), &proto) != QERR_NONE ||
        !proto)
        return nullptr;
    qlong count = 0;
    atom *boxes = nullptr;
    object *first = nullptr, *box = nullptr;
    // Only the first entry of "boxes" is used, and its type is checked before it is read as an
    // object.
    if (dictionary_getatoms(proto, gensym("boxes"), &count, &boxes) == QERR_NONE && count > 0 &&
        atom_gettype(boxes) == ATOM_OBJ)
        first = static_cast<object *>(atom_getobj(boxes));
    if (first && object_classname(first) == gensym("dictionary") &&
        dictionary_getdictionary(reinterpret_cast<dictionary *>(first), gensym("box"), &box) ==
            QERR_NONE &&
        box) {
        auto *d = reinterpret_cast<dictionary *>(box);
        // Added before creation so that the new box carries the name of its prototype.
        dictionary_appendsym(d, gensym("prototypename"), gensym(name.c_str()));
        qor::drag_createobject(drag, view, d, index);
    }
    // box is part of proto, so this must come after drag_createobject.
    object_free(proto);
    return nullptr;
}

void *drag_file_message(object *, object *drag, qlong index, object *view, symbol *word) {
    // The word is the argument column of the drop-action list, such as "read" or "open"; without
    // it there is no message to make.
    if (!word)
        return nullptr;
    atom content[2];
    atom_setsym(content, word);
    // The path becomes a single symbol atom, so it needs no quoting: read with my pic.png makes
    // exactly two atoms.
    atom_setsym(content + 1, gensym(qor::drag_itemtext(drag, index).c_str()));
    message_box(drag, view, index, 2, content);
    return nullptr;
}

void *drag_image_fpic(object *, object *drag, qlong index, object *view, symbol *) {
    box_with(drag, view, index, "@qorclass fpic @autofit 1 @forceaspect 1", "pic",
             qor::drag_itemtext(drag, index));
    return nullptr;
}

void *drag_image_embedded(object *, object *drag, qlong index, object *view, symbol *) {
    // Differs from drag_image_fpic only in the embed key.
    box_with(drag, view, index, "@qorclass fpic @embed 1 @autofit 1 @forceaspect 1", "pic",
             qor::drag_itemtext(drag, index));
    return nullptr;
}

// One playlist for all the dropped items, made on the first item's call.
void *playlist_of(object *drag, qlong index, object *view, const char *classname) {
    if (index != 0)
        return nullptr;
    // The text covers all items at once, so the calls for later indexes have nothing left to add.
    // It has to be freed here, which happens right after the copy.
    char *sources = jpatcher_drag_format_args(drag, "@sources");
    if (!sources)
        return nullptr;
    std::string args(sources);
    sysmem_freeptr(sources);
    // The formatter leaves a space after each item; it is removed so the box text ends with the
    // last name.
    while (!args.empty() && args.back() == ' ')
        args.pop_back();
    qor::drag_createnewobj(drag, view, classname, args, index);
    return nullptr;
}

void *drag_audiofile_sound(object *, object *drag, qlong index, object *view, symbol *) {
    return playlist_of(drag, index, view, "playlist~");
}

void *drag_movie_playlist(object *, object *drag, qlong index, object *view, symbol *) {
    return playlist_of(drag, index, view, "wug.playlist");
}

void *drag_dict_playlist(object *, object *drag, qlong index, object *view, symbol *) {
    return playlist_of(drag, index, view, "playlist");
}

void *drag_audiofile_sfplay(object *, object *drag, qlong index, object *view, symbol *) {
    object *box = qor::drag_createnewobj(drag, view, "sfplay~",
                                         "2 @audiofile " + qor::drag_quoteditem(drag, index), index);
    // The object is also told to open the file, with the plain name as a symbol. This is skipped
    // when the box has no object or the object does not answer "open".
    if (object *o = box ? jbox_get_object(box) : nullptr;
        o && zgetfn(o, gensym("open")))
        object_method(o, gensym("open"), gensym(qor::drag_itemtext(drag, index).c_str()));
    return nullptr;
}

void *drag_audiofile_buffer(object *, object *drag, qlong index, object *view, symbol *) {
    const std::string quoted = qor::drag_quoteditem(drag, index);
    std::string channels;
    char name[PATH_CHARS_MAX];
    // strncpy adds no terminator when the text fills the buffer, so the next line sets it.
    std::strncpy(name, qor::drag_itemtext(drag, index).c_str(), sizeof name - 1);
    name[sizeof name - 1] = 0;
    int16_t path = 0;
    uint32_t type = 0;
    qlong count = 0;
    auto info = dragdrop_hooks().soundfile_info;
    // The tests run in order: the lookup fills in path and type, and only then can the sound file
    // hook be asked for its count. If any step fails, channels stays empty.
    if (info && name[0] && locatefile_extended(name, &path, &type, nullptr, 0) == QERR_NONE &&
        info(name, path, type, &count) == QERR_NONE)
        channels = std::to_string(count);
    // The item serves as both the buffer's name and its file. For kick.wav with a count of 2, the
    // text is buffer~ kick.wav kick.wav -1 2; without a count it ends after -1.
    box_with(drag, view, index, "@qorclass newobj", "text",
             "buffer~ " + quoted + " " + quoted + " -1 " + channels);
    return nullptr;
}

// Defines a whole handler from its name and class text. The name must also be the message name in
// the drop-action lists, because registration uses the function's name.
#define QOR_OBJECT_BOX_DROP(handler, classtext)                                                    \
    void *handler(object *, object *drag, qlong index, object *view, symbol *) {                   \
        return object_box(drag, index, view, classtext);                                           \
    }

// When the class text ends in an attribute, the item becomes that attribute's value: drag_model
// with ball.obj gives wug.gl.model @file ball.obj. Without one, the item is the object's first
// argument.
QOR_OBJECT_BOX_DROP(drag_patcher_pfft, "pfft~")
QOR_OBJECT_BOX_DROP(drag_patcher_poly, "poly~")
QOR_OBJECT_BOX_DROP(drag_audioplugin_vst, "vst~")
QOR_OBJECT_BOX_DROP(drag_javascript_js, "js")
QOR_OBJECT_BOX_DROP(drag_text_text, "text")
QOR_OBJECT_BOX_DROP(drag_folder_folder, "folder")
QOR_OBJECT_BOX_DROP(drag_qorforlive, "qdev~")
QOR_OBJECT_BOX_DROP(drag_qorforlive_qdev, "qdev~")
QOR_OBJECT_BOX_DROP(drag_movie_qtmovie, "wug.movie @moviefile")
QOR_OBJECT_BOX_DROP(drag_shader_shader, "wug.gl.shader @name new_shader @file")
QOR_OBJECT_BOX_DROP(drag_shader_slab, "wug.gl.slab @file")
QOR_OBJECT_BOX_DROP(drag_pass, "wug.gl.pass @file")
QOR_OBJECT_BOX_DROP(drag_model, "wug.gl.model @file")
QOR_OBJECT_BOX_DROP(drag_material, "wug.gl.material @matfile")

#undef QOR_OBJECT_BOX_DROP

void *drag_yezdsp(object *p, object *drag, qlong index, object *view, symbol *) {
    // A patcher in the "box" namespace gets yez~, and one in another namespace gets yez.
    return object_box(drag, index, view,
                      classnamespace_of(p) == gensym("box") ? "yez~ @yez" : "yez @yez");
}

void *drag_yezwug(object *p, object *drag, qlong index, object *view, symbol *) {
    // Same choice by namespace as drag_yezdsp; outside "box" both handlers build the same yez
    // object.
    return object_box(drag, index, view,
                      classnamespace_of(p) == gensym("box") ? "wug.yez @yez" : "yez @yez");
}

void *drag_movie_imovie(object *, object *drag, qlong index, object *view, symbol *) {
    // The user-interface boxes from here on take the plain path under a key of their own, such as
    // "name", "filename" or "url", so the text is never parsed into atoms.
    box_with(drag, view, index, "@qorclass imovie", "name", qor::drag_itemtext(drag, index));
    return nullptr;
}

void *drag_javascript_jsui(object *, object *drag, qlong index, object *view, symbol *) {
    box_with(drag, view, index, "@qorclass jsui", "filename", qor::drag_itemtext(drag, index));
    return nullptr;
}

void *drag_webpage_jweb(object *, object *drag, qlong index, object *view, symbol *) {
    box_with(drag, view, index, "@qorclass jweb", "url", qor::drag_itemtext(drag, index));
    return nullptr;
}

void *drag_folder_umenu(object *, object *drag, qlong index, object *view, symbol *) {
    // The folder goes in as "prefix", and the autopopulate key in the creation text asks the menu
    // to fill itself from it.
    box_with(drag, view, index, "@qorclass umenu @autopopulate 1 @depth 1", "prefix",
             qor::drag_itemtext(drag, index));
    return nullptr;
}

void *drag_color_bg(object *p, object *drag, qlong, object *, symbol *) {
    // The index is ignored, because the helper reads the first item; a drag of several items sets
    // the same colour again.
    jpatcher_setdragcolor(p, drag, gensym("locked_bgcolor"));
    return nullptr;
}

void *drag_color_editingbg(object *p, object *drag, qlong, object *, symbol *) {
    jpatcher_setdragcolor(p, drag, gensym("editing_bgcolor"));
    return nullptr;
}

} // extern "C"
