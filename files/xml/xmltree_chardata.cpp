/*
** files/xml/xmltree_chardata.cpp
** Character data of text, comment and CDATA nodes: each change builds
** the new data in a new block and frees the old; a text or CDATA node
** splits into two siblings.
*/
#include "files/xml/xmltree_internal.h"

#include "qor/object.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>

namespace qor {
namespace {

// Edits a node's bytes by copying them into a string, changing the copy and storing it whole
// through replace_data, which sets c_data and c_length together. Since replace_data reports no
// failure, split learns of one by comparing lengths afterwards. Offsets outside the data are
// clamped by the editing calls but refused by split. Splitting also makes a sibling node and links
// it into the parent last, once both halves hold their bytes.
void replace_data(xmltree_charnode *x, const std::string &data) {
    auto *block = static_cast<char *>(sysmem_newptr(static_cast<qlong>(data.size() + 1)));
    if (!block)
        return; // the old data stays whole
    std::memcpy(block, data.c_str(), data.size() + 1);
    if (x->c_data)
        sysmem_freeptr(x->c_data);
    x->c_data = block;
    x->c_length = static_cast<qlong>(data.size());
}

std::string current(xmltree_charnode *x) {
    return x->c_data ? std::string(x->c_data, static_cast<size_t>(x->c_length)) : std::string();
}

// With 5 bytes of data, offset -3 gives 0 and offset 9 gives 5, so the result can be passed to
// std::string calls without their throwing.
size_t clamp(qlong offset, size_t length) {
    if (offset < 0)
        return 0;
    return static_cast<size_t>(offset) > length ? length : static_cast<size_t>(offset);
}

// The tail goes to a new node first and leaves the old one only once it
// is safe there, so that a failed block never loses or doubles bytes.
xmltree_charnode *split(xmltree_charnode *x, qlong offset, symbol *kind) {
    // An offset equal to the length is allowed and gives an empty second node.
    if (!x || !object_classname_compare(x, kind) || offset < 0 || offset > x->c_length)
        return nullptr;
    auto *owner = reinterpret_cast<xmltree_document *>(x->c_node.n_owner);
    auto *rest = reinterpret_cast<xmltree_charnode *>(xmltree_make(kind, owner));
    if (!rest)
        return nullptr;
    const std::string data = current(x);
    const size_t at = static_cast<size_t>(offset);
    if (at < data.size())
        replace_data(rest, data.substr(at));
    // Splitting "hello" at 2 must leave 3 bytes here; any other length means the block could not
    // be made, and x is still untouched.
    if (rest->c_length != static_cast<qlong>(data.size() - at)) {
        object_free(rest);
        return nullptr;
    }
    if (at < data.size())
        replace_data(x, data.substr(0, at));
    // x could not be shortened and still holds all its data, so the copy of the tail is dropped.
    if (x->c_length != offset) {
        object_free(rest);
        return nullptr;
    }
    // The new node goes directly after x. Without a parent it is returned unlinked, and the caller
    // holds it.
    if (xmltree_node *parent = x->c_node.n_parent) {
        if (x->c_node.n_next)
            xmltree_node_insertbefore(parent, &rest->c_node, x->c_node.n_next);
        else
            xmltree_node_appendchild(parent, &rest->c_node);
    }
    return rest;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

void xmltree_charnode_appenddata(xmltree_charnode *x, const char *text) {
    if (x && text)
        replace_data(x, current(x) + text);
}

qerr xmltree_charnode_insertdata(xmltree_charnode *x, qlong offset, const char *text) {
    if (!x || !text)
        return QERR_GENERIC;
    std::string data = current(x);
    data.insert(clamp(offset, data.size()), text);
    replace_data(x, data);
    return QERR_NONE;
}

qerr xmltree_charnode_deletedata(xmltree_charnode *x, qlong offset, qlong count) {
    if (!x)
        return QERR_GENERIC;
    std::string data = current(x);
    const size_t at = clamp(offset, data.size());
    // A negative count removes nothing, and one past the end stops there: "hello" with offset 3
    // and count 100 becomes "hel".
    data.erase(at, count < 0 ? 0 : static_cast<size_t>(count));
    replace_data(x, data);
    return QERR_NONE;
}

qerr xmltree_charnode_replacedata(xmltree_charnode *x, qlong offset, qlong count, const char *text) {
    if (!x)
        return QERR_GENERIC;
    // Both steps clamp the same offset, so they meet at one place: "hello" with offset 1, count 3
    // and "ipp" goes through "ho" to "hippo". A null text only deletes.
    xmltree_charnode_deletedata(x, offset, count);
    return text ? xmltree_charnode_insertdata(x, offset, text) : qerr{QERR_NONE};
}

char *xmltree_charnode_substringdata(xmltree_charnode *x, qlong offset, qlong count) {
    if (!x || !x->c_data)
        return nullptr;
    const std::string data = current(x);
    size_t at = clamp(offset, data.size());
    // An offset at or past the end falls back to the last byte: "hello" with offset 9 and count 2
    // gives "o".
    if (at >= data.size() && !data.empty())
        at = data.size() - 1;
    const std::string piece = count <= 0 ? std::string() : data.substr(at, static_cast<size_t>(count));
    // The caller owns this block and frees it with sysmem_freeptr; a count of 0 or less still
    // gives an empty string, not null.
    auto *block = static_cast<char *>(sysmem_newptr(static_cast<qlong>(piece.size() + 1)));
    if (block)
        std::memcpy(block, piece.c_str(), piece.size() + 1);
    return block;
}

xmltree_charnode *xmltree_text_splittext(xmltree_charnode *x, qlong offset) {
    return split(x, offset, xml_symbols().text);
}

xmltree_charnode *xmltree_cdata_splittext(xmltree_charnode *x, qlong offset) {
    return split(x, offset, xml_symbols().cdata);
}

} // extern "C"
