// Completion while a class name and its arguments are typed into a box:
// "winners.json" read once (bad entries reported, the rest kept), the
// inline fill and Backspace, Tab accepting, Space by the preference, the
// arrows walking the list round, the description query modes, attributes
// filtered by "@" and chosen in place, and the rows and sections of the
// list the pop-up models; and an object box of the real class answering
// the pop-up from the name table and the class reference.
#include "docs/markup/markup_component.h"
#include "support/box_new_ready.h"
#include "support/object_box.h"
#include "tests/patcherview/components/box_component_fixture.h"
#include "tests/patcherview/text/fake_completion.h"

#include "boxes/base/boxes_hooks.h"
#include "boxes/boxes_entries.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "patcherview/text/auto_completion_component.h"
#include "patcherview/text/auto_completion_content_comp.h"
#include "patcherview/text/completion_winners.h"
#include "patcherview/text/hierarchical_list_box.h"
#include "patcherview/text/textfield_component.h"
#include "patcherview/text/textfield_text_editor.h"
#include "runtime/startup/startup_internal.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"

#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/nametab.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/textfield.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace qor::test;
using juce::KeyPress;
using juce::ModifierKeys;

// Adds nothing to the box; all that sets this class apart is its "autocompletion" method.
struct CompletingBox {
    jbox b;
};

// The object that answers the pop-up's questions. The boxes only hand it out and do not own it:
// the fixture makes, swaps and frees it.
object *g_completion = nullptr;

// Reads the global at the time of the call, so a fixture can put another object in place before
// the pop-up asks.
void *completingbox_autocompletion(CompletingBox *) { return g_completion; }
void completingbox_free(CompletingBox *x) { jbox_free(&x->b); }

// Declared ahead because the constructor needs the class and the class needs the constructor.
qorclass *completingbox_class();

void *completingbox_new(symbol *, qlong argc, atom *argv) {
    return qor::test::textfield_box_new<CompletingBox>(completingbox_class(), argc, argv);
}

// Named "newobj": the commit rules treat it as an object box.
qorclass *completingbox_class() {
    // Built on the first call and kept for the rest of the run. The fixture's make calls
    // completingbox_new directly instead of creating the box by its class name.
    static qorclass *c = nullptr;
    if (!c) {
        c = class_new("newobj", M(completingbox_new), M(completingbox_free), sizeof(CompletingBox), nullptr,
                      ATOM_GIMME, 0);
        // The constructor is given its box as one dictionary, which is how make passes the text
        // and the rectangle.
        c->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(c, JBOX_TEXTFIELD);
        class_addmethod(c, M(completingbox_autocompletion), "autocompletion", ATOM_CANT, 0);
    }
    return c;
}

// Runs until a call finds nothing waiting, so notices that handling a message puts in the queue
// are delivered as well.
void pump() {
    while (juce::dispatchNextMessageOnSystemQueue(true)) {
    }
}

