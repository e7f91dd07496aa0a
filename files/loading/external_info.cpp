/*
** files/loading/external_info.cpp
** An external's information dictionary: Contents/Info.plist read with
** Expat, or Contents/Info.json read with the JSON reader. Only text values
** matter (the version, the class properties), so numbers and booleans are
** kept as their text.
*/
#include "files/loading/loading_internal.h"

#include "platform/processes/external_library.h"
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <expat.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace qor {
namespace {

// Fills an ExternalInfo with two maps of text, the top-level keys and the object properties, from
// whichever of two file formats the external carries. external_readinfo finds and reads the file,
// then picks the parser. The plist is walked by Expat callbacks that share one PlistWalk, pairing
// each key with the value element after it; the JSON form is parsed whole into a dictionary and
// copied out.
constexpr char kPropertiesKey[] = "Q52ObjectProperties";
// The file is small; anything larger is not an information dictionary.
constexpr size_t kInfoMax = 1 << 20;

// The plist's dictionaries as a walk: the top dictionary (depth 1) and
// the properties dictionary inside it (depth 2); other nesting is skipped.
struct PlistWalk {
    // Borrowed from the caller; the walk writes its results straight into it.
    ExternalInfo *info = nullptr;
    // Names of the elements now open, innermost last. After on_end pops the closing one, the last
    // entry is its parent.
    std::vector<std::string> elements;
    int dict_depth = 0;
    // True only while inside the depth 2 dictionary that followed the properties key.
    bool in_properties = false;
    std::string key, text, pending_key;
    bool failed = false;
};

bool is_value(const std::string &e) {
    return e == "string" || e == "integer" || e == "real" || e == "date";
}

// A value without a waiting key is dropped. The key is used up even when the depth means nothing
// is stored, so it cannot attach to a later value.
void store(PlistWalk &w, const std::string &value) {
    if (w.pending_key.empty())
        return;
    if (w.dict_depth == 1)
        w.info->keys[w.pending_key] = value;
    else if (w.dict_depth == 2 && w.in_properties)
        w.info->properties[w.pending_key] = value;
    w.pending_key.clear();
}

void XMLCALL on_start(void *data, const XML_Char *name, const XML_Char **) {
    auto &w = *static_cast<PlistWalk *>(data);
    const std::string e = name;
    w.elements.push_back(e);
    // Text gathered between elements, such as indentation, is thrown away here so that it does not
    // lead the next value.
    w.text.clear();
    if (e == "dict") {
        w.dict_depth++;
        // The key waiting at this moment is the one that names the new dictionary, so it must be
        // compared before it is cleared below.
        if (w.dict_depth == 2)
            w.in_properties = w.pending_key == kPropertiesKey;
        w.pending_key.clear();
    } else if (e == "array") {
        // Without this, a dictionary inside the array could be taken for the value of the array's
        // key.
        w.pending_key.clear();
    }
}

void XMLCALL on_end(void *data, const XML_Char *name) {
    auto &w = *static_cast<PlistWalk *>(data);
    const std::string e = name;
    if (!w.elements.empty())
        w.elements.pop_back();
    // Keys and values count only directly inside a dictionary; a string in an array has "array" as
    // its parent and is passed over.
    const bool at_dict = !w.elements.empty() && w.elements.back() == "dict";
    if (e == "dict") {
        if (w.dict_depth == 2)
            w.in_properties = false;
        w.dict_depth--;
    } else if (e == "key" && at_dict) {
        w.pending_key = w.text;
    } else if (at_dict && is_value(e)) {
        store(w, w.text);
    } else if (at_dict && (e == "true" || e == "false")) {
        store(w, e == "true" ? "1" : "0");
    }
    w.text.clear();
}

// Expat may deliver one run of text in several pieces, so they are appended and used only when the
// element ends.
void XMLCALL on_text(void *data, const XML_Char *s, int len) {
    static_cast<PlistWalk *>(data)->text.append(s, size_t(len));
}

// Floats get six decimals from std::to_string, so 1.5 becomes "1.500000", whereas a plist real
// keeps the text it was written with. Other atom types give an empty string.
std::string atom_text(const atom &a) {
    switch (a.a_type) {
    case ATOM_SYM:
        return a.a_w.w_sym ? a.a_w.w_sym->name : "";
    case ATOM_LONG:
        return std::to_string(a.a_w.w_long);
    case ATOM_FLOAT:
        return std::to_string(a.a_w.w_float);
    default:
        return {};
    }
}

void copy_strings(dictionary *d, std::map<std::string, std::string> &out) {
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; i++) {
        atom a{};
        // Objects are skipped, which keeps the nested properties dictionary out of the plain keys;
        // it is copied by a call of its own.
        if (dictionary_getatom(d, keys[i], &a) == QERR_NONE && a.a_type != ATOM_OBJ)
            out[keys[i]->name] = atom_text(a);
    }
    dictionary_freekeys(d, count, keys);
}

bool read_file(const std::string &file, std::string &text) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    // A file of exactly 1048576 bytes still passes. The limit also keeps the length within an int,
    // which XML_Parse takes.
    return text.size() <= kInfoMax;
}

} // namespace

// On a syntax error the answer is false, but pairs stored before the error stay in info.
bool external_parseplist(const char *text, size_t length, ExternalInfo &info) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return false;
    PlistWalk walk;
    walk.info = &info;
    XML_SetUserData(parser, &walk);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_text);
    const bool ok = XML_Parse(parser, text, int(length), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

bool external_parseinfojson(const char *text, ExternalInfo &info) {
    object *reader = jsonreader_new();
    if (!reader)
        return false;
    atom value{};
    const bool parsed = jsonreader_parse(reader, text, &value) == QERR_NONE;
    object_free(reader);
    if (!parsed || value.a_type != ATOM_OBJ || !value.a_w.w_obj)
        return false;
    object *o = value.a_w.w_obj;
    const bool is_dict = object_classname(o) == gensym("dictionary");
    if (is_dict) {
        auto *d = reinterpret_cast<dictionary *>(o);
        copy_strings(d, info.keys);
        object *props = nullptr;
        if (dictionary_getdictionary(d, gensym(kPropertiesKey), &props) == QERR_NONE && props)
            copy_strings(reinterpret_cast<dictionary *>(props), info.properties);
    }
    // By now the texts have been copied into std::string maps, so nothing in info points into the
    // freed dictionary.
    object_free(o);
    return is_dict;
}

// False covers a missing file, an unreadable or oversized one, and one that does not parse.
bool external_readinfo(const std::string &native, ExternalInfo &info) {
    bool plist = false;
    const std::string file = platform::external_infofile(native, plist);
    std::string text;
    if (file.empty() || !read_file(file, text))
        return false;
    return plist ? external_parseplist(text.data(), text.size(), info)
                 : external_parseinfojson(text.c_str(), info);
}

} // namespace qor
