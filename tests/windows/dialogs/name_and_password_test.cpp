// The name-and-password dialog answered by a responder in the user's
// place: its layout, what Connect and Cancel write back, the "Remember Me"
// choice, and the length check that keeps Connect off while a field holds
// more than the caller's place can take.
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/jdialog.h"
#include "windows/dialogs/name_and_password_content_component.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using Content = qor::NameAndPasswordContentComponent;

// A Responder takes the user's place for as long as it lives: the dialog passes its content to
// respond(), which hands it to the test's function, and a return of 1 stands for Connect and 0 for
// Cancel. Tests open the dialog through the jdialog functions on the fixture's two buffers, then
// check what was written into them. Layout and the length check are also tested on a Content built
// directly, with no dialog open.
struct Responder {
    std::function<int(Content &)> answer;
    qor::DialogResponderSlot previous;
    explicit Responder(std::function<int(Content &)> a) : answer(std::move(a)) {
        // The slot keeps a raw pointer to this object, so a Responder must stay where it was
        // built. The destructor puts the earlier responder back.
        previous = qor::dialog_setresponder(&respond, this);
    }
    ~Responder() { qor::dialog_setresponder(previous.responder, previous.context); }
    static int respond(void *self, const char *kind, juce::Component &content) {
        auto *me = static_cast<Responder *>(self);
        auto *c = dynamic_cast<Content *>(&content);
        EXPECT_STREQ(kind, "nameandpassword");
        // Content of another type is answered as a cancel, so the test fails on its checks and not
        // on a null pointer.
        return c ? me->answer(*c) : 0;
    }
};

class NameAndPassword : public ::testing::Test {
protected:
    juce::ScopedJuceInitialiser_GUI ui;
    // The calls take no size, so both buffers must have the full 512 bytes the dialog counts on:
    // 511 of text and the closing zero.
    char name[512] = "ada";
    char password[512] = "hunter2";
};

TEST_F(NameAndPassword, TheLayoutIsFixed) {
    Content c("n", "p", true, false);
    c.resized();
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(0, 0, 430, 220));
    EXPECT_EQ(c.titleLabel().getBounds(), juce::Rectangle<int>(50, 24, 330, 46));
    EXPECT_EQ(c.nameField().getBounds(), juce::Rectangle<int>(180, 75, 230, 25));
    EXPECT_EQ(c.passwordField().getBounds(), juce::Rectangle<int>(180, 105, 230, 25));
    EXPECT_EQ(c.rememberToggle().getBounds(), juce::Rectangle<int>(108, 140, 300, 18));
    EXPECT_EQ(c.cancelButton().getBounds(), juce::Rectangle<int>(237, 180, 79, 23));
    EXPECT_EQ(c.connectButton().getBounds(), juce::Rectangle<int>(330, 180, 79, 23));
    // The captions end 5 units short of the fields, whatever their width.
    for (juce::Label *l : {&c.nameLabel(), &c.passwordLabel()})
        EXPECT_EQ(l->getRight(), 175) << l->getText();
    EXPECT_EQ(c.passwordField().getPasswordCharacter(), juce::juce_wchar(0x2022));
    EXPECT_EQ(c.titleLabel().getText(), "enter name and password");
}

TEST_F(NameAndPassword, ConnectWritesTheFieldsAndCancelWritesNothing) {
    {
        // The block ends this responder before the next one is installed.
        Responder r([](Content &c) {
            EXPECT_FALSE(c.rememberToggle().isVisible()) << "no remember flag: no choice";
            return 1;
        });
        EXPECT_EQ(jdialog_getnameandpassword(name, password), 1);
        EXPECT_STREQ(name, "ada") << "confirmed unedited: what was shown";
        EXPECT_STREQ(password, "hunter2");
    }
    {
        // Both fields are edited before the cancel, so unchanged buffers prove that the edits were
        // dropped and not merely missing.
        Responder r([](Content &c) {
            c.nameField().setText("grace", true);
            c.passwordField().setText("changed", true);
            return 0;
        });
        EXPECT_EQ(jdialog_getnameandpassword(name, password), 0);
        EXPECT_STREQ(name, "ada");
        EXPECT_STREQ(password, "hunter2");
    }
    char remember = 0;
    Responder r([](Content &c) {
        EXPECT_TRUE(c.rememberToggle().isVisible());
        EXPECT_EQ(c.rememberToggle().getButtonText(), "Remember Me");
        c.nameField().setText("grace", true);
        // The notification makes this act as a click would, reaching whatever listens to the
        // toggle.
        c.rememberToggle().setToggleState(true, juce::sendNotification);
        return 1;
    });
    EXPECT_EQ(jdialog_getnameandpasswordandremember(name, password, &remember), 1);
    EXPECT_STREQ(name, "grace");
    EXPECT_EQ(remember, 1);
}

TEST_F(NameAndPassword, ATooLongFieldDisablesConnectAndSaysWhy) {
    // Once cut silently to the caller's 512-byte place.
    Content c("n", "p", false, false);
    // Each field is tried alone, since one that is too long must be enough to turn Connect off.
    for (auto *field : {&c.nameField(), &c.passwordField()}) {
        const juce::String before = field->getText();
        // The letter takes two bytes in UTF-8, so 256 of them make 512 bytes, one too many once
        // the closing zero is added. A check that counted characters would let them through.
        field->setText(juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), 256),
                       true); // 512 bytes
        EXPECT_FALSE(c.fieldsFit());
        EXPECT_FALSE(c.connectButton().isEnabled());
        EXPECT_TRUE(c.titleLabel().getText().contains("511 bytes"));
        // 255 letters of two bytes and one "a" make 511 bytes, the longest text that fits, and the
        // title has to return to its usual wording.
        field->setText(juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), 255) + "a",
                       true); // 511 bytes
        EXPECT_TRUE(c.fieldsFit());
        EXPECT_TRUE(c.connectButton().isEnabled());
        EXPECT_EQ(c.titleLabel().getText(), "enter name and password");
        // The field gets its short text back, so the next pass tests the other field by itself.
        field->setText(before, true);
    }
    Responder r([](Content &content) {
        // 600 bytes are over the limit, so the 1 returned here is turned into a 0 from the call,
        // and neither buffer is written.
        content.nameField().setText(juce::String::repeatedString("x", 600), true);
        return 1; // what a Return would try: refused while too long
    });
    EXPECT_EQ(jdialog_getnameandpassword(name, password), 0);
    EXPECT_STREQ(name, "ada") << "nothing written while Connect is off";
}

} // namespace
