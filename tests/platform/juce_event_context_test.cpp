// The message manager's event-context listeners: posted messages and
// timer callbacks run by the real dispatch loop, the listener rules
// (order, duplicates, removal while being told), commands invoked through
// the command manager, and, with a display, every kind of event a window's
// peer handles and the paint of its pending area once the outermost event
// has ended.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "support/toolkit_application.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the X libraries keep until the process ends is theirs, not ours;
// so is what the media libraries keep from their start-up once a movie
// test has loaded them.
extern "C" const char *__lsan_default_suppressions() {
    // One pattern per line. The leak checker matches each as a substring, so "libX11.so" also
    // covers a file named libX11.so.6.
    return "leak:libX11.so\nleak:libxcb.so\nleak:libXext.so\nleak:libXcursor.so\n"
           "leak:libXrandr.so\nleak:libXrender.so\nleak:libXinerama.so\n"
           "leak:libglib-2.0.so\nleak:libgstreamer-1.0.so\n";
}

namespace juce {
// The loop's own step, which the run loop repeats.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

// One entry of a Recorder's list. The defaults stand for what an entry lacks: an end or a mark has
// type -1 and null data.
struct Call {
    std::string what; // "begin", "end" or a mark
    int type = -1;
    void *data = nullptr;
    // For a begin, the depth with the new context counted, 1 for the outermost; for an end, the
    // depth that is left, 0 after the outermost.
    int depth = -1;
};

// Writes begins, ends and the test's own marks into one list, so the position of a mark among its
// neighbours shows which context it ran in. The message manager is given a plain pointer to it, so
// a test removes it before it goes out of scope.
class Recorder : public juce::EventContextListener {
public:
    std::vector<Call> calls;
    // Runs inside the notification, after the begin is recorded; the removal cases use it to
    // change the listener list while it is being walked. Left empty, it is skipped.
    std::function<void()> onBegin;

    void eventContextBegin(int type, void *data, int depth) override {
        calls.push_back({"begin", type, data, depth});
        if (onBegin)
            onBegin();
    }
    void eventContextEnd(int depth) override { calls.push_back({"end", -1, nullptr, depth}); }
    void mark(const std::string &what, int depth) { calls.push_back({what, -1, nullptr, depth}); }

    // Position of the first call named so, or -1.
    int find(const std::string &what, int type = -1) const {
        // A negative type matches any entry of that name, which marks need because their own type
        // is -1.
        for (size_t i = 0; i < calls.size(); i++)
            if (calls[i].what == what && (type < 0 || calls[i].type == type))
                return static_cast<int>(i);
        return -1;
    }
};

// Stops the dispatch loop after a while should the awaited event never come.
class Watchdog {
public:
    // The thread starts in the initialiser list but is the last member declared, so the mutex, the
    // condition, done and fired are already initialised when its function runs.
    explicit Watchdog(juce::MessageManager *mm)
        : thread([this, mm] {
              std::unique_lock<std::mutex> lock(m);
              // The predicate covers spurious wake-ups and a destructor that set done before this
              // wait began. The result is false only when ten seconds have passed with done still
              // false.
              if (!cv.wait_for(lock, std::chrono::seconds(10), [this] { return done; })) {
                  // Set before the loop is told to stop, so that the test finds it true once
                  // runDispatchLoop has returned.
                  fired = true;
                  mm->stopDispatchLoop();
              }
          }) {}
    // Ends the wait early, so a test whose event did come does not sit out the ten seconds.
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m);
            done = true;
        }
        cv.notify_all();
        // The thread uses this object's members, and destroying a std::thread that is still
        // joinable ends the process.
        thread.join();
    }
    std::atomic<bool> fired{false};

private:
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // Keep this last: the members above must exist before the thread starts.
    std::thread thread;
};

