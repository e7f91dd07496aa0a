/*
** browser/categories/objects_owner.h
** The objects owner "browser_objects": object classes by package, each
** package a tab with a sub-menu of the labels its objects' tags give.
*/
#pragma once

#include "browser/owners/owner_class.h"

#include "qor/types.h"

#include <string>

namespace qor::owners {

extern const OwnerClassKind kObjectsKind; // "browser_objects"

// The label and the stored value a tag gives inside a package: a tag that
// begins with the package's name is labelled by the rest after the name
// and its blanks, else by the whole tag; either way the label's first
// letter is upper-cased in the tag itself, which is the value.
struct TagLabel {
    std::string label, value;
};
TagLabel tag_label(const char *package, std::string tag);

// What the owner opens help and reference pages through; tests replace it.
struct ObjectsOwnerCalls {
    void (*openhelp)(const char *classname);
    void (*openrefpage)(const char *classname);
};
ObjectsOwnerCalls &objects_owner_calls();

// Makes the class, adds the messages and attributes of its own and
// registers it under "browser_objects".
void objects_categoryowner_initclass();

} // namespace qor::owners

extern "C" {

/* The application's "exportobjects" (an optional name): there is nothing
   to export the objects to; answers 0. */
qerr qor_exportobjects(symbol *name);

} // extern "C"
