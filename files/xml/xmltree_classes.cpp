/*
** files/xml/xmltree_classes.cpp
** The node classes of the XML tree: making, initialising and freeing
** nodes, the attributes and methods every node class carries, and the
** document's creation functions.
*/
#include "core/classes/class_record.h"
#include "files/files_entries.h"
#include "files/xml/xmltree_internal.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <cstring>
#include <mutex>

namespace qor {
namespace {

// Makes the six node classes on first need and creates, initialises and frees their nodes. A
// document's creation function goes through xmltree_make and construct to the class's own
// constructor, where new_node makes sure the classes exist, allocates the object and leaves the
// field setup to xmltree_node_new or xmltree_charnode_new. The owner and the name are filled in
// after that, because the setup clears them. Class pointers in s_classes and symbols in two
// function-local tables are shared by all of this, so that making a node needs no lookup by name.
constexpr qlong kReadOnly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;

// The node classes, kept once made: a document read from text makes a
// node for every tag, attribute and run of text, and finding the class by
// name each time would cost more than the node itself.
struct NodeClasses {
    qorclass *document, *element, *attribute, *text, *comment, *cdata;
};
// All null until make_classes runs. A class that could not be made keeps its null, and its
// constructor then answers null.
NodeClasses s_classes;

// The value of "nodetype" of each kind of node.
struct NodeTypes {
    symbol *document, *element, *attribute, *text, *comment, *cdata;
};
// Filled on the first call, not at load time, and by position, so the order here must follow the
// members of NodeTypes. These are the short names: a text node has type "text" but class
// "xmltree_text".
const NodeTypes &node_types() {
    static const NodeTypes t = {gensym("document"), gensym("element"), gensym("attribute"),
                                gensym("text"),     gensym("comment"), gensym("cdata")};
    return t;
}

// The constructors are the classes' own, so that a node made by name and
// one made by an external's direct call are one and the same; either may
// come first in the program's life, so each makes sure the classes exist.
void *new_node(qorclass *const &c) {
    // The class pointer comes in by reference because this call may be what fills it. Passed by
    // value, the very first node of a run would see the null from before the classes were made.
    xmltree_init();
    return c ? object_alloc(c) : nullptr;
}

// Shared by text, comment and CDATA nodes, which differ only in class and type symbol.
void *charnode_of(qorclass *const &c, symbol *type) {
    auto *x = static_cast<xmltree_charnode *>(new_node(c));
    if (x)
        xmltree_charnode_new(x, type);
    return x;
}

void *document_new_node() {
    auto *d = static_cast<xmltree_document *>(new_node(s_classes.document));
    if (!d)
        return nullptr;
    // Must come before the fields below are set, since it resets the name and every link. The
    // owner stays null: a document belongs to no other document.
    xmltree_node_new(&d->d_node, node_types().document);
    d->d_node.n_name = xml_symbols().empty;
    d->d_filename = xml_symbols().empty;
    d->d_path = 0;
    d->d_current = nullptr;
    d->d_depth = 0;
    d->d_header = 0;
    // The same state that xmltree_document_createheader falls back to: utf-8, with the header flag
    // off.
    d->d_encoding = gensym("utf-8");
    d->d_pi = 0;
    d->d_pitarget = d->d_pidata = xml_symbols().empty;
    d->d_converter = nullptr;
    return d;
}

// "nodevalue" travels through the value rules, not the raw fields.
qerr nodevalue_get(xmltree_node *x, object *, qlong *count, atom **atoms) {
    return xmltree_node_getnodevalue(x, count, atoms);
}
qerr nodevalue_set(xmltree_node *x, object *, qlong count, atom *atoms) {
    return xmltree_node_nodevalue(x, count, atoms);
}

// With no accessor methods, the attribute works directly on the field at that offset from the
// start of the object. The offset must therefore be taken from a struct that begins where the
// object does, and the type name must match the field.
void add_offset_attr(qorclass *c, const char *name, const char *type, qlong flags, size_t offset) {
    if (object *a = attr_offset_new(gensym(name), gensym(type), flags, nullptr, nullptr,
                                    static_cast<qlong>(offset)))
        class_addattr(c, a);
}

void add_charnode_methods(qorclass *c) {
    class_addmethod(c, as_method(xmltree_charnode_substringdata), "substringdata", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_charnode_appenddata), "appenddata", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_charnode_insertdata), "insertdata", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_charnode_deletedata), "deletedata", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_charnode_replacedata), "replacedata", ATOM_CANT, 0);
}

