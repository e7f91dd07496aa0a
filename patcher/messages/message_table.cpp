/*
** patcher/messages/message_table.cpp
** The order of the patcher's messages. Every topic adds its own messages
** to the class; once all of them have, the message list is brought into
** the order of this table (selectors the table does not name follow, as
** they came), and the marks go on: all but "noedit" and "allowedit" are
** undocumented, and "editobject" shows as "Open".
*/
#include "patcher/messages/patcher_messages.h"

#include "core/classes/class_record.h"

#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace {

// The legacy box selectors sit between "scalefonts" and "objectname".
constexpr const char *kOrder[] = {
    "noedit", "allowedit", "assist", "imbed", "allowmod", "moveboxes", "sizeboxes",
    "snaptogrid_notify", "script", "dirty", "clean", "write", "writeas", "dispose", "patcher",
    "p", "frontcoll", "setcoll", "wclose", "path", "fullscreen", "topmost", "savewindow",
    "getnextloadbang", "setnextloadbang", "loadbang", "closebang", "filename", "brgb", "brgba",
    "setundoredopos", "newobject", "newpatchline", "connect", "disconnect", "sendpatchline",
    "remove", "replace", "deleteobj", "grabfocus", "mousedoubleclick", "dblclick", "editobject",
    "bringtofront", "sendtoback", "bringforward", "sendbackward", "includebg", "excludebg",
    "setclassnamespace", "appendtodictionary", "getqorworkspacedata", "restorefromqorworkspace",
    "restorefromqorworkspace_initsubpatcher", "notifyqorworkspacechange", "vis", "ownervis",
    "front", "frontnocheck", "select", "scale", "scalefonts", "button", "toggle", "slider",
    "message", "newobj", "newex", "comment", "number", "flonum", "inlet", "outlet", "user",
    "bpatcher", "vpicture", "preset", "objectname", "window", "hidden", "fasten", "pop", "lcolor",
    "getlinecount", "background", "origin", "noclick", "setbglock", "error", "errorwithlink",
    "view", "dumpboxes", "iterate", "traverse", "traverseunique", "traverseclear", "getparent",
    "getvnewobj", "getname", "setname", "settitle", "getcompiledflag", "setcompiledflag",
    "getdspchain", "setdspchain", "getfreed", "getlocked", "getvnewobjparent", "getassoc",
    "setassoc", "subpatcher", "extension", "acceptsdrag", "couldacceptdrag", "dragenter",
    "dragmove", "dragexit", "dragdrop", "dragfail", "insertdrag", "isindrop", "notify",
    "patchernotify", "linefromobjects", "getboxnames", "getnamedbox", "pupdate", "filechanged",
    "setclass", "clearclass", "addpvar", "deletepvar", "makeview", "inspector_rect",
    "inspector_color", "inspector_title", "inspector_customize", "inspector_fontattr",
    "inspector_toolbarid", "contextmenu", "setrock", "find", "offset", "border", "openoriginal",
    "openparent", "opentoppatcher", "listfiles", "helpname", "getmenuclassname", "getnthview",
    "selectbox", "embedproject", "drag_attr_dollarargs", "drag_attr_noargs", "drag_attr_values",
    "drag_attr_attrui", "drag_message", "drag_patcher_abstraction", "drag_patcher_subpatcher",
    "drag_patcher_insert", "drag_patcher_bpatcher", "drag_patcher_open", "drag_object_new",
    "drag_prototype", "drag_snippet", "drag_clipping_patcher", "drag_clipping_bpatcher",
    "drag_clipping_open", "drag_file_message", "drag_image_fpic", "drag_image_embedded",
    "drag_audiofile_sound", "drag_movie_playlist", "drag_dict_playlist", "drag_audiofile_sfplay",
    "drag_audiofile_buffer", "drag_patcher_pfft", "drag_patcher_poly", "drag_audioplugin_vst",
    "drag_movie_imovie", "drag_movie_qtmovie", "drag_javascript_jsui", "drag_javascript_js",
    "drag_text_text", "drag_shader_shader", "drag_shader_slab", "drag_pass", "drag_model",
    "drag_material", "drag_yezdsp", "drag_yezwug", "drag_webpage_jweb", "drag_folder_umenu",
    "drag_folder_folder", "drag_color_bg", "drag_color_editingbg", "drag_url",
    "drag_qorforlive_qdev", "drag_qorforlive", "drag_patcher_dictionary", "savetohandle",
    "savelivedevicetohandle", "buildtohandle", "classupdate", "dependency", "updatedependencies",
    "resolveconflicts", "getdependencylist", "notifypreview", "boxspan", "gethub", "hittest",
    "baglines", "restorelines", "freelinesconnectedto", "updatepathids", "makemixerpatcherowner",
    "showproject", "getproject", "getneighbors", "signal_getcpuusage", "findconnected",
    "getoverriddenprototype", "releaseresources", "getdontshowsubpatcher",
    "setdontshowsubpatcher", "candisplayview", "getboxview", "holdsqdev", "getplugdevice",
    "isinlive", "isinqortilde", "getsnippetinfo", "startprogress", "stopprogress",
    "excludetoolbaritem", "includetoolbaritem", "lockdown", "pastefrompatcher", "backtodefault",
    "defineattributes", "saveattributes", "newboxgroup", "gettabpatcherbyname",
    "gettabpatcherbyindex", "inletinfo", "preparetofree",
};

