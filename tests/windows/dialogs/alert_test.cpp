// The legacy alerts, answered by a responder instead of a person: button
// texts and answers, the save-changes alert and its no-save flag, the
// window an alert is shown on, and ouchstring's message limit.
#include "core/posting/post_alert.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/post.h"
#include "patcher/patcher_entries.h"
#include "qor/scheduler.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "windows/dialogs/alert_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One alert as it was shown.
struct Shown {
    void *view;
    std::string message;
    std::string explanation;            // "(null)" when there was none
    std::array<std::string, 3> buttons; // "" when the button is missing
    std::array<bool, 3> enabled;
};

// Answers every alert with a chosen button and keeps what it was shown.
class Responder {
public:
    int choice = 0;
    std::vector<Shown> shown;

    Responder() { previous = qor::alert_setresponder(&Responder::respond, this); }
    ~Responder() { qor::alert_setresponder(previous.responder, previous.context); }

private:
    static int respond(void *self, const qor::AlertRequest &r) {
        auto *me = static_cast<Responder *>(self);
        Shown s{r.view, r.message, r.explanation ? r.explanation : "(null)", {}, {}};
        for (int b = 0; b < 3; b++) {
            s.buttons[b] = r.buttons[b] ? r.buttons[b] : "";
            s.enabled[b] = r.enabled[b];
        }
        me->shown.push_back(s);
        return me->choice;
    }
    qor::AlertResponderSlot previous;
};

TEST(Alert, AdviseAnswersTheButtonChosen) {
    Responder responder;
    const struct {
        int choice;
        qlong answer;
    } cases[] = {{0, 1}, {1, 3}, {2, 2}};
    for (const auto &c : cases) {
        responder.choice = c.choice;
        EXPECT_EQ(advise("Save %d changes?", 3), c.answer) << c.choice;
    }
    ASSERT_EQ(responder.shown.size(), 3u);
    EXPECT_EQ(responder.shown[0].message, "Save 3 changes?");
    EXPECT_EQ(responder.shown[0].buttons, (std::array<std::string, 3>{"Yes", "No", "Cancel"}));
}

TEST(Alert, AdviseExplainShowsTheGivenButtonsOnly) {
    Responder responder;
    responder.choice = 1;
    EXPECT_EQ(advise_explain("Quit?", "Unsaved work is lost.", "Quit", "Stay", nullptr), 3);
    ASSERT_EQ(responder.shown.size(), 1u);
    EXPECT_EQ(responder.shown[0].explanation, "Unsaved work is lost.");
    EXPECT_EQ(responder.shown[0].buttons, (std::array<std::string, 3>{"Quit", "Stay", ""}));

    // A missing button cannot be chosen: the default one answers.
    responder.choice = 2;
    EXPECT_EQ(advise_explain("Done", nullptr, "OK", nullptr, nullptr), 1);
    EXPECT_EQ(advise_explain(nullptr, "no message", "OK", nullptr, nullptr), 0);
    EXPECT_EQ(responder.shown.size(), 2u) << "nothing is shown without a message";
}

TEST(Alert, SaveChangesAlertHonoursNoSave) {
    Responder responder;
    responder.choice = 2;
    EXPECT_EQ(wind_advise(nullptr, "Save changes to %s?", "patch"), 2);
    ASSERT_EQ(responder.shown.size(), 1u);
    EXPECT_EQ(responder.shown[0].message, "Save changes to patch?");
    EXPECT_EQ(responder.shown[0].buttons,
              (std::array<std::string, 3>{"Save", "Cancel", "Don't Save"}));
    EXPECT_TRUE(responder.shown[0].enabled[0]);

    wind_nosave();
    wind_nocancel();
    EXPECT_TRUE(qor::savealert_flags().nosave);
    EXPECT_TRUE(qor::savealert_flags().nocancel);
    responder.choice = 0; // "Save" is disabled: the default, "Cancel", answers
    EXPECT_EQ(wind_advise(nullptr, "again"), 3);
    EXPECT_FALSE(responder.shown[1].enabled[0]);

    qor::savealert_flags_clear();
    EXPECT_EQ(wind_advise(nullptr, "cleared"), 1);
    EXPECT_FALSE(qor::savealert_flags().nosave);
}