// The message by name keeps its answer: nothing split, 0. Code that
// wants the split calls xmltree_text_splittext or xmltree_cdata_splittext.
qerr splittext(void *) { return 0; }

void add_element_methods(qorclass *c) {
    class_addmethod(c, as_method(xmltree_element_getattribute), "getattribute", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_element_setattribute), "setattribute", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_element_removeattribute), "removeattribute", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_element_getattributenode), "getattributenode", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_element_setattributenode), "setattributenode", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_element_removeattributenode), "removeattributenode",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_element_getelementsbytagname), "getelementsbytagname",
                    ATOM_CANT, 0);
}

// The document's messages "read", "write" and "print" come from patchers'
// text as well as from code.
void add_document_methods(qorclass *c) {
    class_addmethod(c, as_method(xmltree_document_createelement), "createelement", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_document_createtextnode), "createtextnode", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_document_createcomment), "createcomment", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_document_createcdatasection), "createcdatasection",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_document_createheader), "createheader", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_document_createprocessinginstruction),
                    "createprocessinginstruction", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_document_createattribute), "createattribute", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_document_getelementsbytagname), "getelementsbytagname",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_document_read_frombuffer), "readbuffer", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_document_read), "read", ATOM_GIMME, 0);
    class_addmethod(c, as_method(xmltree_document_write), "write", ATOM_GIMME, 0);
    class_addmethod(c, as_method(xmltree_document_print), "print", 0);
    // Reading takes the field as it is, while setting goes through xmltree_document_filename. The
    // flags are 0, so unlike the node links this attribute can be set.
    if (object *a = attr_offset_new(gensym("filename"), gensym("symbol"), 0, nullptr,
                                    as_method(xmltree_document_filename),
                                    offsetof(xmltree_document, d_filename)))
        class_addattr(c, a);
}

// Gives the new class the interface common to all nodes but does not register it; the caller first
// adds what is particular to the class, then registers it.
qorclass *make(const char *name, method mnew, method mfree, size_t size) {
    qorclass *c = class_new(name, mnew, mfree, static_cast<qlong>(size), nullptr, 0);
    if (c)
        xmltree_node_addinterface(c);
    return c;
}

// Runs inside the call_once of xmltree_init, so nothing here may make a node: the constructors
// call xmltree_init again and would wait on themselves. Each class is made on its own, and a
// failure of one does not stop the others.
void make_classes() {
    if (qorclass *c = make("xmltree_document", as_method(document_new_node),
                           as_method(xmltree_document_free), sizeof(xmltree_document))) {
        add_document_methods(c);
        class_register(xml_symbols().nobox, c);
        s_classes.document = c;
    }
    // An element needs no fields beyond the common node, hence the size of xmltree_node; its tag
    // is kept in n_name.
    if (qorclass *c = make("xmltree_element", as_method(xmltree_element_new),
                           as_method(xmltree_element_free), sizeof(xmltree_node))) {
        add_offset_attr(c, "tagname", "symbol", kReadOnly, offsetof(xmltree_node, n_name));
        add_element_methods(c);
        class_register(xml_symbols().nobox, c);
        s_classes.element = c;
    }
    if (qorclass *c = make("xmltree_attribute", as_method(xmltree_attribute_new),
                           as_method(xmltree_attribute_free), sizeof(xmltree_attribute))) {
        // The offset is that of xmltree_node although the object is an xmltree_attribute. This
        // holds because the node part comes first in the larger struct, which the casts between
        // node types rely on as well.
        add_offset_attr(c, "name", "symbol", kReadOnly, offsetof(xmltree_node, n_name));
        add_offset_attr(c, "specified", "long", 0, offsetof(xmltree_attribute, a_specified));
        class_register(xml_symbols().nobox, c);
        s_classes.attribute = c;
    }
    // The three character classes differ only in these columns. The last one points at the slot of
    // s_classes that receives the class once it is registered.
    const struct {
        const char *name;
        method mnew, mfree;
        bool splits;
        qorclass **kept;
    } chars[] = {{"xmltree_text", as_method(xmltree_text_new), as_method(xmltree_text_free), true,
                  &s_classes.text},
                 {"xmltree_comment", as_method(xmltree_comment_new),
                  as_method(xmltree_comment_free), false, &s_classes.comment},
                 {"xmltree_cdata", as_method(xmltree_cdata_new), as_method(xmltree_cdata_free),
                  true, &s_classes.cdata}};
    for (const auto &k : chars) {
        if (qorclass *c = make(k.name, k.mnew, k.mfree, sizeof(xmltree_charnode))) {
            xmltree_charnode_addinterface(c);
            if (k.splits)
                class_addmethod(c, as_method(splittext), "splittext", ATOM_CANT, 0);
            class_register(xml_symbols().nobox, c);
            *k.kept = c;
        }
    }
}