// Hangs an attribute on the method's own object, with its value given as text and parsed by type.
// A selector the class does not have is skipped, so the caller need not check first.
void mark(qorclass *c, symbol *selector, symbol *attr, symbol *type, const char *text) {
    method_object *m = class_getmethod_object(c, selector);
    if (!m)
        return;
    object_addattr_parse(m, attr, type, 0, text);
}

} // namespace

extern "C" {

// Taken from the array itself, so adding or removing a selector in the table needs no second
// change here.
qlong jpatcher_messageorder_count(void) { return static_cast<qlong>(std::size(kOrder)); }

// Valid indexes run from 0 to the count less one. The text is a literal in the table, so callers
// must neither free nor change it.
const char *jpatcher_messageorder_name(qlong index) {
    return index >= 0 && index < jpatcher_messageorder_count() ? kOrder[index] : nullptr;
}

// Sorts the class's message list in place, then marks its entries. A message added to the class
// afterwards would stay where it was put and go without the undocumented mark.
void jpatcher_messages_order(qorclass *c) {
    // Three entries are the two leading ones and the terminator. With fewer, the pointers computed
    // below would cross.
    if (!c || c->c_messcount < 3)
        return;
    // Maps each selector to its place in the table. Symbols are unique per name, so the pointer is
    // key enough, and emplace keeps the earlier place should a selector ever be listed twice.
    std::unordered_map<symbol *, size_t> rank;
    for (size_t i = 0; i < std::size(kOrder); i++)
        rank.emplace(gensym(kOrder[i]), i);
    // Entry 0 is the class's own, entry 1 "classname" from class_new; the
    // last is the terminator.
    messlist *first = c->c_messlist + 2;
    // The count includes the terminator. With a count of 10, the entries sorted are 2 to 8, and
    // last points at entry 9, which must stay where it is to end the list.
    messlist *last = c->c_messlist + c->c_messcount - 1;
    // The sort has to be stable, because all selectors missing from the table compare equal and
    // only stability keeps them as they were added. Messages added as "foo", "assist", "bar",
    // "noedit" come out as "noedit", "assist", "foo", "bar".
    if (first < last)
        std::stable_sort(first, last, [&](const messlist &a, const messlist &b) {
            auto ra = rank.find(a.m_sym), rb = rank.find(b.m_sym);
            // A selector not in the table ranks as the table's length, one past the highest real
            // place, and so sorts behind every named one. "noedit" ranks 0 and "assist" 2.
            size_t ka = ra == rank.end() ? std::size(kOrder) : ra->second;
            size_t kb = rb == rank.end() ? std::size(kOrder) : rb->second;
            return ka < kb;
        });
    // Entries have moved, so a lookup remembered from before the sort could lead to a different
    // message. This must come before the marks, which find their methods by looking them up in the
    // class.
    qor::class_forget_lookups(c);
    symbol *noedit = gensym("noedit"), *allowedit = gensym("allowedit");
    // Covers the same range as the sort, so the two leading entries and the terminator are left
    // unmarked. Selectors the table does not name are marked too.
    for (messlist *m = first; m < last; m++)
        if (m->m_sym != noedit && m->m_sym != allowedit)
            mark(c, m->m_sym, gensym("undocumented"), gensym("long"), "1");
    // The label is a separate attribute, so "editobject" carries it as well as the undocumented
    // mark. A class without that message is left alone.
    mark(c, gensym("editobject"), gensym("label"), gensym("symbol"), "Open");
}

} // extern "C"
