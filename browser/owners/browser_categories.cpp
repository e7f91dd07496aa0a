/*
** browser/owners/browser_categories.cpp
** The owner classes registered under their keys, in the browser's order;
** categories whose owners are not built here register nothing yet.
*/
#include "browser/owners/category_registry.h"
#include "browser/owners/owner_kinds.h"

#include "qor/symbol.h"

#include <mutex>

namespace qor::owners {

namespace {

template <const OwnerClassKind &S> object *construct(symbol *key, symbol *name_space) {
    return owner_new(S.classname, key, name_space);
}

template <const OwnerClassKind &S> void enter(const char *key) {
    if (owner_class_make(S))
        categoryowner_register(gensym(key), construct<S>);
}

// The shader category keeps its place in the order and registers nothing.
void shaders_categoryowner_initclass() {}

} // namespace

} // namespace qor::owners

extern "C" void browsercategories_initclass(void) {
    using namespace qor::owners;
    static std::once_flag once;
    std::call_once(once, [] {
        // objects, audio and video come with their own owners
        image_categoryowner_initclass();
        categoryowner_register(gensym("browser_images"), construct<kImageKind>);
        enter<kSnippetKind>("browser_snippet");
        shaders_categoryowner_initclass();
        enter<kGlimraKind>("browseglimra");
        enter<kKortKind>("browsekort");
        enter<kCollectionsKind>("browsecollections");
        enter<kPluginKind>("browser_plugin");
        enter<kYezDspKind>("browseyezdsp");
        enter<kYezWugKind>("browseyezwug");
        // the code-generator operators come with their owners
    });
}