// Opens an edit on an empty box and lets tests type into it: each key goes to the editor, the
// queue is drained, and the test then reads the text, the selected fill and the pop-up's rows.
// SetUp resets the winners, the pop-up's remembered size, the answer tables and the Space
// preference, since all of them outlive a single test.
class TypingCompletion : public BoxComponentTest {
protected:
    void SetUp() override {
        BoxComponentTest::SetUp();
        qor::completion_winners_reset();
        AutoCompletionComponent::forgetRememberedSize();
        CompletionTables &t = completion_tables();
        // Assigning a fresh value through the reference also clears the history and the recorded
        // queries of the test before.
        t = CompletionTables{};
        // The order matters. "metro" is the first name beginning with "me", so it is the fill when
        // neither history nor winners decide, and the expected rows list the names in this order.
        t.names = {"metro", "mean", "message", "meter~", "line", "counter", "pack", "pak", "spacer"};
        t.digests = {{"metro", "Output a bang at intervals"}};
        g_completion = fake_completion_new();
        preferences_setlong("autocompletionspace", 0);
        // Three different colours, so that an even row, an odd row and the selected row can be
        // told apart.
        const struct {
            const char *name;
            jrgba c;
        } colours[] = {{"refbar_stripe2", {0.9, 0.9, 0.8, 1}},
                       {"inspector_background", {1, 1, 1, 1}},
                       {"inspector_selectedrow", {0.3, 0.5, 0.9, 1}}};
        for (const auto &k : colours)
            jcolor_new(gensym(k.name), &k.c, &k.c, 1, nullptr, nullptr);
        box_ = make("");
        // The canvas may already have made a component for the new box; show is called only when
        // it has not.
        component_ = canvas()->boxComponentFromBox(box_);
        if (!component_)
            component_ = show(box_);
        patcherview_set_locked(v_, 1);
        // The edit has to be open before a test types, because editor() returns the editor of the
        // running edit.
        ASSERT_TRUE(component_->beginEdit(nullptr));
    }
    void TearDown() override {
        // The edit ends and its deferred messages are delivered while the box still exists. The
        // completion object goes after the box, so nothing is left that could ask it.
        if (component_)
            component_->endEdit();
        pump();
        if (box_)
            object_free(box_);
        object_free(g_completion);
        g_completion = nullptr;
        qor::completion_winners_reset();
        BoxComponentTest::TearDown();
    }
    // Makes a box in the fixture's patcher through a dictionary like the one a saved box is read
    // from. The dictionary stays with this function and is freed once the box is built; the caller
    // gets the box, or null if the constructor failed.
    object *make(const char *text) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("qorclass"), gensym("newobj"));
        // The patcher is entered as a reference, so freeing the dictionary does not free the
        // patcher with it.
        dictionary_appendobject_flags(d, gensym("#P"), p_, DICTIONARY_ENTRY_REFERENCE);
        dictionary_appendstring(d, gensym("text"), text);
        atom r[4];
        const double rect[4] = {20, 20, 120, 22};
        for (int i = 0; i < 4; i++)
            atom_setfloat(r + i, rect[i]);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
        atom a;
        atom_setobj(&a, d);
        auto *x = static_cast<CompletingBox *>(completingbox_new(gensym("newobj"), 1, &a));
        object_free(d);
        return x ? &x->b.b_ob : nullptr;
    }
    TextfieldTextEditor *editor() const { return component_->getTextfieldComponent()->getEditor(); }
    // Null until the first key has made the pop-up, so tests type a letter before they use it.
    AutoCompletionComponent *popup() const { return component_->getTextfieldComponent()->getAutoCompletion(); }
    // A key as the window would deliver it, then the editor's deferred
    // change notices.
    void type(const KeyPress &k) {
        editor()->keyPressed(k);
        pump();
    }
    void type(const std::string &text) {
        // Each letter is a key of its own and the queue is drained after it, so completion runs
        // between letters. The key code is the capital and the text character stays as typed: "m"
        // goes out as key M with the character m.
        for (char ch : text)
            type(KeyPress(juce::CharacterFunctions::toUpperCase(juce::juce_wchar(ch)), ModifierKeys(), ch));
    }
    juce::String selected() const {
        // The end of the range is exclusive, and with no selection the range is empty and so is
        // the string.
        const juce::Range<int> r = editor()->getHighlightedRegion();
        return editor()->getText().substring(r.getStart(), r.getEnd());
    }
    // The list's rows as "name|detail", headers as "# name".
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        // Without a pop-up or a list the result is empty, so a comparison fails with a readable
        // difference instead of a crash.
        HierarchicalListBox *list = popup() ? popup()->getListBox() : nullptr;
        for (int i = 0; list && i < list->getNumRows(); i++) {
            void *s = nullptr;
            int r = 0;
            bool header = false;
            // Turns a row number of the whole list into a section and a row within it, or marks it
            // as that section's header. Rows of a closed section are not in the list, so they do
            // not appear in the result.
            list->rowToSectionAndRow(i, s, r, header);
            if (header) {
                out.push_back("# " + popup()->getSectionHeaderName(s).toStdString());
                continue;
            }
            juce::Image image;
            juce::String name, detail;
            popup()->getSectionItem(s, r, image, nullptr, name, detail);
            out.push_back((name + "|" + detail).toStdString());
        }
        return out;
    }

    object *box_ = nullptr;
    // Found through the canvas or show and not deleted here; TearDown only ends its edit.
    BoxComponent *component_ = nullptr;
};

using V = std::vector<std::string>;

