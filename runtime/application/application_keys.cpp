/*
** runtime/application/application_keys.cpp
** Key delivery: a press or release is announced to the global event
** notifier, then output right to left through the outlets all key
** listeners share, so one output reaches every listener.
*/
#include "runtime/application/interface/key_listeners.h"

#include "qor/keyevents.h"
#include "qor/message.h"
#include "qor/symbol.h"

namespace {

// Both tables start out all null, and a null entry means nothing is connected at that position.
// Other code fills them through the pointer from key_shared_outlets, so an index here must keep
// its meaning: 0 character, 1 key code, 2 modifiers, 3 picode.
outlet *s_press_outlets[qor::kKeyOutletCount] = {};
outlet *s_release_outlets[qor::kKeyOutletCount] = {};

// `from` is the bit tested in the incoming modifiers, `to` the bit set in the number listeners
// receive.
struct KeyBit {
    qlong from;
    qlong to;
};

// Command with shift gives 256 + 512 = 768. An incoming bit without a row here is dropped from the
// output.
constexpr KeyBit kModifierMap[] = {
    {KEYEVENT_MOD_COMMAND, 256}, {KEYEVENT_MOD_SHIFT, 512},    {KEYEVENT_MOD_CAPSLOCK, 1024},
    {KEYEVENT_MOD_OPTION, 2048}, {KEYEVENT_MOD_CONTROL, 4096},
};

// The notifier is looked up by its symbol at each call, so with none bound the announcement is
// skipped and delivery still goes on. `words` lives on this stack frame: a receiver that needs the
// values later must copy them.
void announce(const char *message, qlong character, qlong keycode, qlong modifiers, qlong picode) {
    object *notifier = gensym("##eventnotifier##")->thing;
    if (!notifier)
        return;
    qlong words[4] = {character, keycode, modifiers, picode};
    object_notify(notifier, gensym(message), words);
}

// One connected outlet is enough for `deliver` to count the key as handled.
bool any_outlet(outlet *const *outlets) {
    for (int i = 0; i < qor::kKeyOutletCount; ++i)
        if (outlets[i])
            return true;
    return false;
}

void send_int(outlet *o, qlong value) {
    if (o)
        outlet_int(o, value);
}

// Indices run from 3 down to 0 so that the character, sent last, arrives when the other values are
// already in place. A key code of -1 and a character of 0 mean "none" and leave their outlets
// silent.
void output(outlet *const *outlets, qlong character, qlong keycode, qlong modifiers, qlong picode) {
    if (modifiers & KEYEVENT_MOD_SILENT)
        return;
    send_int(outlets[3], picode);
    send_int(outlets[2], qor::key_listener_modifiers(modifiers));
    if (keycode != -1)
        send_int(outlets[1], keycode);
    if (character != 0)
        send_int(outlets[0], character);
}

// The result tells whether listeners exist, not whether something was sent: a key with
// KEYEVENT_MOD_SILENT still returns 1 if an outlet is set.
qlong deliver(bool release, qlong character, qlong keycode, qlong modifiers, qlong picode) {
    outlet *const *outlets = qor::key_shared_outlets(release);
    if (!any_outlet(outlets))
        return 0;
    output(outlets, character, keycode, modifiers, picode);
    return 1;
}

} // namespace

namespace qor {

// Hands out the table itself, not a copy, so writes through the pointer change where later keys
// go.
outlet **key_shared_outlets(bool release) { return release ? s_release_outlets : s_press_outlets; }

qlong key_listener_modifiers(qlong modifiers) {
    qlong out = 0;
    for (const KeyBit &bit : kModifierMap)
        if (modifiers & bit.from)
            out |= bit.to;
    return out;
}

} // namespace qor

extern "C" {

// The notifier hears of the key before the outlets do. With KEYEVENT_FLAG_ANNOUNCE_ONLY the call
// stops there and returns 1, whether or not a listener exists.
qlong qor_unicodekeydown_flags(qlong character, qlong keycode, qlong modifiers, qlong picode,
                               qlong flags) {
    announce("key", character, keycode, modifiers, picode);
    if (flags & KEYEVENT_FLAG_ANNOUNCE_ONLY)
        return 1;
    return deliver(false, character, keycode, modifiers, picode);
}

qlong qor_unicodekeydown(qlong character, qlong keycode, qlong modifiers, qlong picode) {
    return qor_unicodekeydown_flags(character, keycode, modifiers, picode, 0);
}

// Takes no flags argument despite its name, so a release goes on to the outlets after its
// announcement.
qlong qor_unicodekeyup_flags(qlong character, qlong keycode, qlong modifiers, qlong picode) {
    announce("keyup", character, keycode, modifiers, picode);
    return deliver(true, character, keycode, modifiers, picode);
}

qlong qor_unicodekeyup(qlong character, qlong keycode, qlong modifiers, qlong picode) {
    return qor_unicodekeyup_flags(character, keycode, modifiers, picode);
}

} // extern "C"
