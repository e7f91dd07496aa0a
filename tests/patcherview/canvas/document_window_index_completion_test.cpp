// Typing a class name into a new object box as the running program has
// it: the box's own completion, the content index's rows of the built-in
// classes offered beside the name table, and a window manager on the
// display, which hands the focus to every new window it manages. Keys go
// through the toolkit's X handling. The pop-up comes up with the best name
// filled in while the box keeps the keys: every later letter lands in the
// box, Return makes the class typed, and the editor's undo takes the
// typing and what was filled in back together. (Ctrl+Z reaching the
// document once the editor has nothing left to undo is the key-command
// tests' and the road scripts'.)
// GoogleTest first: the X headers define None.
#include <gtest/gtest.h>

#include "browser/index/content_index.h"
#include "browser/index/qordb.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/text/auto_completion_component.h"
#include "patcherview/text/hierarchical_list_box.h"
#include "patcherview/text/textfield_component.h"
#include "patcherview/text/textfield_text_editor.h"
#include "patcherview/view/patcherview_newobject.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/window_manager_process.h"
#include "support/window_settle.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/db.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qor::test::index_completion {
namespace {

class IndexCompletionUnderWindowManager : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/drawn_document.qorpat"))
            << harness.failure();
        ASSERT_EQ(patcherview_get_locked(harness.view()), 0);
        ASSERT_TRUE(qor::index::open(store.full("contentindex.db")));
        AutoCompletionComponent::forgetRememberedSize();
        manager = std::make_unique<WindowManagerProcess>();
        if (!manager->started())
            GTEST_SKIP() << manager->failure();
        ASSERT_TRUE(manager->sync());
        settle();
    }
    void TearDown() override {
        manager.reset();
        qor::index::close();
    }

    // The toolkit's events, then the manager's answer to what they mapped,
    // then the events that answer brought.
    void settle() {
        pump_until([] { return !juce::dispatchNextMessageOnSystemQueue(true); });
        if (manager && manager->started())
            manager->sync();
        pump_until([] { return !juce::dispatchNextMessageOnSystemQueue(true); });
    }
    void type(const std::string &text) {
        for (char ch : text) {
            harness.x_type(static_cast<unsigned char>(ch));
            settle();
        }
    }
    void key(unsigned long keysym) {
        harness.x_type(keysym);
        settle();
    }
    // With Control held, as the hand presses it: Control first.
    void control_key(unsigned long keysym) {
        harness.x_key(XK_Control_L, true);
        harness.x_type(keysym, ControlMask);
        harness.x_key(XK_Control_L, false, ControlMask);
        settle();
    }
    TextfieldComponent *field() const {
        BoxComponent *c = box ? harness.canvas()->boxComponentFromBox(box) : nullptr;
        return c ? c->getTextfieldComponent() : nullptr;
    }
    bool editing() const { return field() && field()->isEditing(); }
    juce::String text() const {
        return editing() && field()->getEditor() ? field()->getEditor()->getText() : juce::String("<not editing>");
    }
    AutoCompletionComponent *popup() const { return field() ? field()->getAutoCompletion() : nullptr; }
    // The class of every box of the document, in its order.
    std::vector<std::string> classes() const {
        std::vector<std::string> out;
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b)) {
            object *o = jbox_get_object(b);
            out.emplace_back(o ? object_classname(o)->name : "<none>");
        }
        return out;
    }
    void new_box() {
        box = patcherview_newobjectbox(harness.view(), 60, 200);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(editing());
        settle();
    }

    // Rows of the index's built-in classes whose names begin so.
    static qlong index_rows(const char *prefix) {
        dictionary *query = dictionary_new(), *answer = dictionary_new();
        dictionary_appendsym(query, gensym("_name"), gensym((std::string(prefix) + "%").c_str()));
        dictionary_appendsym(query, gensym("_kind"), gensym("object"));
        qlong rows = 0;
        atom *results = nullptr;
        if (qordb_search(answer, query) != QERR_NONE ||
            dictionary_getatoms(answer, gensym("results"), &rows, &results) != QERR_NONE)
            rows = -1;
        object_free(query);
        object_free(answer);
        return rows;
    }

    DocumentWindowHarness harness;
    TempFolder store{"qor_index_completion"};
    std::unique_ptr<WindowManagerProcess> manager;
    object *box = nullptr;
};

TEST_F(IndexCompletionUnderWindowManager, TheBoxKeepsTheKeysWhileThePopUpShowsAndReturnMakesTheTypedClass) {
    const struct {
        const char *first, *rest, *made;
    } cases[] = {
        {"pa", "nel", "panel"},
        {"p", "rint", "print"},
        {"se", "lect", "select"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.made);
        ASSERT_NE(class_findbyname(gensym("box"), gensym(c.made)), nullptr);
        ASSERT_GE(index_rows(c.first), 2) << "the index offers names for the first letters";
        const std::vector<std::string> before = classes();
        new_box();
        type(c.first);
        AutoCompletionComponent *p = popup();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->isOnDesktop()) << "the pop-up shows the names";
        ASSERT_NE(p->getListBox(), nullptr);
        EXPECT_GE(p->getListBox()->getNumRows(), 2);
        ASSERT_TRUE(editing()) << "the box still takes the keys after \"" << c.first << "\"";
        EXPECT_TRUE(text().startsWith(c.first)) << text();
        EXPECT_GT(text().length(), int(std::strlen(c.first))) << "the best name filled in";
        EXPECT_TRUE(field()->getEditor()->hasKeyboardFocus(true));

        type(c.rest);
        ASSERT_TRUE(editing()) << "the box still takes the keys";
        EXPECT_EQ(text().substring(0, field()->getEditor()->getHighlightedRegion().getStart()),
                  juce::String(c.made))
            << "every letter typed landed in the box: " << text();

        key(XK_Return);
        EXPECT_FALSE(editing());
        std::vector<std::string> after = before;
        after.insert(after.begin(), c.made);
        std::vector<std::string> now = classes();
        std::sort(after.begin(), after.end());
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, after) << "one box more, of the class typed";
        box = nullptr;
    }
}

TEST_F(IndexCompletionUnderWindowManager, TheEditorsUndoTakesTheTypingAndTheFilledNameBackTogether) {
    new_box();
    type("select 1 2");
    ASSERT_TRUE(editing());
    EXPECT_EQ(text(), "select 1 2");
    control_key(XK_z);
    ASSERT_TRUE(editing()) << "the editor's own undo";
    EXPECT_EQ(text(), "") << "nothing of the typing or the filled name is left";
    // The next letter is filled in again.
    type("p");
    ASSERT_TRUE(editing());
    EXPECT_TRUE(text().startsWith("p")) << text();
    EXPECT_GT(text().length(), 1) << text();
}

} // namespace
} // namespace qor::test::index_completion