TEST_F(TypingCompletion, TypingFillsTheBestNameInAndBackspaceTakesTheFillAwayWithoutFillingAgain) {
    type("m");
    ASSERT_NE(popup(), nullptr) << "the first key makes the pop-up";
    EXPECT_TRUE(popup()->listBoxVisible());
    type("e");
    EXPECT_EQ(editor()->getText(), "metro") << "the first name beginning with the word";
    EXPECT_EQ(selected(), "tro") << "the added characters are selected";
    EXPECT_EQ(rows().front(), "metro|- Output a bang at intervals");

    // Backspace removes just the selected "tro". If the shorter word were filled in again at once,
    // Backspace could never get past the fill.
    type(KeyPress(KeyPress::backspaceKey));
    EXPECT_EQ(editor()->getText(), "me");
    EXPECT_EQ(selected(), "");
    EXPECT_TRUE(popup()->listBoxVisible()) << "still listing";

    // The word is now "met", so only "ro" is added.
    type("t");
    EXPECT_EQ(editor()->getText(), "metro");
    EXPECT_EQ(selected(), "ro");
    // Tab accepts: the caret goes behind the name and the edit goes on.
    type(KeyPress(KeyPress::tabKey, ModifierKeys(), '\t'));
    // Tab is taken as accepting the name and does not leave the field.
    EXPECT_TRUE(component_->isEditing());
    EXPECT_EQ(editor()->getText(), "metro");
    EXPECT_EQ(selected(), "");
    EXPECT_EQ(editor()->getCaretPosition(), 5);
}

TEST_F(TypingCompletion, HistoryAndWinnersChooseTheFilledNameAndShortWordsAskDescriptionsInMode1) {
    // A winners file on the search path, with a damaged entry beside it.
    TempFolder temp;
    std::filesystem::create_directories(temp.full("interfaces"));
    // "core" is sound and "broken" has a number among its names. "note" is not a dictionary and
    // "empty" has no lists; both are passed over without an error.
    std::ofstream(temp.full("interfaces/winners.json"))
        << R"({"core": {"winners": ["meter~", "pack"], "losers": ["pak"]},)"
        << R"( "broken": {"winners": ["line", 3]}, "note": "skipped", "empty": {}})";
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname(temp.full("interfaces").c_str(), &folder, nullptr), 0);
    path_build(path_searchlist(), folder, 1);
    // Nothing here loads the winners by hand: the first key does it, so the capture has to be in
    // place before that key.
    PostCapture posts;
    type("m");
    EXPECT_TRUE(qor::completion_is_winner(gensym("meter~")));
    EXPECT_TRUE(qor::completion_is_winner(gensym("line"))) << "the names around a bad value are kept";
    EXPECT_TRUE(qor::completion_is_loser(gensym("pak")));
    EXPECT_FALSE(qor::completion_is_winner(gensym("pak")));
    EXPECT_EQ(posts.count("winners.json", POST_KIND_ERROR), 1u);
    EXPECT_EQ(posts.count("broken", POST_KIND_ERROR), 1u);
    type("e");
    // "metro" comes earlier in the table, but "meter~" is a winner and goes before it.
    EXPECT_EQ(editor()->getText(), "meter~") << "the first winner beginning with the word";

    // The description query: mode 1 for one or two characters, else 2.
    const auto &q = completion_tables().queries;
    ASSERT_GE(q.size(), 4u);
    EXPECT_EQ(q[1], std::make_pair(std::string("m"), 1L));
    // Both names begin with "me". "message" stands first and has to win over "metro", and also
    // over the winner "meter~".
    completion_tables().history = {{"message", 7}, {"metro", 3}};
    // With false, setText sends no change notice, so the completion is asked for by hand.
    editor()->setText("mes", false);
    popup()->tryToComplete(false);
    EXPECT_EQ(q.back(), std::make_pair(std::string("mes"), 2L));
    editor()->setText("", false);
    pump();
    type("m");
    type("e");
    EXPECT_EQ(editor()->getText(), "message") << "the most recent history name beginning with the word";
    // Taken off the search path so that later tests do not find this folder's winners.
    path_removefromlist(path_searchlist(), folder);
}