// The posted function leaves a mark while it runs, and the list is then read around that mark:
// begin at depth 1, the mark at depth 1, end at depth 0.
TEST(JuceEventContext, APostedMessageRunsInsideAnAsyncMessageContext) {
    juce::ScopedJuceInitialiser_GUI gui;
    auto *mm = juce::MessageManager::getInstance();
    Recorder r;
    mm->addEventContextListener(&r);
    // The captures by reference hold because the loop below runs the function while this scope is
    // alive.
    juce::MessageManager::callAsync([&] {
        r.mark("handled", mm->getEventContextDepth());
        mm->stopDispatchLoop();
    });
    {
        // The inner block joins the watchdog's thread before the test goes on to use the manager
        // and the recorder.
        Watchdog dog(mm);
        mm->runDispatchLoop();
        ASSERT_FALSE(dog.fired) << "the message was never dispatched";
    }
    mm->removeEventContextListener(&r);

    const int handled = r.find("handled");
    // Above 0, not merely found: the entry before the mark is read next, and index -1 or 0 would
    // have none.
    ASSERT_GT(handled, 0);
    const Call &begin = r.calls[static_cast<size_t>(handled) - 1];
    EXPECT_EQ(begin.what, "begin");
    EXPECT_EQ(begin.type, juce::EventContextListener::asyncMessage);
    EXPECT_EQ(begin.data, nullptr);
    EXPECT_EQ(begin.depth, 1);
    EXPECT_EQ(r.calls[static_cast<size_t>(handled)].depth, 1);
    ASSERT_LT(static_cast<size_t>(handled) + 1, r.calls.size());
    EXPECT_EQ(r.calls[static_cast<size_t>(handled) + 1].what, "end");
    EXPECT_EQ(r.calls[static_cast<size_t>(handled) + 1].depth, 0);
    EXPECT_EQ(mm->getEventContextDepth(), 0);
}

// Marks the depth at its first callback and ends the loop. The recorder has to be set before the
// timer is started, since the callback uses it unchecked.
struct OneShotTimer : juce::Timer {
    Recorder *recorder = nullptr;
    void timerCallback() override {
        // Stopped first, so that the 1 ms interval brings no second callback.
        stopTimer();
        auto *mm = juce::MessageManager::getInstance();
        recorder->mark("timer", mm->getEventContextDepth());
        mm->stopDispatchLoop();
    }
};

// Expects three neighbouring entries: begin of an async message at depth 1, begin of a timer at
// depth 2, then the timer's mark at depth 2.
TEST(JuceEventContext, TimerCallbacksNestInsideTheMessageThatRunsThem) {
    juce::ScopedJuceInitialiser_GUI gui;
    auto *mm = juce::MessageManager::getInstance();
    Recorder r;
    mm->addEventContextListener(&r);
    OneShotTimer timer;
    timer.recorder = &r;
    timer.startTimer(1);
    {
        Watchdog dog(mm);
        mm->runDispatchLoop();
        ASSERT_FALSE(dog.fired) << "the timer never fired";
    }
    mm->removeEventContextListener(&r);

    const int fired = r.find("timer");
    // Two begins must come before the mark, as both are read by counting back from it.
    ASSERT_GE(fired, 2);
    const Call &timerBegin = r.calls[static_cast<size_t>(fired) - 1];
    EXPECT_EQ(timerBegin.type, juce::EventContextListener::timer);
    EXPECT_EQ(timerBegin.depth, 2);
    EXPECT_EQ(r.calls[static_cast<size_t>(fired)].depth, 2);
    const Call &messageBegin = r.calls[static_cast<size_t>(fired) - 2];
    EXPECT_EQ(messageBegin.type, juce::EventContextListener::asyncMessage);
    EXPECT_EQ(messageBegin.depth, 1);
}

