/*
** files/xml/xmltree_print.cpp
** The document's outline on the console, and the collection of the text
** of parsed markup into one plain line.
*/
#include "files/xml/xmltree_internal.h"

#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>

namespace qor {
namespace {

// Prints a document tree as indented markup on the console, and appends the text of parsed nodes
// to a fixed buffer. Printing starts at the document's children and goes down through print_node,
// which follows child and sibling links and gets attribute values from value_text. Collecting is
// separate: xml_textslurp takes one node a call and keeps its position in the collector, so the
// order of calls is the order of the text.
constexpr size_t kValueShown = 1023;

// A zero size with a null pointer makes the getter allocate the text, so it is freed here once
// copied. A value of 1500 characters is cut to its first 1023.
std::string value_text(xmltree_node *a) {
    qlong size = 0;
    char *text = nullptr;
    if (xmltree_node_getnodevalasstring(a, &size, &text) != 0 || !text)
        return std::string();
    std::string out(text, std::min(std::strlen(text), kValueShown));
    sysmem_freeptr(text);
    return out;
}

void print_node(xmltree_node *x, qlong depth) {
    const std::string indent(static_cast<size_t>(depth) * 4, ' ');
    std::string line = indent + "<" + x->n_name->name;
    const qlong count = x->n_attributes ? linklist_getsize(x->n_attributes) : 0;
    for (qlong i = 0; i < count; i++)
        if (auto *a = static_cast<xmltree_node *>(linklist_getindex(x->n_attributes, i)))
            line += std::string(" ") + a->n_name->name + "=\"" + value_text(a) + "\"";
    if (!x->n_firstchild) {
        post("%s />", line.c_str());
        return;
    }
    post("%s>", line.c_str());
    for (xmltree_node *c = x->n_firstchild; c; c = c->n_next)
        print_node(c, depth + 1);
    post("%s</%s>", indent.c_str(), x->n_name->name);
}

bool is_white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

void xmltree_document_print(xmltree_document *d) {
    if (!d)
        return;
    for (xmltree_node *c = d->d_node.n_firstchild; c; c = c->n_next)
        print_node(c, 0);
}

void xml_textslurp(xmltree_charnode *node, xml_textcollector *collector) {
    if (!node || !collector || !collector->t_out || collector->t_size <= 0)
        return;
    if (!object_classname_compare(node, xml_symbols().text) || !node->c_data ||
        node->c_length == 0 || std::strstr(node->c_data, "TEXT_HERE"))
        return;
    const char *p = node->c_data;
    const char *end = node->c_data + node->c_length;
    while (p < end && is_white(*p))
        p++;
    // A node of blanks alone returns before the separator is added, so it adds nothing to the
    // line.
    if (p == end || !*p)
        return;
    char *out = collector->t_out;
    qlong &n = collector->t_length;
    // One byte is held back for the terminator: with t_size 8, at most 7 characters are stored.
    const qlong last = collector->t_size - 1;
    if (n > 0 && n < last)
        out[n++] = ' ';
    // Blanks inside a node shrink to one space: "a \t b" is stored as "a b".
    bool spaced = n > 0 && out[n - 1] == ' ';
    for (; p < end && *p && n < last; p++) {
        char c = *p;
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            if (!spaced)
                out[n++] = ' ';
            spaced = true;
            continue;
        }
        out[n++] = c == '"' ? '\'' : c;
        spaced = false;
    }
    out[n < last ? n : last] = 0;
}

} // extern "C"
