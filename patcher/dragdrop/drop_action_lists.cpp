/*
** patcher/dragdrop/drop_action_lists.cpp
** The drop-action lists: for each kind of dragged item, the patcher
** messages offered, in order, with their menu labels and argument words.
*/
#include "patcher/dragdrop/dragdrop_internal.h"

#include <cstring>
#include <iterator>

namespace qor {

namespace {

// Constant tables that tie each kind of dragged item to the patcher messages a drop can offer. A
// DropAction row holds the message, its menu label and sometimes a word for the handler; a
// DropList joins one array of rows to its kind and length, and drop_list finds the entry by exact
// text. The messages are plain strings, and jpatcher_dragdrop_initclass registers handlers under
// their own function names, so a renamed handler needs the same change in its row here.
constexpr DropAction kAttribute[] = {
    {"drag_attr_attrui", "Create an attrui object with this attribute", nullptr},
    {"drag_attr_dollarargs", "Create a message box with this attribute", nullptr},
    {"drag_attr_values", "Create a message box with this attribute's current values", nullptr},
};
// The second row leads to a handler that uses just the message name, whereas drag_attr_dollarargs
// also asks the item for its format and drag_attr_values for its current value.
constexpr DropAction kDocumentedAttribute[] = {
    {"drag_attr_attrui", "Create an attrui object with this attribute", nullptr},
    {"drag_attr_noargs", "Create a message box with this attribute name", nullptr},
};
constexpr DropAction kMessage[] = {
    {"drag_message", "Create a message box with this message name", nullptr},
};
// With a first item whose text is foo, the last label reads "Open foo in a new window". Labels
// without "%s" stay as written.
constexpr DropAction kPatcher[] = {
    {"drag_patcher_abstraction", "Create an instance of %s as an abstraction", nullptr},
    {"drag_patcher_subpatcher", "Create a subpatcher with the contents of %s", nullptr},
    {"drag_patcher_insert", "Insert the contents of %s into the patcher", nullptr},
    {"drag_patcher_bpatcher", "Create a bpatcher with the contents of %s", nullptr},
    {"drag_patcher_open", "Open %s in a new window", nullptr},
};
// The item's text is taken as the name of a registered dictionary here, not as a file path.
constexpr DropAction kPatcherDictionary[] = {
    {"drag_patcher_dictionary", "Insert the contents into the patcher", nullptr},
};
constexpr DropAction kObject[] = {
    {"drag_object_new", "Create a new instance of %s", nullptr},
};
constexpr DropAction kPrototype[] = {
    {"drag_prototype", "Create a new instance of the %s prototype", nullptr},
};
// The handler decides file by file: one whose first bpatcher box is embedded is dropped as a
// bpatcher, and the others are inserted as the label says.
constexpr DropAction kClipping[] = {
    {"drag_clipping_patcher", "Insert the contents of %s into the patcher", nullptr},
};
constexpr DropAction kSnippet[] = {
    {"drag_snippet", "Insert the contents of %s into the patcher", nullptr},
};
// The third column reaches drag_file_message as its word argument, and that handler makes nothing
// without one. For an item pic.png, "read" gives a message box holding read pic.png.
constexpr DropAction kImageFile[] = {
    {"drag_image_fpic", "Create an fpic object that loads %s", nullptr},
    {"drag_image_embedded", "Create an embedded image from %s", nullptr},
    {"drag_file_message", "Create a message box with 'read %s'", "read"},
};
// The playlist~ row makes one box for the whole drag, while the other rows make one box per item.
constexpr DropAction kAudioFile[] = {
    {"drag_audiofile_sound", "Create a playlist~ object with %s", nullptr},
    {"drag_audiofile_sfplay", "Create an sfplay~ object with %s", nullptr},
    {"drag_audiofile_buffer", "Create a buffer~ object with %s", nullptr},
    {"drag_file_message", "Create a message box with 'open %s'", "open"},
};
constexpr DropAction kPfftPatcher[] = {
    {"drag_patcher_pfft", "Create a pfft~ object with %s", nullptr},
};
constexpr DropAction kPolyPatcher[] = {
    {"drag_patcher_poly", "Create a poly~ object with %s", nullptr},
};
constexpr DropAction kAudioPlugin[] = {
    {"drag_audioplugin_vst", "Create a vst~ object with %s", nullptr},
    {"drag_file_message", "Create a message box with 'plug %s'", "plug"},
};
// This list and the one for "qorforlive_second" lead to handlers that build the same qdev~ box;
// the second list adds the message box row.
constexpr DropAction kDeviceDocument[] = {
    {"drag_qorforlive", "Create an qdev~ object with %s", nullptr},
};
constexpr DropAction kMovieFile[] = {
    {"drag_movie_playlist", "Create a wug.playlist object with %s", nullptr},
    {"drag_movie_qtmovie", "Create an wug.movie object that loads %s", nullptr},
    {"drag_movie_imovie", "Create an imovie object with %s", nullptr},
    {"drag_file_message", "Create a message box with 'read %s'", "read"},
};
// Items go through the same playlist code as audio and movie files; a name without a slash is not
// treated as a path there.
constexpr DropAction kNamedDictionary[] = {
    {"drag_dict_playlist", "Create a playlist object with %s", nullptr},
};
// The jsui row stores the file under the box's "filename" key, while the js row puts it in the
// object's text.
constexpr DropAction kScriptFile[] = {
    {"drag_javascript_jsui", "Create a jsui object that loads %s", nullptr},
    {"drag_javascript_js", "Create a js object that loads %s", nullptr},
};
constexpr DropAction kTextFile[] = {
    {"drag_text_text", "Create a text object that loads %s", nullptr},
    {"drag_file_message", "Create a message box with 'read %s'", "read"},
};
constexpr DropAction kShader[] = {
    {"drag_shader_slab", "Create a wug.gl.slab object that loads %s", nullptr},
    {"drag_shader_shader", "Create a wug.gl.shader object that loads %s", nullptr},
};
constexpr DropAction kPass[] = {
    {"drag_pass", "Create a wug.gl.pass object that loads %s", nullptr},
};
constexpr DropAction kModel[] = {
    {"drag_model", "Create a wug.gl.model object that loads %s", nullptr},
};
constexpr DropAction kMaterial[] = {
    {"drag_material", "Create a wug.gl.material object that loads %s", nullptr},
};
// The object made depends on the patcher's class namespace: yez~ in "box", yez in others. The
// wug.yez row below switches in the same way.
constexpr DropAction kAudioCode[] = {
    {"drag_yezdsp", "Create a yez~ object with %s", nullptr},
};
constexpr DropAction kMatrixCode[] = {
    {"drag_yezwug", "Create a wug.yez object with %s", nullptr},
};
constexpr DropAction kWebPage[] = {
    {"drag_webpage_jweb", "Create a web browser object that loads %s", nullptr},
};
constexpr DropAction kFolder[] = {
    {"drag_folder_umenu", "Create a umenu object populated with the contents of %s", nullptr},
    {"drag_folder_folder", "Create a folder object that loads %s", nullptr},
};
constexpr DropAction kFile[] = {
    {"drag_file_message", "Create a message box with 'read %s'", "read"},
};
// These rows make no box; they copy the colour of the first dragged item into an attribute of the
// patcher.
constexpr DropAction kColor[] = {
    {"drag_color_bg", "Set the background color", nullptr},
    {"drag_color_editingbg", "Set the editing background color", nullptr},
};
constexpr DropAction kUrl[] = {
    {"drag_url", "Do something with this URL", nullptr},
};
constexpr DropAction kDeviceDocumentSecond[] = {
    {"drag_qorforlive_qdev", "Create an qdev~ object with %s", nullptr},
    {"drag_file_message", "Create a message box with 'patchername %s'", "patchername"},
};
constexpr DropAction kModule[] = {
    {"drag_module", "Insert the contents of %s in module mode", nullptr},
};
constexpr DropAction kPatcherModule[] = {
    {"drag_patchermodule", "Create a bpatcher with %s in module mode", nullptr},
};

// std::size takes the length from the array type, so a row added to a table is counted without
// further edits. The macro must be given the array itself; a pointer would not compile.
#define QOR_DROP_LIST(kind, table) {kind, table, std::size(table)}

// The kind strings are the lookup keys and can differ from the table names, as "snippetfile" does
// from kSnippet. Each kind appears once, so the order of entries does not change a result; a
// duplicate added later would be hidden by the earlier one.
constexpr DropList kLists[] = {
    QOR_DROP_LIST("attribute", kAttribute),
    QOR_DROP_LIST("documentedattribute", kDocumentedAttribute),
    QOR_DROP_LIST("message", kMessage),
    QOR_DROP_LIST("patcher", kPatcher),
    QOR_DROP_LIST("patcherdictionary", kPatcherDictionary),
    QOR_DROP_LIST("object", kObject),
    QOR_DROP_LIST("prototype", kPrototype),
    QOR_DROP_LIST("clipping", kClipping),
    QOR_DROP_LIST("snippetfile", kSnippet),
    QOR_DROP_LIST("imagefile", kImageFile),
    QOR_DROP_LIST("audiofile", kAudioFile),
    QOR_DROP_LIST("pfft_patcher", kPfftPatcher),
    QOR_DROP_LIST("poly_patcher", kPolyPatcher),
    QOR_DROP_LIST("audioplugin", kAudioPlugin),
    QOR_DROP_LIST("qorforlive", kDeviceDocument),
    QOR_DROP_LIST("moviefile", kMovieFile),
    QOR_DROP_LIST("dictionary", kNamedDictionary),
    QOR_DROP_LIST("javascript", kScriptFile),
    QOR_DROP_LIST("textfile", kTextFile),
    QOR_DROP_LIST("shader", kShader),
    QOR_DROP_LIST("pass", kPass),
    QOR_DROP_LIST("model", kModel),
    QOR_DROP_LIST("material", kMaterial),
    QOR_DROP_LIST("yezdsp", kAudioCode),
    QOR_DROP_LIST("yezwug", kMatrixCode),
    QOR_DROP_LIST("webpage", kWebPage),
    QOR_DROP_LIST("folder", kFolder),
    QOR_DROP_LIST("file", kFile),
    QOR_DROP_LIST("color", kColor),
    QOR_DROP_LIST("url", kUrl),
    QOR_DROP_LIST("qorforlive_second", kDeviceDocumentSecond),
    QOR_DROP_LIST("module", kModule),
    QOR_DROP_LIST("patchermodule", kPatcherModule),
};

#undef QOR_DROP_LIST

} // namespace

// The match is case-sensitive, and kind must not be null because it goes straight to strcmp. The
// result points into static storage, so callers may keep it but must not free it.
const DropList *drop_list(const char *kind) {
    // The loop variable has to be a reference: its address is returned, and the address of a copy
    // would dangle.
    for (const DropList &list : kLists)
        if (!std::strcmp(list.kind, kind))
            return &list;
    return nullptr;
}

} // namespace qor