TEST_F(TypingCompletion, ABadWinnersFileIsReportedOnceAndCompletionGoesOn) {
    const struct {
        const char *text;
        // How many errors naming the file are expected. A list at the top level, text that is not
        // JSON and a "losers" that is not a list each give one; an entry that is a plain number is
        // passed over and gives none.
        size_t errors;
    } cases[] = {{"[1, 2]", 1}, {"not json at all", 1}, {R"({"a": {"losers": "pak"}})", 1}, {R"({"a": 4})", 0}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text);
        TempFolder temp;
        std::filesystem::create_directories(temp.full("interfaces"));
        std::ofstream(temp.full("interfaces/winners.json")) << k.text;
        int16_t folder = 0;
        ASSERT_EQ(path_frompathname(temp.full("interfaces").c_str(), &folder, nullptr), 0);
        path_build(path_searchlist(), folder, 1);
        // Forgets what was loaded for the case before; without this the new file would not be
        // read.
        qor::completion_winners_reset();
        PostCapture posts;
        qor::completion_winners_load();
        // The second load must neither read the file again nor report it again, so the count stays
        // at 1 and not 2.
        qor::completion_winners_load();
        EXPECT_EQ(posts.count("winners.json", POST_KIND_ERROR), k.errors);
        EXPECT_FALSE(qor::completion_is_winner(gensym("pak")));
        // Each case removes its own folder, so that the next one finds its own file.
        path_removefromlist(path_searchlist(), folder);
    }
    qor::completion_winners_reset();
    type("me");
    EXPECT_EQ(editor()->getText(), "metro") << "no file: the first name";
}

TEST_F(TypingCompletion, SpaceReplacesTheFillUnlessThePreferenceAcceptsIt) {
    ASSERT_NE(qor::application_object_init(), nullptr) << "the preference lives there";
    for (int accepts : {0, 1}) {
        SCOPED_TRACE(accepts);
        // The edit is closed and opened again round the change, so each pass starts a new edit
        // with the preference already set.
        component_->endEdit();
        pump();
        preferences_setlong("autocompletionspace", accepts);
        ASSERT_TRUE(component_->beginEdit(nullptr));
        editor()->setText("", false);
        pump();
        type("me");
        ASSERT_EQ(selected(), "tro");
        type(KeyPress(KeyPress::spaceKey, ModifierKeys(), ' '));
        // With 0 the space is typed over the selected "tro" and leaves "me "; with 1 the fill is
        // kept and the space goes behind it.
        EXPECT_EQ(editor()->getText(), accepts ? "metro " : "me ");
    }
}

TEST_F(TypingCompletion, ArrowsWalkTheListRoundAndInsertTheChosenName) {
    type("m");
    type("e");
    // Four rows, numbered 0 to 3; the arrow steps below count on this.
    ASSERT_EQ(rows(), (V{"metro|- Output a bang at intervals", "mean|", "message|", "meter~|"}));
    HierarchicalListBox *list = popup()->getListBox();
    EXPECT_EQ(list->getSelectedRow(), 0) << "the filled name is selected";
    type(KeyPress(KeyPress::upKey));
    EXPECT_EQ(list->getSelectedRow(), 0) << "up on the first row does nothing";
    type(KeyPress(KeyPress::downKey));
    EXPECT_EQ(list->getSelectedRow(), 1);
    EXPECT_EQ(editor()->getText(), "mean");
    // From row 1 the three steps go to 2, 3 and then round to 0.
    for (int i = 0; i < 3; i++)
        type(KeyPress(KeyPress::downKey));
    EXPECT_EQ(list->getSelectedRow(), 0) << "down on the last row wraps to the first";
    EXPECT_EQ(editor()->getText(), "metro");
    // Plain Up stops at row 0, while Shift+Down from the same row goes round to row 3.
    type(KeyPress(KeyPress::downKey, ModifierKeys::shiftModifier, 0));
    EXPECT_EQ(list->getSelectedRow(), 3) << "Shift+Down goes back, round";
    EXPECT_EQ(editor()->getText(), "meter~");
    type(KeyPress(KeyPress::escapeKey));
    EXPECT_FALSE(popup()->listBoxVisible());
    EXPECT_FALSE(popup()->isOnDesktop());
}

