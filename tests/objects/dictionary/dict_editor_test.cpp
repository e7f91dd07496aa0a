/*
** tests/objects/dictionary/dict_editor_test.cpp
** The dict box's editor: a "vov" text editor it owns, holding the
** contents as JSON under the title "Dictionary Editor"; the syntax it
** asks for; its closing told to the box's clients.
*/
#include "objects/dictionary/dict_fixture.h"
#include "objects/dictionary/dictobj_record.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"

#include <string>

extern "C" void vov_initclass(void);

namespace {

using namespace qor::test::dictionaries;

class DictEditor : public DictFixture {};

struct Listener {
    object ob;
    int closed;
};

void listener_notify(Listener *x, symbol *, symbol *msg, void *, void *) {
    if (msg == gensym("editor_closed"))
        x->closed++;
}

qorclass *listener_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("dict_editor_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, qor::as_method(listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(DictEditor, EditOpensOneOwnedEditorOnTheJsonText) {
    vov_initclass();
    object *x = make("dict dict_editor_test");
    ASSERT_NE(x, nullptr);
    send(x, "set greeting hello");
    send(x, "edit");
    auto *record = qor::dictobj::as_dict_object(x);
    ASSERT_NE(record->editor, nullptr);
    object *editor = record->editor;
    EXPECT_EQ(object_classname(editor), gensym("vov"));
    EXPECT_EQ(object_attr_getsym(editor, gensym("title")), gensym("Dictionary Editor"));
    send(x, "edit");
    EXPECT_EQ(record->editor, editor) << "one editor, shown again";

    symbol *syntax = nullptr;
    object_method(x, gensym("getsyntax"), &syntax);
    EXPECT_EQ(syntax, gensym(".js"));

    auto *listener = static_cast<Listener *>(object_alloc(listener_class()));
    ASSERT_EQ(object_attach_byptr_register(listener, x, gensym("box")), QERR_NONE);
    object_method(x, gensym("edclose"), nullptr, nullptr);
    EXPECT_EQ(record->editor, nullptr);
    EXPECT_EQ(listener->closed, 1);
    object_detach_byptr(listener, x);
    object_free(listener);
    object_free(editor); // closed editors are their window's to free
}

} // namespace
