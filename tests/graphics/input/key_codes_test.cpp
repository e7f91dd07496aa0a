// Keys in the program's terms: named keys negative, letters lower case,
// navigation keys as control characters, control letters as their
// control codes, and the way back to the toolkit.
#include "graphics/input/key_codes.h"

#include <gtest/gtest.h>

namespace {

using juce::KeyPress;
using juce::ModifierKeys;

TEST(KeyCodes, NamedKeysLettersAndOthersGoBothWays) {
    const struct {
        int juce_code;
        qlong code;
    } cases[] = {
        {KeyPress::spaceKey, -2},    {KeyPress::escapeKey, -3},  {KeyPress::returnKey, -4},
        {KeyPress::tabKey, -5},      {KeyPress::deleteKey, -6},  {KeyPress::backspaceKey, -7},
        {KeyPress::upKey, -9},       {KeyPress::rightKey, -12},  {KeyPress::endKey, -16},
        {KeyPress::F1Key, -17},      {KeyPress::F12Key, -28},    {KeyPress::F16Key, -32},
        {KeyPress::numberPad0, -33}, {KeyPress::numberPad9, -42}, {KeyPress::numberPadDelete, -50},
        {KeyPress::playKey, -51},    {KeyPress::rewindKey, -54}, {'7', '7'},
    };
    // Checking both directions makes each row a strict pair: if two toolkit codes shared one
    // program code, the way back could return just one of them and the other row would fail.
    for (const auto &c : cases) {
        EXPECT_EQ(qor_keycode_from_juce_keycode(c.juce_code), c.code) << c.juce_code;
        EXPECT_EQ(juce_keycode_from_qor_keycode(c.code), c.juce_code) << c.code;
    }
    // Letters stand apart from the table because case is lost on the way in: 'A' gives 'a', and
    // 'a' going back stays 'a', so a row for 'A' could not pass both checks.
    EXPECT_EQ(qor_keycode_from_juce_keycode('A'), 'a');
    EXPECT_EQ(qor_keycode_from_juce_keycode('z'), 'z');
    EXPECT_EQ(juce_keycode_from_qor_keycode('a'), 'a') << "letters of either case stay";
}

TEST(KeyCodes, CharactersOfKeysAndTheCharactersToInsert) {
    const ModifierKeys none, control(ModifierKeys::ctrlModifier),
        control_option(ModifierKeys::ctrlModifier | ModifierKeys::altModifier);
    // Control with 'a' (97) gives 1 and with '[' (91) gives 27, the low five bits of the
    // character. Adding option turns that off, and 'a' stays 'a'.
    const struct {
        KeyPress key;
        qlong character;
    } cases[] = {
        {KeyPress(KeyPress::upKey), 30},        {KeyPress(KeyPress::downKey), 31},
        {KeyPress(KeyPress::leftKey), 28},      {KeyPress(KeyPress::rightKey), 29},
        {KeyPress(KeyPress::F5Key), 16},        {KeyPress(KeyPress::deleteKey), 127},
        {KeyPress(KeyPress::homeKey), 1},       {KeyPress(KeyPress::endKey), 4},
        {KeyPress(KeyPress::pageUpKey), 11},    {KeyPress(KeyPress::pageDownKey), 12},
        {KeyPress('a', none, 'a'), 'a'},        {KeyPress('a', control, 'a'), 1},
        {KeyPress('[', control, '['), 27},      {KeyPress('a', control_option, 'a'), 'a'},
        {KeyPress(KeyPress::returnKey, none, '\r'), '\r'},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qor_character_from_juce_keypress(c.key), c.character) << c.key.getTextDescription();
    // The table above gives these codes to navigation, function and delete keys. As text they must
    // yield 0, or pressing an arrow would insert a control character.
    for (qlong control_code : {1, 4, 11, 12, 16, 28, 29, 30, 31, 127})
        EXPECT_EQ(juce_textcharacter_from_qor_character(control_code), 0u) << control_code;
    EXPECT_EQ(juce_textcharacter_from_qor_character('x'), juce::juce_wchar('x'));
}

TEST(KeyCodes, ModifierBitsBackToTheToolkitDropTheProgramsOwn) {
    EXPECT_EQ(juce_modifiers_from_qor_modifiers(2 | 8).getRawFlags(),
              ModifierKeys::shiftModifier | ModifierKeys::altModifier);
    EXPECT_EQ(juce_modifiers_from_qor_modifiers(128).getRawFlags(), 2 | 32) << "a context click";
    EXPECT_EQ(juce_modifiers_from_qor_modifiers(256 | 512).getRawFlags(), 0);
    // 8 is the toolkit's command flag on macOS. Elsewhere its name commandModifier stands for the
    // control flag, so the plain number keeps the check on the intended bit.
    EXPECT_EQ(juce_modifiers_from_qor_modifiers(1).getRawFlags(), 8);
}

} // namespace