TEST_F(TypingCompletion, ArgumentsAndAttributesFollowTheClassAndAnAtWordIsReplacedInPlace) {
    // Typed only to make the pop-up, which the direct calls to tryToComplete need.
    type("m");
    editor()->setText("metro 500", false);
    pump();
    // Position 9 is the end of "metro 500", so the caret stands in the argument and not in the
    // class name.
    editor()->setCaretPosition(9);
    popup()->tryToComplete(false);
    EXPECT_EQ(popup()->getTokenMode(), 1);
    EXPECT_EQ(rows(), (V{"# metro Arguments (2)", "interval|(float, required)", "quantize|(symbol)",
                         "# metro Attributes (4)"}))
        << "arguments open, attributes closed";
    EXPECT_TRUE(popup()->getContentComp()->getShowDescription());

    editor()->setText("metro 500 @c 20", false);
    pump();
    // "metro 500 " takes 10 characters, so 12 is right behind "@c" and the "20" lies outside the
    // word being completed.
    editor()->setCaretPosition(12);
    popup()->tryToComplete(false);
    EXPECT_EQ(popup()->getTokenMode(), 2);
    // Now the arguments are closed and the attributes open. The header still counts all four
    // attributes, though only one begins with "@c".
    EXPECT_EQ(rows(), (V{"# metro Arguments (2)", "# metro Attributes (4)",
                         "@color|(4 floats): 0. 0. 0. 1. - Colour"}));
    // The description line is a markup view once the documentation layer is there.
    auto *markup = dynamic_cast<MarkupComponent *>(popup()->getContentComp()->getDescriptionView());
    ASSERT_NE(markup, nullptr);
    EXPECT_EQ(markup->getLayout()->getText().getText(), "The colour.") << "one attribute left: its description";

    editor()->setText("metro 500 @a 20", false);
    pump();
    editor()->setCaretPosition(12);
    popup()->tryToComplete(false);
    EXPECT_EQ(rows(), (V{"# metro Arguments (2)", "# metro Attributes (4)", "@active|(int) - On or off",
                         "@autostart|(int): 0"}))
        << "a digest TEXT_HERE is left out";
    // The first Down lands on "@active" and the second on "@autostart".
    type(KeyPress(KeyPress::downKey));
    type(KeyPress(KeyPress::downKey));
    EXPECT_EQ(editor()->getText(), "metro 500 @autostart 20") << "the text after the word stays";
    // The word starts at 10 and "@autostart" is 10 characters long.
    EXPECT_EQ(editor()->getCaretPosition(), 20) << "the caret after the name";
}

TEST_F(TypingCompletion, NameRowsStripeByTheirPlaceInTheWholeListAndAMessageBoxListsOneSection) {
    type("p");
    // Names that begin with the word and names that only hold it make up the two sections.
    ASSERT_EQ(popup()->getNumSections(), 2);
    EXPECT_FALSE(popup()->isSectionHeaderVisible(popup()->getSectionAtIndex(0)));
    // "spacer" holds "pac": a second section right after the first,
    // without a header between them.
    editor()->setText("pac", false);
    popup()->tryToComplete(false);
    EXPECT_EQ(rows(), (V{"pack|", "spacer|"}));
    HierarchicalListBox *list = popup()->getListBox();
    void *s = nullptr;
    int r = 0;
    bool header = false;
    // The first section has the single row "pack", so row 1 of the list is row 0 of the second
    // section.
    list->rowToSectionAndRow(1, s, r, header);
    EXPECT_EQ(s, gensym("descriptions_tags"));
    EXPECT_EQ(r, 0);
    // Counted within its own section, "spacer" would be row 0 again and have the same colour as
    // "pack" above it. The selected colour replaces the stripe altogether.
    const juce::Colour even = qor::theme_colour("refbar_stripe2"), odd = qor::theme_colour("inspector_background");
    EXPECT_EQ(popup()->getSectionItemBackgroundColour(gensym("text_completion"), 0, false), even);
    EXPECT_EQ(popup()->getSectionItemBackgroundColour(gensym("descriptions_tags"), 0, false), odd)
        << "row 0 of the second section is row 1 of the list";
    EXPECT_EQ(popup()->getSectionItemBackgroundColour(gensym("descriptions_tags"), 0, true),
              qor::theme_colour("inspector_selectedrow"));

    object *message = fake_completion_new("message");
    AutoCompletionComponent other(component_, editor(), message, 0);
    EXPECT_EQ(other.getNumSections(), 1);
    object_free(message);
}

// The reference store's dictionary of the one class the real box knows.
dictionary *g_reference = nullptr;

// Takes the place of the class reference lookup. It knows only "qcmetro" and gives null for other
// names, which is why "qcmean" is listed without a digest. The caller is given the fixture's own
// dictionary.
dictionary *reference_of(symbol *, symbol *name) {
    return name == gensym("qcmetro") ? g_reference : nullptr;
}

