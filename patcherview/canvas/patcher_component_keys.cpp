/*
** patcherview/canvas/patcher_component_keys.cpp
** Keys typed into a view, as its content component hands them on:
** mapping keys, abandoning pending lines, walking boxes and lines with the
** arrows, nudging, deleting, typing into the selected box, the key
** commands of the context "patcher", the view's key delegate, and the
** process-wide list of keys held down that the key objects hear of once
** per press and once per release.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/components/selected_component_set.h"
#include "patcherview/view/patcherview_commands.h"
#include "patcherview/view/patcherview_object.h"
#include "patcherview/view/view_hooks.h"

#include "graphics/input/key_codes.h"
#include "graphics/input/modifier_keys.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcher/lines/patcher_lines.h"
#include "runtime/application/interface/interface.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/keyevents.h"
#include "qor/message.h"
#include "qor/msgdebug.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cctype>

namespace {

symbol *sym(const char *name) { return gensym(name); }

// Lives for the whole process; a key that goes down in one view and up in
// another is still released once.
std::vector<juce::KeyPress> &keys_down() {
    // Allocated once and never deleted, so no destructor takes the list away at process exit while
    // something could still use it.
    static auto *list = new std::vector<juce::KeyPress>;
    return *list;
}

bool is_arrow(const juce::KeyPress &key) {
    const int code = key.getKeyCode();
    return code == juce::KeyPress::upKey || code == juce::KeyPress::downKey ||
           code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
}

bool is_key(const juce::KeyPress &key, int code) { return key.getKeyCode() == code; }

// h and z pass even pending lines and pressed buttons (the hand and zoom
// keys).
bool is_h_or_z(const juce::KeyPress &key) {
    const juce::juce_wchar c = key.getTextCharacter();
    return c == 'H' || c == 'Z' || c == 'h' || c == 'z';
}

// Receives arrays that the patcher and the canvas fill in and frees them at the end of the scope.
// Don't copy it, since each instance frees its array.
struct Atoms {
    qlong count = 0;
    atom *atoms = nullptr;
    ~Atoms() {
        if (atoms)
            sysmem_freeptr(atoms);
    }
};

// Box 1 is where a line starts and box 2 is where it ends.
object *line_end(object *line, bool source) {
    return source ? jpatchline_get_box1(line) : jpatchline_get_box2(line);
}

} // namespace

// Two boxes in reading order: the smaller y first, at equal y the smaller x.
struct _sortboxes_info {
    // The view travels with the box because a box's rectangle is asked for per view.
    object *view;
    object *box;
};

// A strict order, as the sort needs: boxes at the same place come neither before nor after each
// other. Boxes at x 50, y 10, at x 10, y 20 and at x 5, y 10 sort as 5, 10 then 50, 10 then 10,
// 20.
static bool sortBoxes(const _sortboxes_info *a, const _sortboxes_info *b) {
    qrect ra{0, 0, 0, 0}, rb{0, 0, 0, 0};
    jbox_get_rect_for_view(a->box, a->view, &ra);
    jbox_get_rect_for_view(b->box, b->view, &rb);
    return ra.y != rb.y ? ra.y < rb.y : ra.x < rb.x;
}

static bool getSortedBox(const _sortboxes_info *entry, object *box) { return entry->box == box; }

// Returns the live process-wide list, not a copy and not only this view's keys. It changes as keys
// go down and up, so don't keep iterators into it.
const std::vector<juce::KeyPress> &PatcherComponent::getCurrentKeysDown() { return keys_down(); }

bool PatcherComponent::sendKeyMessageToObject(object *receiver, const juce::KeyPress &key,
                                              symbol *selector) {
    // The receiver is asked for the method first, so one that doesn't know the selector counts as
    // not having handled the key.
    if (!receiver || !selector || !my_object_getmethod(receiver, selector))
        return false;
    void *answer = object_method(
        receiver, selector, view_, reinterpret_cast<void *>(qor_keycode_from_juce_keycode(key.getKeyCode())),
        reinterpret_cast<void *>(qor_modifiers_from_juce_modifier_keys(key.getModifiers(), key.isAutoRepeat())),
        reinterpret_cast<void *>(qor_character_from_juce_keypress(key)));
    // The receiver takes the key by answering with anything but null.
    return answer != nullptr;
}

// Tells whether the box may have the key itself. In mapping mode the answer is no for any box;
// otherwise the view must allow unlocked interaction or be locked, or the box must be one that
// locks itself while unselected.
bool PatcherComponent::keyPressed(const juce::KeyPress &, BoxComponent *box) {
    auto *x = reinterpret_cast<patcherview *>(view_);
    if (x->v_ismappingenabled)
        return false;
    return x->v_unlockedinteraction || getLocked() ||
           (box && getAutoLockUnselected(box) && !isBoxSelected(box->getBox()));
}

// The same test as keyPressed but without the mapping check, so a box may gain the focus during
// mapping and still not receive keys.
bool PatcherComponent::focusGained(FocusChangeType, BoxComponent *box) {
    auto *x = reinterpret_cast<patcherview *>(view_);
    return x->v_unlockedinteraction || getLocked() ||
           (box && getAutoLockUnselected(box) && !isBoxSelected(box->getBox()));
}

// Focus given to the canvas is passed on to the content component, which is where typed keys
// enter.
void PatcherComponent::focusGained(FocusChangeType) {
    if (content_)
        content_->grabKeyboardFocus();
}

namespace {

// Tab in mapping mode: the parameter boxes in reading order, walked from
// the learning focus box, wrapping to the first (last) one.
void walk_parameters(PatcherComponent &c, object *view, bool backwards) {
    auto isparam = qor::view_hooks().parameter_objectisparameter;
    std::vector<_sortboxes_info> entries;
    // Only parameters that have a component in this canvas are walked. If the hook isn't set, the
    // list stays empty and Tab does nothing.
    for (object *b = jpatcher_get_firstobject(c.getPatcher()); b; b = jbox_get_nextobject(b))
        if (isparam && isparam(c.getPatcher(), b) && c.boxComponentFromBox(b))
            entries.push_back({view, b});
    if (entries.empty())
        return;
    // A stable sort keeps boxes at the same place in the patcher's own order, so repeated Tabs
    // walk the same way.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const _sortboxes_info &a, const _sortboxes_info &b) { return sortBoxes(&a, &b); });
    BoxComponent *focus = c.getLearningFocusBox();
    auto it = std::find_if(entries.begin(), entries.end(), [&](const _sortboxes_info &e) {
        return focus && getSortedBox(&e, focus->getBox());
    });
    long index;
    const long n = long(entries.size());
    // Without a learning focus, or with one that isn't in the list, the walk starts at the first
    // box, or at the last when going backwards.
    if (it == entries.end())
        index = backwards ? n - 1 : 0;
    else {
        index = long(it - entries.begin()) + (backwards ? -1 : 1);
        // Wraps at both ends: with four parameters and the focus on index 3, a forward step gives
        // 4, which is out of range and becomes 0.
        if (index < 0 || index >= n)
            index = backwards ? n - 1 : 0;
    }
    c.setLearningFocusBox(c.boxComponentFromBox(entries[size_t(index)].box), true);
}

void select_boxes(PatcherComponent &c, std::vector<object *> boxes) {
    std::vector<atom> atoms(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&atoms[i], boxes[i]);
    c.deselectAll(PatcherComponent::LineSelection);
    c.setSelectedBoxes(long(atoms.size()), atoms.data());
}

void select_lines(PatcherComponent &c, qlong count, atom *lines) {
    // Boxes and lines aren't selected together here: picking lines drops the box selection and the
    // group selection, just as select_boxes drops the lines.
    c.deselectAll(PatcherComponent::BoxSelection);
    c.setGroupIndividualSelection(nullptr);
    c.setSelectedLines(long(count), lines);
}

// Option+arrows: a box's inlet (up) or outlet (down) lines; on one line
// its source (up), destination (down) or its siblings (left, right).
bool walk_lines(PatcherComponent &c, const juce::KeyPress &key) {
    // The result says whether the key is used up; false lets an arrow go on to nudge the selected
    // boxes.
    object *p = c.getPatcher();
    std::vector<object *> boxes = c.getSelectedBoxes();
    if (c.boxselectcount() == 1 && boxes.size() == 1) {
        const bool up = is_key(key, juce::KeyPress::upKey);
        if (up || is_key(key, juce::KeyPress::downKey)) {
            atom b;
            atom_setobj(&b, boxes.front());
            Atoms lines;
            if (up)
                jpatcher_getinletlines(p, 1, &b, &lines.count, &lines.atoms);
            else
                jpatcher_getoutletlines(p, 1, &b, &lines.count, &lines.atoms);
            if (lines.atoms && lines.count > 0)
                jpatcher_sortlines(p, &lines.count, lines.atoms);
            select_lines(c, lines.count, lines.atoms);
        }
        // Left and right land here too and do nothing, but they count as handled, so Option with
        // them doesn't nudge the box.
        return true;
    }
    // From here on exactly one line and no box must be selected; anything else is left to the
    // caller.
    if (c.boxselectcount() != 0 || c.lineselectcount() != 1)
        return false;
    Atoms current;
    c.getSelectedLines(&current.count, &current.atoms);
    object *line = current.atoms ? static_cast<object *>(atom_getobj(current.atoms)) : nullptr;
    if (!line)
        return false;
    if (is_key(key, juce::KeyPress::upKey) || is_key(key, juce::KeyPress::downKey)) {
        object *box = line_end(line, is_key(key, juce::KeyPress::upKey));
        c.deselectAll(PatcherComponent::LineSelection);
        select_boxes(c, {box});
        return true;
    }
    atom ends[2];
    atom_setobj(ends, line_end(line, true));
    atom_setobj(ends + 1, line_end(line, false));
    Atoms out, in;
    // The siblings are the lines leaving the source box together with those entering the
    // destination box. The current line is in both lists, so add skips objects already there: A, B
    // going out and B, C coming in give A, B, C.
    jpatcher_getoutletlines(p, 1, ends, &out.count, &out.atoms);
    jpatcher_getinletlines(p, 1, ends + 1, &in.count, &in.atoms);
    std::vector<atom> siblings;
    auto add = [&](const Atoms &list) {
        for (qlong i = 0; list.atoms && i < list.count; i++)
            if (std::none_of(siblings.begin(), siblings.end(), [&](const atom &a) {
                    return atom_getobj(const_cast<atom *>(&a)) == atom_getobj(list.atoms + i);
                }))
                siblings.push_back(list.atoms[i]);
    };
    add(out);
    add(in);
    qlong n = qlong(siblings.size());
    if (n == 0)
        return true;
    // Left and right follow the order this sort gives, so the current line's index is looked up
    // only afterwards.
    jpatcher_sortlines(p, &n, siblings.data());
    long index = 0;
    for (long i = 0; i < n; i++)
        if (atom_getobj(&siblings[size_t(i)]) == line)
            index = i;
    index += is_key(key, juce::KeyPress::leftKey) ? -1 : 1;
    // Stops at the ends and doesn't wrap, unlike Tab: left on the first sibling selects that line
    // again.
    index = std::clamp(index, 0L, long(n) - 1);
    c.setSelectedLines(1, &siblings[size_t(index)]);
    return true;
}

// The key command of a key in the context "patcher": the atom list
// (argument count, 0, message, arguments...), or null.
atomarray *lookup_keycommand(juce::juce_wchar character) {
    auto *qor = static_cast<object *>(sym("qor")->thing);
    // Keys that produce no text, such as a bare function key, have the character 0 and can't name
    // a command.
    if (!qor || !character)
        return nullptr;
    auto lookup = [qor](juce::juce_wchar ch) -> atomarray * {
        const juce::String text = juce::String::charToString(ch);
        atom args[2], rv;
        atom_setsym(args, sym("patcher"));
        atom_setsym(args + 1, sym(text.toRawUTF8()));
        // The result starts out as a symbol, so if the method succeeds without setting it, the
        // type test below still rejects it.
        atom_setsym(&rv, sym(""));
        if (object_method_typed(qor, sym("lookupcommand"), 2, args, &rv) != QERR_NONE ||
            atom_gettype(&rv) != ATOM_OBJ)
            return nullptr;
        return static_cast<atomarray *>(atom_getobj(&rv));
    };
    auto message_of = [](atomarray *record) -> symbol * {
        atom a;
        if (!record || atomarray_getindex(record, 2, &a) != QERR_NONE || atom_gettype(&a) != ATOM_SYM)
            return nullptr;
        return atom_getsym(&a);
    };
    atomarray *record = lookup(character);
    symbol *message = message_of(record);
    // The other case is tried only when the typed one has no command. If n and N both have
    // commands they stay apart; if only n has one, N runs it as well.
    if (!message || message == sym("")) {
        const juce::juce_wchar other = juce::CharacterFunctions::isLowerCase(character)
                                           ? juce::CharacterFunctions::toUpperCase(character)
                                           : juce::CharacterFunctions::toLowerCase(character);
        // Characters without case, such as digits, come back unchanged and aren't looked up a
        // second time.
        if (other != character) {
            record = lookup(other);
            message = message_of(record);
        }
    }
    return message && message != sym("") ? record : nullptr;
}

} // namespace

// Offers the key to one stage after another until one handles it: mapping, pending lines, editing,
// then the view's delegate. True means the key is used up. The early returns also skip the
// tracking of held keys further down, so anything that must see every key has to come before them.
bool PatcherComponent::keyPressedFromContentComponent(const juce::KeyPress &key) {
    auto *x = reinterpret_cast<patcherview *>(view_);
    const juce::ModifierKeys mods = key.getModifiers();
    const bool repeat = key.isAutoRepeat();
    const bool escape = is_key(key, juce::KeyPress::escapeKey);
    bool handled = false;

    if (x->v_ismappingenabled) {
        // Command keys are passed up even while mapping, so menu shortcuts aren't caught here.
        if (mods.isCommandDown())
            return false;
        if (escape) {
            if (auto enable = qor::view_hooks().parameter_mappingenabled)
                enable(patcher_, sym(""), 0);
        } else if (is_key(key, juce::KeyPress::tabKey)) {
            walk_parameters(*this, view_, mods.isShiftDown());
        } else {
            // Other keys are announced to the key system but not put in the list of held keys, so
            // this class sends no release for them.
            qor_unicodekeydown_flags(qor_character_from_juce_keypress(key), key.getPlatformKeyCode(),
                                     qor_modifiers_from_juce_modifier_keys(mods, repeat),
                                     qor_keycode_from_juce_keycode(key.getKeyCode()),
                                     KEYEVENT_FLAG_ANNOUNCE_ONLY);
        }
        return true;
    }

    const bool hz = is_h_or_z(key);
    if (!pending_lines_.empty()) {
        if (escape)
            abandonPendingLine(true);
        // While a line is pending, every key is swallowed except h and z, which go on as usual.
        // Escape first abandons the line.
        if (escape || !hz)
            return true;
    }

    // During message tracing the patcher must not change under the trace: deleting and typing into
    // a box are held back, and held keys aren't tracked.
    const bool debugging = g_msg_debug_intraceloop != 0;
    // With a mouse button down only h and z reach the editing keys. Other keys skip that block but
    // still get to the delegate and the tracking.
    const bool editing = !getLocked() && !(inside_mouse_down_ && !hz);
    bool skip_commands = false;
    if (editing) {
        if (mods.isCommandDown()) {
            // Any Command key but an arrow is refused at once, so it reaches neither key commands
            // nor the delegate.
            if (!is_arrow(key))
                return false;
            const int code = key.getKeyCode();
            const qlong direction = code == juce::KeyPress::upKey     ? 1
                                    : code == juce::KeyPress::downKey ? 2
                                    : code == juce::KeyPress::leftKey ? 3
                                                                      : 4;
            std::vector<object *> selected = getSelectedBoxes();
            object *next = nullptr;
            // With nothing selected the walk begins at the patcher's first box. With several
            // selected, the first of them is the starting point.
            if (selected.empty())
                next = jpatcher_get_firstobject(patcher_);
            else
                jpatcher_findnextbox(patcher_, view_, selected.front(), direction, 0, nullptr, &next);
            // When no box lies in that direction, the selection stays as it is and the key is
            // passed on.
            if (!next)
                return false;
            select_boxes(*this, {next});
            scrollSelectedObjectsIntoView(true);
            return true;
        }
        if (!handled && mods.isAltDown() && is_arrow(key) && !getPresentation())
            handled = walk_lines(*this, key);
        if (!handled && is_key(key, juce::KeyPress::tabKey)) {
            deselectAll(BoxSelection);
            deselectAll(LineSelection);
            setGroupIndividualSelection(nullptr);
            // Taking the focus to the canvas leads through focusGained to the content component,
            // so the next key arrives here and not in a box.
            grabKeyboardFocus();
            handled = true;
        }
        double step_x = 1, step_y = 1;
        // Shift reverses the grid setting: the step is the grid size if exactly one of snapping
        // and Shift is on, else one unit. With a grid of 15, snapping on gives steps of 15, and
        // Shift then gives steps of 1.
        if ((x->v_gridsnap != 0) != mods.isShiftDown())
            jpatcher_get_gridsize(patcher_, &step_x, &step_y);
        // An arrow is ignored here while boxes are already being moved, so a second move can't
        // begin inside the first.
        if (!handled && is_arrow(key) && boxselectcount() > 0 && !moving_boxes_) {
            const int code = key.getKeyCode();
            const double dx = code == juce::KeyPress::leftKey    ? -step_x
                              : code == juce::KeyPress::rightKey ? step_x
                                                                 : 0;
            // Canvas y grows downwards, so up is the negative step.
            const double dy = code == juce::KeyPress::upKey     ? -step_y
                              : code == juce::KeyPress::downKey ? step_y
                                                                : 0;
            // Each key press is a complete move of its own; beginning and ending must stay paired
            // around moveBoxes.
            beginMoveSelectedBoxes(false);
            moveBoxes(dx, dy);
            endMoveBoxes();
            handled = true;
        }
        if (!handled &&
            (is_key(key, juce::KeyPress::deleteKey) || is_key(key, juce::KeyPress::backspaceKey)) &&
            (boxselectcount() > 0 || lineselectcount() > 0)) {
            // While tracing, the key counts as handled although nothing is deleted, so it doesn't
            // go on to a key command.
            if (!debugging)
                deleteSelection();
            handled = true;
        }
        // Return opens the single selected box for editing in any case; other keys do so only with
        // the preference on. Escape is left out because it has other uses below.
        if (!handled && boxselectcount() == 1 && lineselectcount() == 0 && !escape &&
            (preferences_getlong("autoboxedit_patching") || is_key(key, juce::KeyPress::returnKey)) &&
            !mods.isCommandDown() && !mods.isAltDown() && !debugging) {
            std::vector<object *> selected = getSelectedBoxes();
            BoxComponent *box = selected.empty() ? nullptr : boxComponentFromBox(selected.front());
            // The box receives the key that started the edit. Only if it accepts is the selection
            // dropped; otherwise the key can still run a command.
            if (box && box->beginEdit(&key)) {
                deselectAll(BoxSelection);
                setGroupIndividualSelection(nullptr);
                handled = true;
            }
        }
        // Escape closes the inspector button first. As the key is then handled, that same press
        // doesn't also send finddoneclicked.
        if (!handled && inspector_button_ && escape) {
            inspector_button_.reset();
            handled = true;
            skip_commands = true;
        }
        // Auto-repeat doesn't run commands, so holding a key down makes one box and not a row of
        // them.
        if (!handled && !skip_commands && !repeat)
            handled = runKeyCommand(key);
    }

    // The delegate hears only what nothing above has used, and it does so in a locked view as
    // well.
    if (!handled && !skip_commands && x->v_keydelegate)
        handled = sendKeyMessageToObject(x->v_keydelegate, key, sym("key"));

    // Runs for handled keys too: the key objects hear of a press even when the view has acted on
    // it.
    if (!debugging)
        trackKeyDown(key, repeat);

    if (!handled && escape)
        object_method(view_, sym("finddoneclicked"));
    // Reporting arrows as used keeps them from components further up, which could scroll the view
    // with them, unless the preference allows it.
    if (is_arrow(key) && !preferences_getlong("arrowkeysscrollpatcher"))
        return true;
    return handled;
}

bool PatcherComponent::runKeyCommand(const juce::KeyPress &key) {
    atomarray *record = lookup_keycommand(key.getTextCharacter());
    if (!record)
        return false;
    qlong argc = 0;
    atom *argv = nullptr;
    atomarray_getatoms(record, &argc, &argv);
    // The list must hold more than two atoms, since the message sits at index 2 and its arguments
    // start at index 3.
    symbol *message = argc > 2 && atom_gettype(argv + 2) == ATOM_SYM ? atom_getsym(argv + 2) : nullptr;
    if (!message || message == sym("nothing"))
        return false;
    symbol *ns = object_attr_getsym(patcher_, sym("classnamespace"));
    // A command can be switched off for the patcher's class namespace; the key then goes on to the
    // delegate.
    if (!interface_keycommand_enabled(reinterpret_cast<object *>(record), ns))
        return false;
    patcherview_keycommand_fn fn = patcherview_keycommand_lookup(message);
    if (!fn) {
        // Calling a method of another signature with these arguments would
        // crash: the key goes on as if no command were defined.
        post("key command \"%s\" names no key-command method of the view", message->name);
        return false;
    }
    double cx = 0, cy = 0;
    newBoxPlace(cx, cy);
    // The stored count is held to the atoms really there: a count of 5 in a list of six atoms
    // gives 3. A negative count becomes 0 in the call.
    const qlong count = std::min<qlong>(atom_getlong(argv), argc - 3);
    fn(view_, std::max<qlong>(count, 0), argv + 3, cx, cy);
    return true;
}

// Gives a place for a new box: under the pointer if that is over the visible canvas, else the
// middle of what is shown. A visible part starting at 100 and 400 wide gives x 300. Either place
// then goes to the grid when snapping is on.
void PatcherComponent::newBoxPlace(double &cx, double &cy) {
    if (!pointerPlaceOnCanvas(cx, cy)) {
        const qrect shown = getVisibleCanvasRect();
        cx = shown.x + shown.width / 2;
        cy = shown.y + shown.height / 2;
    }
    if (reinterpret_cast<patcherview *>(view_)->v_gridsnap)
        jpatcher_snappointtogrid(patcher_, &cx, &cy);
}

// Only where the pointer shows the canvas: not off the visible part of
// it, nor over another window in front.
bool PatcherComponent::pointerPlaceOnCanvas(double &cx, double &cy) {
    // Every false answer leaves cx and cy unset, so the caller must supply a place of its own.
    if (!content_ || !viewport_)
        return false;
    const juce::Point<int> at = content_->getMouseXYRelative();
    // Finds the frontmost component of this application at that point. If it isn't inside the
    // viewport, the pointer is elsewhere or something covers the canvas.
    juce::Component *under =
        juce::Desktop::getInstance().findComponentAt(content_->localPointToGlobal(at));
    if (!under || !viewport_->isParentOf(under))
        return false;
    componentPositionToCanvas(content_.get(), at.x, at.y, cx, cy);
    return true;
}

namespace {

struct HeldKeysWatch : juce::Timer {
    explicit HeldKeysWatch(PatcherComponent &c) : canvas(c) {}
    void timerCallback() override {
        // Polling finds releases even when no key state change reaches the canvas, for example
        // because the focus has moved.
        canvas.keyStateChangedFromContentComponent(false);
        // The watch stops itself when no key is held; trackKeyDown starts it again with the next
        // press.
        if (keys_down().empty())
            stopTimer();
    }
    // The canvas owns the watch, so this reference is valid as long as the timer can run.
    PatcherComponent &canvas;
};

} // namespace

// Keeps presses and releases paired for the key objects. Keys are matched by key code alone, so
// the same key with other modifiers isn't entered twice.
void PatcherComponent::trackKeyDown(const juce::KeyPress &key, bool repeat) {
    auto &list = keys_down();
    const qlong character = qor_character_from_juce_keypress(key);
    const qlong modifiers = qor_modifiers_from_juce_modifier_keys(key.getModifiers(), repeat);
    const qlong code = qor_keycode_from_juce_keycode(key.getKeyCode());
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->getKeyCode() == key.getKeyCode()) {
            // A repeat of a listed key is no new press. A fresh press of it means its release was
            // missed, so the release is sent below before the new press.
            if (repeat)
                return;
            // The release is built from the stored press, so it carries the same character as the
            // press did even if the modifiers have changed since.
            qor_unicodekeyup(qor_character_from_juce_keypress(*it), it->getPlatformKeyCode(),
                             qor_modifiers_from_juce_modifier_keys(it->getModifiers(), 0),
                             qor_keycode_from_juce_keycode(it->getKeyCode()));
            list.erase(it);
            // The erase made the iterator invalid, so the loop must end here.
            break;
        }
    // Canvases nested in a box don't announce presses, so a key that passes through several of
    // them is heard once.
    if (getTopLevelPatcherComponent() != this)
        return;
    qor_unicodekeydown(character, key.getPlatformKeyCode(), modifiers, code);
    list.push_back(key);
    if (!held_keys_watch_)
        held_keys_watch_ = std::make_unique<HeldKeysWatch>(*this);
    // Checks ten times a second. A running timer isn't restarted, as that would put off the next
    // check with every press.
    if (!held_keys_watch_->isTimerRunning())
        held_keys_watch_->startTimer(100);
}

// Keys no longer down are released: the key objects hear each once, and
// the delegate of the view that heard the key, when one is given.
void PatcherComponent::releaseKeysNoLongerDown(object *delegate) {
    auto &list = keys_down();
    // Walks from the end so that erasing an entry doesn't move those still to be visited. The
    // index is tested before it is lowered, which ends the loop at 0 without the unsigned value
    // wrapping.
    for (size_t i = list.size(); i-- > 0;) {
        // A copy is needed, because the entry is erased before the delegate is told about the key.
        const juce::KeyPress held = list[i];
        // The key code alone is enough to count as held, so letting go of Shift before the letter
        // doesn't release the letter early.
        if (juce::KeyPress::isKeyCurrentlyDown(held.getKeyCode()) || held.isCurrentlyDown())
            continue;
        qor_unicodekeyup(qor_character_from_juce_keypress(held), held.getPlatformKeyCode(),
                         qor_modifiers_from_juce_modifier_keys(held.getModifiers(), 0),
                         qor_keycode_from_juce_keycode(held.getKeyCode()));
        // Erased before the delegate is called, so the list is already up to date when the
        // delegate's code runs.
        list.erase(list.begin() + long(i));
        if (delegate)
            sendKeyMessageToObject(delegate, held, sym("keyup"));
    }
}

// Called both for key state changes and by the timer. It ignores its argument, compares the whole
// list with the keyboard, and returns false so that others can see the change too.
bool PatcherComponent::keyStateChangedFromContentComponent(bool) {
    releaseKeysNoLongerDown(reinterpret_cast<patcherview *>(view_)->v_keydelegate);
    return false;
}