TEST(JuceEventContext, ListenersAreToldLastAddedFirstAndOnceEach) {
    juce::ScopedJuceInitialiser_GUI gui;
    auto *mm = juce::MessageManager::getInstance();
    std::vector<std::string> order;
    // Adds its name to a list shared by the three listeners, which shows the order between them;
    // each Recorder's own list cannot.
    struct Named : Recorder {
        std::vector<std::string> *order = nullptr;
        std::string name;
        void eventContextBegin(int type, void *data, int depth) override {
            // Written before the base class runs onBegin, so a listener that removes itself there
            // is still listed as told.
            order->push_back(name);
            Recorder::eventContextBegin(type, data, depth);
        }
    };
    Named a, b, c;
    a.order = b.order = c.order = &order;
    a.name = "a";
    b.name = "b";
    c.name = "c";
    // Null and the second &b below must leave no trace: the expected order has three names per
    // begin, with b once.
    mm->addEventContextListener(nullptr);
    mm->addEventContextListener(&a);
    mm->addEventContextListener(&b);
    mm->addEventContextListener(&b);
    mm->addEventContextListener(&c);

    int data = 0;
    {
        // A scoped context begins in its constructor and ends in its destructor. The inner one is
        // destroyed first, so the ends come in reverse order of the begins.
        const juce::MessageManager::ScopedEventContext outer(juce::EventContextListener::command,
                                                             &data);
        const juce::MessageManager::ScopedEventContext inner(juce::EventContextListener::paint);
        EXPECT_EQ(mm->getEventContextDepth(), 2);
    }
    // Two begins told to three listeners give six names, last added first both times.
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a", "c", "b", "a"}));
    // Two begins and two ends: the depths run 1, 2, then 1 and 0 as the contexts close.
    ASSERT_EQ(a.calls.size(), 4u);
    EXPECT_EQ(a.calls[0].type, juce::EventContextListener::command);
    EXPECT_EQ(a.calls[0].data, &data);
    EXPECT_EQ(a.calls[0].depth, 1);
    EXPECT_EQ(a.calls[1].depth, 2);
    EXPECT_EQ(a.calls[2].what, "end");
    EXPECT_EQ(a.calls[2].depth, 1);
    EXPECT_EQ(a.calls[3].depth, 0);

    // whileToldC runs from c's begin callback, and told is the full order of names expected from
    // that one begin.
    struct Case {
        const char *name;
        std::function<void()> whileToldC;
        std::vector<std::string> told;
    };
    // c is added last and so told first, which means a and b are still waiting when the change is
    // made. One removed by then is not told; one that stays is neither skipped nor told twice.
    const Case cases[] = {
        {"c removes a, not yet told", [&] { mm->removeEventContextListener(&a); }, {"c", "b"}},
        {"c removes itself", [&] { mm->removeEventContextListener(&c); }, {"c", "b", "a"}},
        {"c removes b and itself",
         [&] {
             mm->removeEventContextListener(&b);
             mm->removeEventContextListener(&c);
         },
         {"c", "a"}},
        {"c removes a and b",
         [&] {
             mm->removeEventContextListener(&a);
             mm->removeEventContextListener(&b);
         },
         {"c"}},
    };
    for (const Case &k : cases) {
        // Rebuilds the order a, b, c from whatever the previous case left. Some are already gone
        // by then, so removing an absent listener has to do nothing.
        for (Named *n : {&a, &b, &c})
            mm->removeEventContextListener(n);
        for (Named *n : {&a, &b, &c})
            mm->addEventContextListener(n);
        order.clear();
        c.onBegin = k.whileToldC;
        // Called directly instead of through a scoped context, so the order can be checked between
        // begin and end. The notifyEventContextEnd below must balance it, or the depth would not
        // return to 0.
        mm->notifyEventContextBegin(juce::EventContextListener::mouse, nullptr);
        c.onBegin = nullptr;
        EXPECT_EQ(order, k.told) << k.name;
        mm->notifyEventContextEnd();
    }
    for (Named *n : {&a, &b, &c})
        mm->removeEventContextListener(n);
    EXPECT_EQ(mm->getEventContextDepth(), 0);
}

// Needs to start with no message manager, so it makes no toolkit initialiser. Opening a context
// must not create a manager as a side effect, which is checked while the context is still open.
TEST(JuceEventContext, NothingIsReportedWithoutAMessageManager) {
    ASSERT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    const juce::MessageManager::ScopedEventContext context(juce::EventContextListener::timer);
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
}