// Builds one level of a reference entry: the text pairs, then at most one number. Without a key
// the number is left out, and an empty list of texts is allowed.
dictionary *entry(std::initializer_list<std::pair<const char *, const char *>> texts, const char *key = nullptr,
                  qlong value = 0) {
    dictionary *d = dictionary_new();
    for (const auto &t : texts)
        dictionary_appendstring(d, gensym(t.first), t.second);
    if (key)
        dictionary_appendlong(d, gensym(key), value);
    return d;
}

// The same pop-up, asking an object box of the real class.
class RealBoxCompletion : public TypingCompletion {
protected:
    void SetUp() override {
        TypingCompletion::SetUp();
        jnewobj_initclass();
        // The common "qc" beginning keeps these names apart from those in the fixture's own table,
        // so a row with one of them can only come from the name table.
        for (const char *name : {"qcmetro", "qcmean", "qcline"})
            nametab_add(gensym(name), gensym(name), gensym(""), gensym(""));
        g_reference = entry({{"digest", "Bangs on time"}, {"description", "Sends bangs."}});
        dictionary *args = dictionary_new();
        // The value 0 for "optional" is what makes the list show "required"; "quantize" has 1 and
        // shows only its type.
        dictionary_appenddictionary(args, gensym("interval"),
                                    &entry({{"type", "float"}}, "optional", 0)->d_ob);
        dictionary_appenddictionary(args, gensym("quantize"),
                                    &entry({{"type", "symbol"}}, "optional", 1)->d_ob);
        dictionary_appenddictionary(g_reference, gensym("objargs"), &args->d_ob);
        dictionary *attrs = dictionary_new();
        dictionary_appenddictionary(attrs, gensym("active"),
                                    &entry({{"type", "int"}, {"digest", "On or off"}}, "size", 1)->d_ob);
        // A "set" of 0 marks the attribute as read-only.
        dictionary_appenddictionary(attrs, gensym("now"), &entry({}, "set", 0)->d_ob);
        dictionary_appenddictionary(g_reference, gensym("attributes"), &attrs->d_ob);
        // The hook is shared by the whole program, so the old one is kept for TearDown to put
        // back.
        saved_ = qor::boxes_hooks().class_refinfo;
        qor::boxes_hooks().class_refinfo = reference_of;
        real_ = make_object_box(p_, "qcline");
        ASSERT_NE(real_, nullptr);
        // The base fixture's object is freed here because the global that held it is about to
        // point at the real box.
        object_free(g_completion);
        g_completion = real_;
    }
    void TearDown() override {
        // The base TearDown frees whatever g_completion points at, so it is given a new object;
        // the real box stays with its patcher.
        g_completion = fake_completion_new();
        // The hook is put back before the dictionary is freed, so no lookup can return a
        // dictionary that is gone.
        qor::boxes_hooks().class_refinfo = saved_;
        // The argument and attribute dictionaries were appended to this one and go with it.
        object_free(g_reference);
        g_reference = nullptr;
        TypingCompletion::TearDown();
    }
    object *real_ = nullptr;
    dictionary *(*saved_)(symbol *, symbol *) = nullptr;
};

TEST_F(RealBoxCompletion, AnObjectBoxOffersNamesDigestsArgumentsAndAttributes) {
    type("qcme");
    ASSERT_NE(popup(), nullptr);
    const V listed = rows();
    // Looked up one at a time and not compared as a whole, so the test does not depend on the
    // order of the rows.
    EXPECT_NE(std::find(listed.begin(), listed.end(), "qcmean|"), listed.end())
        << "names of the name table beginning with the word";
    EXPECT_NE(std::find(listed.begin(), listed.end(), "qcmetro|- Bangs on time"), listed.end())
        << "the digest from the class reference";
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "qcline|"), listed.end());
    // "qcmet" leaves only "qcmetro".
    type("t");
    EXPECT_EQ(editor()->getText(), "qcmetro");
    editor()->setText("qcmetro 500", false);
    pump();
    // Position 11 is the end of "qcmetro 500": seven letters, a space and three digits.
    editor()->setCaretPosition(11);
    popup()->tryToComplete(false);
    EXPECT_EQ(popup()->getTokenMode(), 1);
    EXPECT_EQ(rows(), (V{"# qcmetro Arguments (2)", "interval|(float, required)", "quantize|(symbol)",
                         "# qcmetro Attributes (1)"}))
        << "the read-only attribute is left out";
}

} // namespace
