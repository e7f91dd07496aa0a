/*
** patcherview/text/auto_completion_component.cpp
** Completion passes over the editor's text: the mode the completion
** object reads from it, ranked class names and the inline fill, the
** arguments and attributes of a typed class, and the keys the editor
** hands on.
*/
#include "patcherview/text/auto_completion_component.h"

#include "patcherview/text/auto_completion_content_comp.h"
#include "patcherview/text/completion_ranking.h"
#include "patcherview/text/completion_winners.h"
#include "patcherview/text/hierarchical_list_box.h"

#include "qor/eventcontext.h"
#include "qor/hashtab.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstring>

using qor::CompletionAttribute;

namespace {

// Symbols are unique for each name, so the pass and section tests below compare pointers instead
// of text.
symbol *sym(const char *name) { return gensym(name); }
// Widens an integer to pointer size, as object_method expects of its untyped arguments.
void *as_arg(qlong v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

// Takes ownership: the text is copied and the original freed, so the pointer must not be used
// afterwards. Null gives an empty string.
juce::String take_text(char *text) {
    juce::String s = text ? juce::String::fromUTF8(text) : juce::String();
    if (text)
        sysmem_freeptr(text);
    return s;
}

// "cycle~ 440" gives "cycle~", and text without a space comes back whole. A leading space would
// give an empty word, which is why callers trim the start first.
juce::String first_word(const juce::String &text) { return text.upToFirstOccurrenceOf(" ", false, false); }

// Runs the insertions of a chosen completion outside the key event that
// chose it, so the editor inserts the text as it is instead of typing it.
struct OwnContext {
    // Begin and end are tied to a scope so that they stay balanced on every return path. Scopes
    // may nest: insertRow opens one, and replace_text opens another inside it.
    OwnContext() { eventcontext_begin(EVENTCONTEXT_UI, EVENTCONTEXT_VARIANT_NONE, nullptr, nullptr); }
    ~OwnContext() { eventcontext_end(); }
};

// The editor's text replaced as a step of its own undo history, in the
// same step as the typing that led to it: Ctrl+Z then takes back what was
// typed and what completion filled in together. A replacement that
// cleared the history would leave the filled name behind, with nothing
// left to undo.
void replace_text(juce::TextEditor &editor, const juce::String &text) {
    OwnContext own;
    // Inserting over a full selection is what replaces the text.
    editor.setHighlightedRegion({0, editor.getTotalNumChars()});
    editor.insertTextAtCaret(text);
}

} // namespace

// The editor must not be null, since it is used here without a test. The completion object is only
// borrowed and has to outlive this window.
AutoCompletionComponent::AutoCompletionComponent(BoxComponent *box, juce::TextEditor *editor,
                                                 object *completion, int marginBelow)
    : juce::ResizableWindow(juce::String(), juce::Colours::white, false),
      juce::ComponentMovementWatcher(editor), box_(box), editor_(editor), completion_(completion),
      marginBelow_(marginBelow) {
    setOpaque(true);
    setResizeLimits(250, 150, 5000, 5000);
    setResizable(true, true);
    // Neither the window nor its button may take the focus, by key or by click, or typing would
    // stop reaching the editor.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setBroughtToFrontOnMouseClick(false);
    addMouseListener(this, true);
    qor::completion_winners_load();
    editor->addListener(this);
    done_ = std::make_unique<juce::TextButton>(juce::String::fromUTF8(str_tr("Done")));
    done_->setWantsKeyboardFocus(false);
    done_->setMouseClickGrabsKeyboardFocus(false);
    done_->addListener(this);
    // Called on Component by name because ResizableWindow overrides this to guard against children
    // added directly to the window.
    Component::addAndMakeVisible(done_.get());
    // Read once, so a changed preference applies from the next pop-up made.
    spaceAccepts_ = preferences_getlong("autocompletionspace") != 0;
}

AutoCompletionComponent::~AutoCompletionComponent() {
    // The editor can be destroyed first; the safe pointer is then null and there is no listener to
    // remove.
    if (editor_)
        editor_->removeListener(this);
    // The list goes before the tables, because this object is the list's model and answers from
    // them.
    removeListBox();
    done_->removeListener(this);
    freeTables();
}

// Pointers and counts are reset together, so a later free or loop never pairs an old count with a
// null table.
void AutoCompletionComponent::freeTables() {
    qor::completion_free_arguments(arguments_, argumentCount_);
    qor::completion_free_attributes(attributes_, attributeCount_);
    arguments_ = nullptr;
    attributes_ = nullptr;
    argumentCount_ = attributeCount_ = 0;
}

juce::String AutoCompletionComponent::editorText() const { return editor_ ? editor_->getText() : juce::String(); }

// ---- a completion pass ----

void AutoCompletionComponent::tryToComplete(bool autofill) {
    if (!editor_)
        return;
    juce::String text = editorText();
    if (text.isEmpty()) {
        removeListBox();
        return;
    }
    char *after = nullptr;
    const int mode = int(reinterpret_cast<intptr_t>(object_method(
        completion_, sym("tokenmode"), const_cast<char *>(text.toRawUTF8()),
        as_arg(editor_->getCaretPosition()), &after)));
    // The completion object may hand back text of its own, which is then owned and freed here;
    // otherwise the editor's text is used without leading spaces.
    text = after ? take_text(after) : text.trimStart();
    const int previous = tokenMode_;
    if (mode != previous) {
        // Leaving the name after it was replaced by one that doesn't continue the typed word: the
        // caret goes to the end and the text is read again, since the copy taken above may no
        // longer fit.
        if (previous == 0 && replaced_) {
            editor_->moveCaretToEnd();
            text = editorText().trimStart();
        }
        // A selected row and its description belong to the mode being left.
        if (list_) {
            list_->deselectAllRows();
            setDescriptionText({});
        }
        tokenMode_ = mode;
        if (content_)
            content_->setShowDescription(mode != 0);
    }
    tokenMode_ = mode;
    if (mode == 2)
        attributeCompletion(text, previous);
    else if (mode == 1)
        argumentCompletion(text, previous);
    else {
        nameCompletion(text);
        if (autofill) {
            const int row = autoFill();
            if (row >= 0 && list_) {
                // The fill answers with a row inside its section, while the list selects by
                // position over all sections, so the row is converted first.
                int flat = 0;
                list_->sectionAndRowToRow(sym("text_completion"), row, flat);
                list_->selectRow(flat, false, true);
            } else if (row < 0) {
                replaced_ = false;
            }
        }
    }
}

// Asks the completion object for matches and ranks them. The arrays and the history table that
// come back are owned here and freed before returning; the result keeps only symbols, so it
// doesn't depend on them. Names and roles stay parallel, index by index.
AutoCompletionComponent::Results AutoCompletionComponent::query(const juce::String &word, long mode) {
    qlong count = 0;
    symbol **names = nullptr, **roles = nullptr;
    hashtab *history = nullptr;
    object_method(completion_, sym("autocompletion_query"), const_cast<char *>(word.toRawUTF8()),
                  as_arg(mode), &count, &names, &roles, &history);
    Results out;
    if (count > 0 && names) {
        std::vector<qor::RankedName> in;
        in.reserve(size_t(count));
        // A missing roles array makes every entry an "object".
        for (qlong i = 0; i < count; i++)
            in.push_back({names[i], roles ? roles[i] : sym("object")});
        auto recency = [history](symbol *s) {
            qlong v = 0;
            return hashtab_lookuplong(history, s, &v) == QERR_NONE ? long(v) : 0L;
        };
        std::function<long(symbol *)> h;
        // An absent or empty history leaves h empty, so the ranking gets no recency function at
        // all.
        if (history && hashtab_getsize(history) > 0)
            h = recency;
        for (const qor::RankedName &r :
             qor::rank_completions(in, word.toRawUTF8(), h, qor::completion_is_winner)) {
            out.names.push_back(r.name);
            out.roles.push_back(r.role);
        }
    }
    if (names)
        sysmem_freeptr(names);
    if (roles)
        sysmem_freeptr(roles);
    if (history)
        object_free(history);
    return out;
}

// Expects text without leading spaces. Both result sets are replaced on every pass, even by empty
// ones.
void AutoCompletionComponent::nameCompletion(const juce::String &text) {
    const juce::String word = first_word(text);
    nameResults_ = query(word, 0);
    // The second query depends on the word's length: "cy" uses mode 1, "cyc" mode 2.
    descriptionResults_ = query(word, word.length() < 3 ? 1 : 2);
    // Set even when nothing matched; autoFill checks it against the size of the results.
    bestRow_ = 0;
    updateListBox(text, !nameResults_.names.empty() || !descriptionResults_.names.empty());
}

// The tables are fetched once for each class name: going from "cycle~ 4" to "cycle~ 44" keeps
// them, and another name frees them first.
void AutoCompletionComponent::fetchClassInfo(const juce::String &text) {
    symbol *name = sym(first_word(text).toRawUTF8());
    if (name != infoName_) {
        freeTables();
        object_method(completion_, sym("getargumentinfo"), name, &argumentCount_, &arguments_);
        object_method(completion_, sym("getattributeinfo"), name, &attributeCount_, &attributes_);
        // A count without a table is set to 0, so the loops over it need no null test.
        if (!arguments_)
            argumentCount_ = 0;
        if (!attributes_)
            attributeCount_ = 0;
        infoName_ = name;
    }
    hasNameInfo_ = argumentCount_ > 0 || attributeCount_ > 0;
}

void AutoCompletionComponent::argumentCompletion(const juce::String &text, int previous) {
    fetchClassInfo(text);
    attributePrefix_ = {};
    // An earlier attribute pass may have left some unmatched; here all are shown again.
    for (qlong i = 0; i < attributeCount_; i++)
        attributes_[i].match = 1;
    matchedAttributes_ = int(attributeCount_);
    updateListBox(text, hasNameInfo_);
    // The headers are set only on entering this mode, so a section the user opened or closed stays
    // that way while typing goes on.
    if (previous != 1 && list_) {
        list_->setHeaderOpen(sym("arguments"), true);
        list_->setHeaderOpen(sym("attributes"), false);
    }
}

void AutoCompletionComponent::attributeCompletion(const juce::String &text, int previous) {
    fetchClassInfo(text);
    // Takes the word after the last "@": "cycle~ @frequency 440 @ph" gives "ph". Right after a
    // bare "@" the prefix is empty and every attribute matches.
    attributePrefix_ = text.fromLastOccurrenceOf("@", false, false).upToFirstOccurrenceOf(" ", false, false);
    matchedAttributes_ = 0;
    const CompletionAttribute *only = nullptr;
    for (qlong i = 0; i < attributeCount_; i++) {
        const juce::String name = attributes_[i].name ? attributes_[i].name->name : "";
        attributes_[i].match = name.startsWithIgnoreCase(attributePrefix_) ? 1 : 0;
        if (attributes_[i].match) {
            matchedAttributes_++;
            only = &attributes_[i];
        }
    }
    // Once a single attribute is left, its description shows without a selection; only then does
    // the pointer name the one match.
    if (matchedAttributes_ == 1)
        setDescriptionText(only->description ? juce::String::fromUTF8(only->description) : juce::String());
    updateListBox(text, hasNameInfo_);
    if (previous != 2 && list_) {
        list_->setHeaderOpen(sym("arguments"), false);
        list_->setHeaderOpen(sym("attributes"), true);
    }
}

// ---- filling text in ----

int AutoCompletionComponent::autoFill() {
    if (!list_ || bestRow_ < 0 || size_t(bestRow_) >= nameResults_.names.size())
        return -1;
    symbol *best = nameResults_.names[size_t(bestRow_)];
    const int word = first_word(editorText().trimStart()).length();
    // With "cyc" typed and "cycle~" best, 6 - 3 = 3 characters are added; with the caret at 3, the
    // range 3 to 6 is selected. At 0 or below there is nothing to add.
    const int longer = int(std::strlen(best->name)) - word;
    if (longer > 0) {
        const int caret = nameAutocomplete(best);
        if (caret >= 0) {
            editor_->setHighlightedRegion({caret, caret + longer});
            inlineShown_ = true;
        }
    }
    return bestRow_;
}

int AutoCompletionComponent::nameAutocomplete(symbol *name) {
    const juce::String typed = first_word(listText_);
    // Notes whether the name differs from the typed start, ignoring case. "Cyc" with "cycle~" does
    // not count as replaced; "osc" with "cycle~" does.
    replaced_ = !juce::String::fromUTF8(name->name).substring(0, typed.length()).equalsIgnoreCase(typed);
    const juce::String text = editorText();
    const int caret = editor_->getCaretPosition();
    // Read before the replacement, which moves both caret and selection.
    const int start = editor_->getHighlightedRegion().getStart();
    char *replaced = nullptr;
    qlong from = 0, to = 0;
    object_method(completion_, sym("replacenametext"), name, const_cast<char *>(text.toRawUTF8()),
                  as_arg(caret), &replaced, &from, &to);
    const juce::String now = replaced ? take_text(replaced) : text;
    int answer = -1;
    if (now != text) {
        // Set only when the text really changes. Set without a change, the flag would swallow the
        // user's next keystroke instead.
        ignoreNextChange_ = true;
        answer = caret;
        replace_text(*editor_, now);
    }
    editor_->setHighlightedRegion({start, juce::jmax(start, int(to))});
    return answer;
}

// Replaces the attribute being typed, from the last "@" to the next space, or appends when there
// is none. In "cycle~ @fr 440" the "@" is at 7 and the space at 10; inserting "@frequency" gives
// "cycle~ @frequency 440" with the caret at 7 + 10 = 17.
void AutoCompletionComponent::argumentsAttributesAutocomplete(const juce::String &insert) {
    const juce::String text = editorText();
    const int at = text.lastIndexOfChar('@');
    juce::String now;
    int caret = 0;
    if (at < 0) {
        now = text + insert;
        caret = now.length();
    } else {
        const int space = text.indexOfChar(at, ' ');
        now = text.substring(0, at) + insert + (space >= 0 ? text.substring(space) : juce::String());
        caret = at + insert.length();
    }
    ignoreNextChange_ = true;
    replace_text(*editor_, now);
    editor_->setCaretPosition(caret);
}

void AutoCompletionComponent::insertSelectedRow() {
    if (!list_)
        return;
    void *s = nullptr;
    int r = 0;
    bool header = false;
    list_->rowToSectionAndRow(list_->getSelectedRow(), s, r, header);
    // Headers and an empty selection have nothing to insert.
    if (s && !header)
        insertRow(s, r);
}

// What a row does depends on its section: an attribute is written into the text, an argument only
// shows its description, and a name replaces the typed one. Rows out of range do nothing.
void AutoCompletionComponent::insertRow(void *section, int row) {
    if (!editor_)
        return;
    OwnContext own;
    if (section == sym("attributes")) {
        if (const CompletionAttribute *a = matchedAttribute(row)) {
            argumentsAttributesAutocomplete("@" + juce::String::fromUTF8(a->name->name));
            setDescriptionText(a->description ? juce::String::fromUTF8(a->description) : juce::String());
        }
        return;
    }
    if (section == sym("arguments")) {
        if (row >= 0 && row < argumentCount_)
            setDescriptionText(arguments_[row].description ? juce::String::fromUTF8(arguments_[row].description)
                                                           : juce::String());
        return;
    }
    // Any section other than "text_completion" that gets this far is taken from the description
    // results.
    const Results &from = section == sym("text_completion") ? nameResults_ : descriptionResults_;
    if (row < 0 || size_t(row) >= from.names.size())
        return;
    // Marks the selection as a fill, so that Tab, Return or an accepting space can keep it.
    inlineShown_ = true;
    nameAutocomplete(from.names[size_t(row)]);
    char *text = nullptr;
    object_method(completion_, sym("getdescription"), from.names[size_t(row)], from.roles[size_t(row)], &text);
    if (text)
        setDescriptionText(take_text(text));
}

// Moving the caret to the end of the selection drops the selection and keeps the text: 3 to 6
// becomes a caret at 6.
void AutoCompletionComponent::acceptInline() {
    if (editor_ && inlineShown_ && !editor_->getHighlightedRegion().isEmpty())
        editor_->setCaretPosition(editor_->getHighlightedRegion().getEnd());
}

// ---- what the editor hands on ----

void AutoCompletionComponent::notifyKeyPressed(const juce::KeyPress &key) {
    using K = juce::KeyPress;
    const int code = key.getKeyCode();
    // The editor's undo and redo give back text as it stood, which is
    // not filled in again.
    undoing_ = key.getModifiers().isCommandDown() && juce::CharacterFunctions::toLowerCase(juce::juce_wchar(code)) == 'z';
    if (code == K::escapeKey) {
        removeListBox();
    } else if (code == K::backspaceKey || code == K::deleteKey) {
        // Only noted here; notifyTextChanged uses the flag when the deletion reaches the text.
        deleting_ = true;
    } else if (code == K::upKey) {
        // Up stops at the first row instead of passing it, and doesn't insert that row again.
        if (list_ && list_->getSelectedRow() != 0) {
            list_->selectPrevious();
            insertSelectedRow();
        }
    } else if (code == K::downKey) {
        if (list_) {
            if (key.getModifiers().isShiftDown())
                list_->selectPrevious();
            else
                list_->selectNext();
            insertSelectedRow();
        }
    } else if (code == K::tabKey || code == K::returnKey) {
        acceptInline();
    } else if (code == K::leftKey || code == K::rightKey) {
    } else if (key.getTextCharacter() != 0 && !key.getModifiers().isCommandDown()) {
        // Updates the list without filling; filling is left to the text change.
        tryToComplete(false);
    }
}

// A click can move the caret into another part of the text and so change the mode, but it must not
// add text.
void AutoCompletionComponent::notifyMouseDown() { tryToComplete(false); }

// The answer is false whether or not the fill was accepted. If "cyc" was filled to "cycle~" and
// the space doesn't accept, "le~" stays selected and a space typed over it leaves "cyc ".
bool AutoCompletionComponent::handleSpaceBar() {
    if (spaceAccepts_)
        acceptInline();
    inlineShown_ = false;
    return false;
}

void AutoCompletionComponent::textEditorTextChanged(juce::TextEditor &) { notifyTextChanged(); }

void AutoCompletionComponent::notifyTextChanged() {
    if (!editor_)
        return;
    // Wrapped text can change the editor's height, and the pop-up sits below it.
    if (isOnDesktop() && editor_->getHeight() != editorHeight_)
        position();
    if (!ignoreNextChange_) {
        if (list_) {
            list_->deselectAllRows();
            setDescriptionText({});
        }
        const juce::Range<int> selection = editor_->getHighlightedRegion();
        // When a deletion leaves part of a fill selected, the caret steps back and the selection
        // shrinks to one character: from 5 to 4, with 4 to 5 selected.
        if (inlineShown_ && deleting_ && !selection.isEmpty() && editor_->getCaretPosition() > 0) {
            const int caret = editor_->getCaretPosition() - 1;
            editor_->setCaretPosition(caret);
            editor_->setHighlightedRegion({caret, caret + 1});
        }
        // Filling after a deletion would put back what was just removed.
        tryToComplete(!deleting_ && !undoing_);
        // Both flags hold for one pass only, so the next typed letter fills again.
        deleting_ = undoing_ = false;
    } else {
        // This change was made by completion itself, so it starts no pass; the flag covers a
        // single notice.
        ignoreNextChange_ = false;
    }
    // Without a selection there is no fill left to accept.
    if (editor_->getHighlightedRegion().isEmpty())
        inlineShown_ = false;
}