struct Windowed {
    object ob;
    void *syswind;
};
void *windowed_getsyswind(Windowed *x) { return x->syswind; }

TEST(Alert, WindowAlertsAreShownOnTheObjectsWindow) {
    static qorclass *c = [] {
        qorclass *k =
            class_new("alert_test_windowed", nullptr, nullptr, sizeof(Windowed), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(windowed_getsyswind), "getsyswind", ATOM_CANT,
                        0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Windowed *>(object_alloc(c));
    int window = 0;
    x->syswind = &window;
    Responder responder;
    wind_advise_explain(x, "On the window", "", "OK", nullptr, nullptr);
    wind_advise(x, "Save?");
    wind_advise_explain(nullptr, "Plain", nullptr, "OK", nullptr, nullptr);
    ASSERT_EQ(responder.shown.size(), 3u);
    EXPECT_EQ(responder.shown[0].view, &window);
    EXPECT_EQ(responder.shown[1].view, &window);
    EXPECT_EQ(responder.shown[2].view, nullptr);
    EXPECT_EQ(wind_advise_explain(x, nullptr, "", "OK", nullptr, nullptr), 0);
    object_free(x);
}

TEST(Alert, OuchstringOnTheMainThreadShowsAtOnce) {
    Responder responder;
    ouchstring("bad %s", "thing");
    memouch();
    ouchstring("%s", std::string(400, 'o').c_str());
    ASSERT_EQ(responder.shown.size(), 3u);
    EXPECT_EQ(responder.shown[0].message, "bad thing");
    EXPECT_EQ(responder.shown[0].explanation, "");
    EXPECT_EQ(responder.shown[0].buttons, (std::array<std::string, 3>{"OK", "", ""}));
    EXPECT_EQ(responder.shown[1].message, "Out of memory");
    EXPECT_EQ(responder.shown[2].message.size(), 255u);
}

// From another thread an alert waits for the main thread's next queue
// pass; while one waits, later ones are dropped.
TEST(Alert, OuchstringFromAnotherThreadWaitsAndShowsOnce) {
    Responder responder;
    std::thread([] {
        ouchstring("first %d", 1);
        ouchstring("second");
    }).join();
    EXPECT_TRUE(responder.shown.empty());
    sched_dequeue();
    ASSERT_EQ(responder.shown.size(), 1u);
    EXPECT_EQ(responder.shown[0].message, "first 1");

    std::thread([] { ouchstring("third"); }).join();
    sched_dequeue();
    ASSERT_EQ(responder.shown.size(), 2u);
    EXPECT_EQ(responder.shown[1].message, "third");
}

// Started without a display, the program's alerts have nothing to be shown
// on: each goes to the standard error stream and the call returns with the
// default answer, where building the alert window would end the process.
// A process of its own, started without DISPLAY, so that the toolkit has
// never spoken to a display there.
TEST(AlertDeathTest, WithoutADisplayAlertsGoToStandardErrorAndReturn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char *was = std::getenv("DISPLAY");
    const std::string display = was ? was : "";
    unsetenv("DISPLAY");
    EXPECT_EXIT(
        {
            qor_early_startup();
            jpatcher_api_init();
            ouchstring("first %s", "alert");
            memouch();
            const qlong answer = advise("keep %s?", "going");
            std::fprintf(stderr, "answer %ld\n", long(answer));
            std::fflush(nullptr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0),
        "alert: first alert(.|\n)*alert: Out of memory(.|\n)*alert: keep going.(.|\n)*answer 1");
    if (was)
        setenv("DISPLAY", display.c_str(), 1);
}

} // namespace
