/*
** files/xml/xmltree_element.cpp
** The attributes of an element: attribute nodes looked up by name in
** list order, one node a name.
*/
#include "files/xml/xmltree_internal.h"

#include "qor/linklist.h"
#include "qor/object.h"

using namespace qor;

extern "C" {

// Symbols are compared by address, which works because gensym gives equal strings one symbol. A
// null list entry matches nothing.
qlong xmltree_attr_symcompare(void *node, void *name) {
    return node && static_cast<xmltree_node *>(node)->n_name == static_cast<symbol *>(name);
}

qlong xmltree_element_symcompare(void *node, void *name) { return xmltree_attr_symcompare(node, name); }

xmltree_attribute *xmltree_element_getattributenode(xmltree_element *e, symbol *name) {
    if (!e || !e->n_attributes)
        return nullptr;
    // Stays null when no attribute matches, and the caller receives that null.
    void *found = nullptr;
    linklist_findfirst(e->n_attributes, &found, xmltree_attr_symcompare, name);
    return static_cast<xmltree_attribute *>(found);
}

qerr xmltree_element_getattribute(xmltree_element *e, symbol *name, qlong *count, atom **atoms) {
    xmltree_attribute *a = xmltree_element_getattributenode(e, name);
    // For a missing attribute the caller's count and atoms are left untouched.
    if (!a)
        return QERR_GENERIC;
    return xmltree_node_getnodevalue(&a->a_node, count, atoms);
}

qerr xmltree_element_setattribute(xmltree_element *e, symbol *name, qlong count, atom *atoms) {
    if (!e || !name)
        return QERR_GENERIC;
    // An existing node takes the new value in place, so pointers to it stay valid; a node is
    // created just for a new name.
    if (xmltree_attribute *a = xmltree_element_getattributenode(e, name))
        return xmltree_node_nodevalue(&a->a_node, count, atoms);
    auto *owner = reinterpret_cast<xmltree_document *>(e->n_owner);
    xmltree_attribute *a = owner ? xmltree_document_createattribute(owner, name) : nullptr;
    if (!a)
        return QERR_OUTOFMEM;
    xmltree_node_nodevalue(&a->a_node, count, atoms);
    return xmltree_element_setattributenode(e, a);
}

qerr xmltree_element_setattributenode(xmltree_element *e, xmltree_attribute *a) {
    if (!e || !a)
        return QERR_GENERIC;
    // A different node of the same name goes first, which keeps one node a name. Passing the node
    // already listed skips this, since deleting it would leave a dangling pointer to append.
    if (xmltree_attribute *old = xmltree_element_getattributenode(e, a->a_node.n_name))
        if (old != a)
            linklist_deleteobject(e->n_attributes, old);
    if (!e->n_attributes)
        e->n_attributes = linklist_new();
    if (!e->n_attributes)
        return QERR_OUTOFMEM;
    // A negative index means the node is not listed yet; the test keeps a repeated call from
    // listing it twice.
    if (linklist_objptr2index(e->n_attributes, a) < 0)
        linklist_append(e->n_attributes, a);
    return QERR_NONE;
}

qerr xmltree_element_removeattribute(xmltree_element *e, symbol *name) {
    xmltree_attribute *a = xmltree_element_getattributenode(e, name);
    // A name the element lacks is an error here, not a silent success.
    if (!a)
        return QERR_GENERIC;
    linklist_deleteobject(e->n_attributes, a);
    return QERR_NONE;
}

qerr xmltree_element_removeattributenode(xmltree_element *e, xmltree_attribute *a) {
    if (!e || !a)
        return QERR_GENERIC;
    xmltree_element_removeattribute(e, a->a_node.n_name);
    return QERR_NONE;
}

} // extern "C"