// The constructor of a node class by its name, without the lookups of
// making an object by name.
void *construct(symbol *classname) {
    // Symbols are unique for each name, so comparing pointers is enough. The kinds are tested one
    // after another, and a name that is none of the six gives null, which xmltree_make passes on.
    const XmlSymbols &s = xml_symbols();
    if (classname == s.element)
        return xmltree_element_new();
    if (classname == s.text)
        return xmltree_text_new();
    if (classname == s.attribute)
        return xmltree_attribute_new();
    if (classname == s.comment)
        return xmltree_comment_new();
    if (classname == s.cdata)
        return xmltree_cdata_new();
    if (classname == s.document)
        return document_new_node();
    return nullptr;
}

} // namespace

const XmlSymbols &xml_symbols() {
    // Filled by position, so this order must match the members of XmlSymbols.
    static const XmlSymbols s = {gensym("xmltree_document"), gensym("xmltree_element"),
                                 gensym("xmltree_attribute"), gensym("xmltree_text"),
                                 gensym("xmltree_comment"),  gensym("xmltree_cdata"),
                                 gensym(""),                 gensym("nobox")};
    return s;
}

xmltree_node *xmltree_make(symbol *classname, xmltree_document *owner) {
    auto *x = static_cast<xmltree_node *>(construct(classname));
    // Set after construction, because xmltree_node_new clears n_owner. What is stored is the
    // document's node part, and code that needs the document casts it back.
    if (x)
        x->n_owner = owner ? &owner->d_node : nullptr;
    return x;
}

// Takes any object, or null, and compares its class name with the six node classes. The pointer
// must be to an object, since its class is read.
bool xmltree_is_node(void *x) {
    if (!x)
        return false;
    const XmlSymbols &s = xml_symbols();
    for (symbol *name : {s.document, s.element, s.attribute, s.text, s.comment, s.cdata})
        if (object_classname_compare(x, name))
            return true;
    return false;
}

// True exactly for the nodes that carry c_data and c_length, so a caller can test here before
// casting to xmltree_charnode.
bool xmltree_is_charnode(xmltree_node *x) {
    const XmlSymbols &s = xml_symbols();
    return x && (object_classname_compare(x, s.text) || object_classname_compare(x, s.comment) ||
                 object_classname_compare(x, s.cdata));
}

} // namespace qor

using namespace qor;

qerr xmltree_init() {
    static std::once_flag once;
    // A second thread arriving during the first call waits until the classes are complete, so
    // after this returns s_classes can be read without a lock.
    std::call_once(once, [] {
        // The document class stands for the whole set: when it is already registered, none of the
        // six is made.
        if (!class_getifloaded(gensym("nobox"), gensym("xmltree_document")))
            make_classes();
    });
    return QERR_NONE;
}