// A command invoked through the command manager runs in a command
// context, which ends with the command.
TEST(JuceEventContext, AnInvokedCommandRunsInsideACommandContext) {
    juce::ScopedJuceInitialiser_GUI gui;
    auto *mm = juce::MessageManager::getInstance();
    struct Target : juce::ApplicationCommandTarget {
        Recorder *r = nullptr;
        int depth_inside = -1;
        // Null ends the chain of targets, so the command is looked for in this one alone.
        ApplicationCommandTarget *getNextCommandTarget() override { return nullptr; }
        void getAllCommands(juce::Array<juce::CommandID> &c) override { c.add(1); }
        void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo &info) override {
            info = juce::ApplicationCommandInfo(id);
        }
        // Returning true reports the command as done, which is what makes invokeDirectly return
        // true.
        bool perform(const InvocationInfo &) override {
            depth_inside = juce::MessageManager::getInstance()->getEventContextDepth();
            return true;
        }
    } target;
    juce::ApplicationCommandManager commands;
    commands.registerAllCommandsForTarget(&target);
    commands.setFirstCommandTarget(&target);
    Recorder r;
    mm->addEventContextListener(&r);
    // The false asks for a call that is not asynchronous: perform has run by the time this
    // returns, and no dispatch loop is needed.
    EXPECT_TRUE(commands.invokeDirectly(1, false));
    mm->removeEventContextListener(&r);
    // Just the first and last entries are checked, so other contexts nested between them would not
    // fail the test.
    ASSERT_GE(r.calls.size(), 2u);
    EXPECT_EQ(r.calls.front().what, "begin");
    EXPECT_EQ(r.calls.front().type, juce::EventContextListener::command);
    EXPECT_EQ(r.calls.back().what, "end");
    EXPECT_EQ(target.depth_inside, 1);
    EXPECT_EQ(mm->getEventContextDepth(), 0);
}

// ---- window events, which need a display ---------------------------------------

struct Canvas : juce::Component {
    // Counts paint calls; the pending-area test compares it before and after a context ends.
    int paints = 0;
    void paint(juce::Graphics &g) override {
        paints++;

        g.fillAll(juce::Colours::white);
    }
};

// The X libraries keep caches for the life of the process, which the leak
// checker would report; they stay loaded so that it can name them.
void keep_x_libraries_loaded() {
    // RTLD_NODELETE keeps a library in memory even after it is closed, so the handles are dropped.
    // One that is not installed gives null and is passed over.
    for (const char *name : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1",
                             "libXrandr.so.2", "libXrender.so.1"})
        dlopen(name, RTLD_LAZY | RTLD_NODELETE);
}

// Puts a real window on the desktop for each test. Set-up goes libraries, application, toolkit,
// window, and TearDown undoes the last three in reverse.
class JuceWindowEventContext : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here still leads to TearDown, where resetting the empty pointers does nothing.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        keep_x_libraries_loaded();
        // The window system treats the process as the application it is in
        // the real program, which installs its X error handlers: a bare X
        // server (no window manager) answers some of its requests with errors.
        qor::test::act_as_application();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        canvas = std::make_unique<Canvas>();
        canvas->setBounds(10, 10, 120, 80);
        canvas->setVisible(true);
        canvas->addToDesktop(0);
        // The peer exists only once the component is on the desktop.
        peer = canvas->getPeer();
        ASSERT_NE(peer, nullptr);
    }
    void TearDown() override {
        // The window goes before the toolkit it depends on.
        canvas.reset();
        gui.reset();
        qor::test::stop_acting_as_application();
    }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<Canvas> canvas;
    // Owned by the canvas, so it is valid only until the canvas is reset.
    juce::ComponentPeer *peer = nullptr;
};

