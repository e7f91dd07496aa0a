/*
** tests/objects/dictionary/dict_editor_test.cpp
** The dict box's editor: a "vov" text editor it owns, holding the
** contents as JSON under the title "Dictionary Editor"; the syntax it
** asks for; its closing told to the box's clients; and the answer to its
** asking to close, with the alert over a text that does not read.
*/
#include "objects/dictionary/dict_fixture.h"
#include "objects/dictionary/dictobj_record.h"
#include "windows/dialogs/alert_utils.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"

#include <cstring>
#include <string>

// C linkage matches the function's definition; the first test calls it before "edit", which needs
// the class "vov".
extern "C" void vov_initclass(void);

namespace {

using namespace qor::test::dictionaries;

class DictEditor : public DictFixture {};

struct Listener {
    object ob;
    int closed;
};

// Counts only "editor_closed", so any other notice from the box leaves the count alone.
void listener_notify(Listener *x, symbol *, symbol *msg, void *, void *) {
    if (msg == gensym("editor_closed"))
        x->closed++;
}

// The static is set on the first call only, so the class is registered once. It has no
// constructor, and instances come straight from object_alloc.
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
    // Kept apart from the record because "edclose" clears the field there, and the editor still
    // has to be freed at the end.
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
    // Sent by hand, as no window is closed here. It makes the box forget its editor and notify its
    // clients, but leaves the editor object alive.
    object_method(x, gensym("edclose"), nullptr, nullptr);
    EXPECT_EQ(record->editor, nullptr);
    EXPECT_EQ(listener->closed, 1);
    // Detached while both objects still exist, so the box is not left with a freed client.
    object_detach_byptr(listener, x);
    object_free(listener);
    object_free(editor); // closed editors are their window's to free
}

} // namespace

namespace {

// An editor as the owner protocol sees it: "gettext" hands over a copy of
// its text.
struct FakeEditor {
    object ob;
    const char *text;
};

// Copies the terminating zero too: {"edited": 2} has 13 characters, so 14 bytes are allocated. The
// receiver gets sysmem memory of its own, not the test's literal.
void fake_gettext(FakeEditor *x, char **text) {
    const size_t n = std::strlen(x->text) + 1;
    *text = static_cast<char *>(sysmem_newptr(qlong(n)));
    std::memcpy(*text, x->text, n);
}

qorclass *fake_editor_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("dict_fake_editor", nullptr, nullptr, sizeof(FakeEditor), nullptr, 0);
        class_addmethod(k, qor::as_method(fake_gettext), "gettext", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

int g_button = 0;
std::string g_alert;

// Stands in for the alert dialog: it records the message and returns g_button as the button
// pressed, so no one has to click.
int choose(void *, const qor::AlertRequest &request) {
    g_alert = request.message;
    return g_button;
}

TEST_F(DictEditor, OkcloseTakesGoodJsonAndAsksAboutBadJson) {
    object *x = make("dict dict_editor_okclose");
    ASSERT_NE(x, nullptr);
    send(x, "set keep 1");
    auto *editor = static_cast<FakeEditor *>(object_alloc(fake_editor_class()));
    auto *record = qor::dictobj::as_dict_object(x);
    // Puts the fake where "edit" would have put a real editor, so "okclose" asks it for the text
    // and no window is needed.
    record->editor = &editor->ob;
    const qor::AlertResponderSlot previous = qor::alert_setresponder(choose, nullptr);

    // The new text has no "keep", and getkeys then lists "edited" alone: the contents are
    // replaced, not merged.
    editor->text = R"({"edited": 2})";
    int16_t answer = 0;
    object_method(x, gensym("okclose"), nullptr, &answer);
    EXPECT_EQ(answer, 3);
    send(x, "getkeys");
    EXPECT_EQ(take(), (Log{"3: edited"}));

    // Button 0 answers 4 and posts nothing. Button 1 answers 3, as good JSON does, and posts that
    // the text could not be parsed.
    struct Case {
        int button;
        int16_t answer;
        bool posted;
    };
    for (const Case &c : {Case{0, 4, false}, Case{1, 3, true}}) {
        // Made anew for each case, so a post from one is not found in the next.
        qor::test::PostCapture posts;
        editor->text = R"({"broken": )";
        g_button = c.button;
        g_alert.clear();
        answer = 0;
        object_method(x, gensym("okclose"), nullptr, &answer);
        EXPECT_EQ(g_alert, "Cannot Parse JSON: Please Fix The Errors");
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(posts.contains("unable to parse dictionary from the editor window"), c.posted);
        send(x, "getkeys");
        EXPECT_EQ(take(), (Log{"3: edited"})) << "a text that does not read changes nothing";
    }

    // An empty text gives no answer.
    editor->text = "";
    // The last case left 3 here; starting from 0 shows that "okclose" did not write to it.
    answer = 0;
    object_method(x, gensym("okclose"), nullptr, &answer);
    EXPECT_EQ(answer, 0);

    // The responder is shared by the whole program, so the former one is put back for later tests.
    qor::alert_setresponder(previous.responder, previous.context);
    // Cleared before the fake is freed, because the box outlives it and must not keep the pointer.
    record->editor = nullptr;
    object_free(editor);
}

} // namespace