extern "C" {

// Only for a fresh node: the fields are overwritten without freeing anything, so calling it on a
// node in use would lose its children, attributes and value.
void xmltree_node_new(xmltree_node *x, symbol *type) {
    if (!x)
        return;
    x->n_name = xml_symbols().empty;
    x->n_atoms = nullptr;
    x->n_count = 0;
    x->n_text = nullptr;
    // A missing type becomes the empty symbol, so "nodetype" never reads as a null symbol.
    x->n_type = type ? type : xml_symbols().empty;
    x->n_parent = x->n_firstchild = x->n_lastchild = x->n_prev = x->n_next = nullptr;
    x->n_children = x->n_attributes = nullptr;
    x->n_owner = nullptr;
    x->n_mode = XMLTREE_VALUE_NONE;
}

void xmltree_charnode_new(xmltree_charnode *x, symbol *type) {
    if (!x)
        return;
    xmltree_node_new(&x->c_node, type);
    // Must follow xmltree_node_new, which empties the name. A text node therefore has "text" both
    // as its "nodename" and its "nodetype".
    x->c_node.n_name = type ? type : xml_symbols().empty;
    x->c_length = 0;
    x->c_data = nullptr;
}

// Releases what the node holds, not the node's own memory; object_free is the call that ends a
// whole node. The parent and sibling links are left alone, so this does not take the node out of a
// tree.
void xmltree_node_free(xmltree_node *x) {
    if (!x)
        return;
    if (x->n_children)
        object_free(x->n_children);
    if (x->n_attributes)
        object_free(x->n_attributes);
    // Cleared so that the freed lists and the children they held cannot be reached through this
    // node, and a repeated call finds no list to free.
    x->n_children = x->n_attributes = nullptr;
    x->n_firstchild = x->n_lastchild = nullptr;
    xmltree_node_nodevalue_clear(x);
}

void xmltree_charnode_free(xmltree_charnode *x) {
    if (!x)
        return;
    // The character data is a block of its own, apart from the node value that xmltree_node_free
    // clears.
    if (x->c_data)
        sysmem_freeptr(x->c_data);
    x->c_data = nullptr;
    x->c_length = 0;
    xmltree_node_free(&x->c_node);
}

xmltree_element *xmltree_element_new(void) {
    auto *x = static_cast<xmltree_node *>(new_node(s_classes.element));
    if (x)
        xmltree_node_new(x, node_types().element);
    return x;
}

xmltree_attribute *xmltree_attribute_new(void) {
    auto *x = static_cast<xmltree_attribute *>(new_node(s_classes.attribute));
    if (x) {
        xmltree_node_new(&x->a_node, node_types().attribute);
        // A new attribute starts as not specified; "specified" is one of the few node attributes
        // that can be set from outside.
        x->a_specified = 0;
    }
    return x;
}

xmltree_charnode *xmltree_text_new(void) {
    return static_cast<xmltree_charnode *>(charnode_of(s_classes.text, node_types().text));
}
xmltree_charnode *xmltree_comment_new(void) {
    return static_cast<xmltree_charnode *>(charnode_of(s_classes.comment, node_types().comment));
}
xmltree_charnode *xmltree_cdata_new(void) {
    return static_cast<xmltree_charnode *>(charnode_of(s_classes.cdata, node_types().cdata));
}

// This and the free functions below are the ones given to class_new, one for each class, though
// they share two implementations.
void xmltree_element_free(xmltree_element *x) { xmltree_node_free(x); }
void xmltree_attribute_free(xmltree_attribute *x) {
    if (x)
        xmltree_node_free(&x->a_node);
}
void xmltree_text_free(xmltree_charnode *x) { xmltree_charnode_free(x); }
void xmltree_comment_free(xmltree_charnode *x) { xmltree_charnode_free(x); }
void xmltree_cdata_free(xmltree_charnode *x) { xmltree_charnode_free(x); }

void xmltree_document_free(xmltree_document *d) {
    if (!d)
        return;
    // The converter belongs to the document alone, so the common node cleanup that follows knows
    // nothing of it.
    xmltree_document_converter_free(d);
    xmltree_node_free(&d->d_node);
}

// The class's objects must begin with an xmltree_node, since every offset added here counts from
// the start of the object.
void xmltree_node_addinterface(void *cls) {
    auto *c = static_cast<qorclass *>(cls);
    if (!c)
        return;
    // Both accessors are given, so the offset of 0 names no field; the value is converted by the
    // same functions that answer "getnodevalueasatoms" and "setnodevalueasatoms".
    if (object *a = attr_offset_new(gensym("nodevalue"), gensym("atom"), 0, as_method(nodevalue_get),
                                    as_method(nodevalue_set), 0))
        class_addattr(c, a);
    add_offset_attr(c, "nodename", "symbol", kReadOnly, offsetof(xmltree_node, n_name));
    add_offset_attr(c, "nodetype", "symbol", kReadOnly, offsetof(xmltree_node, n_type));
    const struct {
        const char *name;
        size_t offset;
    } links[] = {{"parentnode", offsetof(xmltree_node, n_parent)},
                 {"childnodes", offsetof(xmltree_node, n_children)},
                 {"firstchild", offsetof(xmltree_node, n_firstchild)},
                 {"lastchild", offsetof(xmltree_node, n_lastchild)},
                 {"previoussibling", offsetof(xmltree_node, n_prev)},
                 {"nextsibling", offsetof(xmltree_node, n_next)},
                 {"attributes", offsetof(xmltree_node, n_attributes)},
                 {"ownerdocument", offsetof(xmltree_node, n_owner)}};
    // Read-only because these links depend on one another: a child's siblings, its parent and the
    // parent's first and last child have to change together, which is the work of the methods
    // added below.
    for (const auto &l : links)
        add_offset_attr(c, l.name, "object", kReadOnly, l.offset);
    class_addmethod(c, as_method(xmltree_node_insertbefore), "insertbefore", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_node_replacechild), "replacechild", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_node_removechild), "removechild", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_node_appendchild), "appendchild", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_node_haschildnodes), "haschildnodes", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_node_clonenode), "clonenode", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_node_removeallchildren), "removeallchildren", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_node_setnodevalasstring), "setnodevalueasstring",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_node_getnodevalasstring), "getnodevalueasstring",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_node_nodevalue), "setnodevalueasatoms", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_node_getnodevalue), "getnodevalueasatoms", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_node_sortchildlist), "sortchildnodes", ATOM_CANT, 0);
}