// Calls the peer's handlers directly, so no input has to come from the display, and checks the
// first context each one opens.
TEST_F(JuceWindowEventContext, EventsOfAWindowCarryItsPeer) {
    auto *mm = juce::MessageManager::getInstance();
    Recorder r;
    mm->addEventContextListener(&r);
    // A small off-screen target, so the paint case can call handlePaint without drawing to the
    // window.
    juce::Image image(juce::Image::ARGB, 16, 16, true);
    juce::LowLevelGraphicsSoftwareRenderer renderer(image);
    struct Case {
        const char *name;
        std::function<void()> deliver;
        int type;
    };
    const Case cases[] = {
        {"mouse move",
         [&] {
             peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {5.0f, 5.0f},
                                    {}, 0.0f, 0.0f, juce::Time::currentTimeMillis());
         },
         juce::EventContextListener::mouse},
        {"wheel",
         [&] {
             juce::MouseWheelDetails wheel{0.0f, 0.5f, false, false, false};
             peer->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, {5.0f, 5.0f},
                                    juce::Time::currentTimeMillis(), wheel);
         },
         juce::EventContextListener::mouse},
        {"magnify",
         [&] {
             peer->handleMagnifyGesture(juce::MouseInputSource::InputSourceType::mouse,
                                        {5.0f, 5.0f}, juce::Time::currentTimeMillis(), 1.5f);
         },
         juce::EventContextListener::mouse},
        {"key press", [&] { peer->handleKeyPress(juce::KeyPress('a')); },
         juce::EventContextListener::keyboard},
        {"key down", [&] { peer->handleKeyUpOrDown(true); }, juce::EventContextListener::keyboard},
        {"modifier keys", [&] { peer->handleModifierKeysChange(); },
         juce::EventContextListener::keyboard},
        {"paint", [&] { peer->handlePaint(renderer); }, juce::EventContextListener::paint},
        {"focus", [&] { peer->handleFocusGain(); }, juce::EventContextListener::window},
        {"focus lost", [&] { peer->handleFocusLoss(); }, juce::EventContextListener::window},
        {"to front", [&] { peer->handleBroughtToFront(); }, juce::EventContextListener::window},
        {"moved", [&] { peer->handleMovedOrResized(); }, juce::EventContextListener::window},
        {"screen size", [&] { peer->handleScreenSizeChange(); },
         juce::EventContextListener::window},
    };
    for (const Case &c : cases) {
        r.calls.clear();
        c.deliver();
        ASSERT_FALSE(r.calls.empty()) << c.name;
        // The first entry is the outermost context, whose depth is 1; a handler may open further
        // ones inside it, and these are not checked.
        EXPECT_EQ(r.calls[0].type, c.type) << c.name;
        EXPECT_EQ(r.calls[0].data, peer) << c.name;
        EXPECT_EQ(r.calls[0].depth, 1) << c.name;
        // Back at 0 means the handler closed all it opened, so the next case starts clean.
        EXPECT_EQ(mm->getEventContextDepth(), 0) << c.name;
    }
    mm->removeEventContextListener(&r);
}

// Dispatches whatever arrives for a while, as the run loop would.
void pump_for(std::chrono::milliseconds period) {
    // The time is checked between messages, so one slow message can carry this past the period.
    const auto until = std::chrono::steady_clock::now() + period;
    while (std::chrono::steady_clock::now() < until)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// No loop runs between the repaint and the last count, so a higher count must come from the outer
// context's end and not from a dispatched message.
TEST_F(JuceWindowEventContext, PendingAreaIsPaintedWhenTheOutermostEventEnds) {
    // Showing the window paints it, and the window system holds back the
    // next paint until the loop has heard that it took the last image: run
    // the loop a little before each try.
    bool painted = false;
    // Up to 20 tries of about 100 ms each: roughly two seconds before the test gives up.
    for (int attempt = 0; attempt < 20 && !painted; attempt++) {
        pump_for(std::chrono::milliseconds(100));
        // Read after the pumping, so paints made by the loop are not taken for the one awaited.
        const int before = canvas->paints;
        {
            const juce::MessageManager::ScopedEventContext outer(
                juce::EventContextListener::asyncMessage);
            // Only marks the area as pending; the paint is left for later.
            canvas->repaint();
            {
                // Ends at once and takes the depth from 2 back to 1, which is not yet the
                // outermost end.
                const juce::MessageManager::ScopedEventContext inner(
                    juce::EventContextListener::timer);
            }
            ASSERT_EQ(canvas->paints, before) << "an inner event ending paints nothing";
        }
        // The outer context has just closed and the depth is 0, so the pending area should be
        // painted by now.
        painted = canvas->paints > before;
    }
    EXPECT_TRUE(painted);
}

} // namespace