// Adds only what character nodes have beyond other nodes; xmltree_node_addinterface is still
// needed for the rest. "length" is read-only because it must agree with the block in c_data.
void xmltree_charnode_addinterface(void *cls) {
    auto *c = static_cast<qorclass *>(cls);
    if (!c)
        return;
    add_offset_attr(c, "length", "long", kReadOnly, offsetof(xmltree_charnode, c_length));
    add_charnode_methods(c);
}

xmltree_document *xmltree_document_new(void) {
    // The class has to be registered before object_new can find it by name. That call then ends in
    // document_new_node, the same constructor xmltree_make uses.
    xmltree_init();
    return static_cast<xmltree_document *>(object_new(xml_symbols().nobox, xml_symbols().document));
}

xmltree_element *xmltree_document_createelement(xmltree_document *d, symbol *tag) {
    if (!d)
        return nullptr;
    // The document becomes the owner, not the parent: the element is in no tree until it is
    // appended or inserted somewhere.
    xmltree_node *x = xmltree_make(xml_symbols().element, d);
    if (x)
        x->n_name = tag ? tag : xml_symbols().empty;
    return x;
}

xmltree_attribute *xmltree_document_createattribute(xmltree_document *d, symbol *name) {
    if (!d)
        return nullptr;
    auto *x = reinterpret_cast<xmltree_attribute *>(xmltree_make(xml_symbols().attribute, d));
    if (x)
        x->a_node.n_name = name ? name : xml_symbols().empty;
    return x;
}

static xmltree_charnode *create_chars(xmltree_document *d, symbol *type, const char *text) {
    if (!d)
        return nullptr;
    auto *x = reinterpret_cast<xmltree_charnode *>(xmltree_make(type, d));
    // A null text leaves the node without a data block, while "" gives it an empty one. The
    // difference shows in xmltree_charnode_substringdata, which answers null for the first and an
    // empty string for the second.
    if (x && text)
        xmltree_charnode_appenddata(x, text);
    return x;
}

xmltree_charnode *xmltree_document_createtextnode(xmltree_document *d, const char *text) {
    return create_chars(d, xml_symbols().text, text);
}
xmltree_charnode *xmltree_document_createcomment(xmltree_document *d, const char *text) {
    return create_chars(d, xml_symbols().comment, text);
}
xmltree_charnode *xmltree_document_createcdatasection(xmltree_document *d, const char *text) {
    return create_chars(d, xml_symbols().cdata, text);
}

void xmltree_document_createheader(xmltree_document *d, symbol *encoding) {
    if (!d)
        return;
    // The match is by symbol and so exact: "us-ascii" is kept and turns the header on, while
    // "latin1" or null ends below with utf-8 and the header off, even if an earlier call had
    // turned it on.
    for (const char *known : {"utf-8", "utf-16", "iso-8859-1", "us-ascii"}) {
        if (encoding == gensym(known)) {
            d->d_encoding = encoding;
            d->d_header = 1;
            return;
        }
    }
    d->d_encoding = gensym("utf-8");
    d->d_header = 0;
}

void xmltree_document_createprocessinginstruction(xmltree_document *d, symbol *target,
                                                  symbol *data) {
    if (!d)
        return;
    // A document holds one processing instruction, so a second call replaces the first. Missing
    // parts become the empty symbol, and the flag is set in either case.
    d->d_pitarget = target ? target : xml_symbols().empty;
    d->d_pidata = data ? data : xml_symbols().empty;
    d->d_pi = 1;
}

} // extern "C"
