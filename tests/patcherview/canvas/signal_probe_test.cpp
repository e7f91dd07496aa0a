// The signal probe on a signal line: nothing with probing off; with it on,
// a bubble drawn by the stand-in engine (loaded as a shared object), paged
// and switched with keys that reach it through the focused component, and
// gone when the pointer leaves or the line is freed.
#include "tests/patcherview/canvas/canvas_fixture.h"
#include "support/test_paths.h"

#include "patcherview/canvas/signal_bubble_component.h"
#include "patcherview/canvas/signal_probe_patcher_component_listener.h"
#include "patcherview/canvas/signal_visualizers.h"
#include "patcherview/components/patchline_component.h"

#include "boxes/lines/patchline_record.h"
#include "files/files_entries.h"
#include "files/preferences/preferences_internal.h"
#include "runtime/startup/startup_internal.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include "qor/dictionary.h"
#include "qor/inout.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/preferences.h"

#include <cstdint>
#include <dlfcn.h>
#include <optional>

namespace {

using namespace qor::test;

// The fields are read straight out of the shared object's memory, so their order and types must
// match the record it exports. The compiler cannot check this; a field added on one side only
// shifts what the tests read.
struct StandInRecord {
    long activations;
    long visualizer, first, count;
    long paints;
    long paint_first, paint_count, paint_width, paint_height, paint_row;
};

// A box whose signal outlet answers the probe with its channel count.
struct SignalSource {
    // The box stays the first member, because a pointer to the whole record is also handed to the
    // object and box functions.
    jbox b;
    qlong channels;
    // Calls are counted rather than flagged, so a probe started or ended twice shows up too.
    qlong started, ended;
};

void source_free(SignalSource *x) { jbox_free(&x->b); }
void *signal_startprobe(SignalSource *x, qlong) {
    x->started++;
    // The count travels in the pointer value itself: 40 channels come back as the value 40, not as
    // an address to follow.
    return reinterpret_cast<void *>(intptr_t(x->channels));
}
void *signal_endprobe(SignalSource *x, qlong) {
    x->ended++;
    return nullptr;
}
void *takes_signal(SignalSource *) { return nullptr; }

qorclass *source_class() {
    // The class is made on the first call and kept in the static, so later tests reuse it instead
    // of registering the name again.
    static qorclass *c = [] {
        qorclass *k = class_new("probe_signal_source", nullptr, M(source_free),
                                sizeof(SignalSource), nullptr, 0);
        // Both probe methods take a plain qlong instead of atoms, hence ATOM_CANT.
        class_addmethod(k, M(signal_startprobe), "signal_startprobe", ATOM_CANT, 0);
        class_addmethod(k, M(signal_endprobe), "signal_endprobe", ATOM_CANT, 0);
        class_addmethod(k, M(takes_signal), "signal", 0);
        jbox_initclass(k, 0);
        return k;
    }();
    return c;
}

// The engine as a host would find it: loaded, its functions bound to
// their symbols and its list made; unbound again at the end.
class StandInEngine {
public:
    StandInEngine() {
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a test.
        // RTLD_LOCAL keeps the library's names out of the global scope, so they are looked up with
        // dlsym. On failure record_ stays null.
        handle_ = dlopen(QOR_TEST_VISUALIZERS, RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            return;
        record_ = static_cast<StandInRecord *>(dlsym(handle_, "qor_test_visualizers_record"));
        auto bind = reinterpret_cast<int (*)(void (*)(const char *, void *))>(
            dlsym(handle_, "qor_test_visualizers_bind"));
        // The lambda captures nothing, which lets it convert to the plain function pointer that
        // bind takes. Each address is parked in its symbol's thing, although it is no object.
        const int count = bind([](const char *name, void *thing) {
            gensym(name)->thing = static_cast<object *>(thing);
        });
        // The same symbol is appended every time: the entries only give the list its length, which
        // is the number bind returned.
        list_ = linklist_new();
        for (int i = 0; i < count; i++)
            linklist_append(list_, gensym("visualizer"));
        // Once the list is published, the record is zeroed, so a test counts from nothing even if
        // the library was still in memory from an earlier engine.
        gensym("__visualizers_list__")->thing = reinterpret_cast<object *>(list_);
        *record_ = {};
    }
    ~StandInEngine() {
        // The symbols outlive this object, so they are cleared before dlclose; otherwise they
        // would point into an unloaded library. A name that bind sets must also stand here.
        for (const char *name : {"visualizers_activate", "visualizers_paintchannels",
                                 "visualizers_getname", "__visualizers_list__"})
            gensym(name)->thing = nullptr;
        if (list_)
            linklist_chuck(list_); // the entries are symbols: only the list goes
        if (handle_)
            dlclose(handle_);
    }
    // Tests assert this before calling record(), which dereferences the pointer unchecked.
    bool loaded() const { return record_ != nullptr; }
    StandInRecord &record() { return *record_; }

private:
    void *handle_ = nullptr;
    StandInRecord *record_ = nullptr;
    linklist *list_ = nullptr;
};

class SignalProbe : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        // The preferences live on the application object, so it has to exist before probeenable is
        // read below.
        qor::application_object_init();
        // The visualizer's choice goes to simple preferences of a private
        // home.
        env_home_.emplace("HOME", home_.dir);
        env_config_.emplace("XDG_CONFIG_HOME", home_.dir + "/.config");
        // Preferences loaded earlier are dropped only after HOME and XDG_CONFIG_HOME point to the
        // private folder, so that simpleprefs_init starts from there.
        qor::simpleprefs_free();
        simpleprefs_init();
        was_ = preferences_getlong("probeenable");
        // The choice is kept by the class, not by a bubble, and would carry over from an earlier
        // test. With it forgotten and index 0 stored, each test begins at the first visualizer.
        SignalBubbleComponent::resetVisualizer();
        if (dictionary *d = simpleprefs_dictionary())
            dictionary_appendlong(d, gensym("visualizer_index"), 0);
    }
    void TearDown() override {
        preferences_setlong("probeenable", was_);
        // The private home's preferences go while the environment still names that home, so the
        // next test does not inherit them.
        qor::simpleprefs_free();
        env_config_.reset();
        env_home_.reset();
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
        CanvasTest::TearDown();
    }
    // Builds the box by hand: the patcher is stored first, then come the box, its one signal
    // outlet and the channel count, all before jbox_ready. The box is 60 x 20 at x = 40.
    SignalSource *source(qlong channels, double y = 40) {
        auto *x = static_cast<SignalSource *>(object_alloc(source_class()));
        object_obex_store(x, gensym("#P"), p_);
        jbox_new(&x->b, 0, 0, nullptr);
        jbox_iosetup(&x->b.b_ob, &x->b.b_ob);
        outlet_append(x, nullptr, gensym("signal"));
        x->channels = channels;
        jbox_ready(&x->b);
        move_box(&x->b.b_ob, 40, y, 60, 20);
        return x;
    }
    // The line from the source to a box below, hovered.
    PatchlineComponent *hovered_line(SignalSource *from) {
        SignalSource *to = source(0, 160);
        // source() gives a box an outlet only, so the lower one needs this inlet before a line can
        // end at inlet 0.
        inlet_append(to, to, nullptr, nullptr);
        object *l = jpatchline_new(p_, &from->b.b_ob, 0, &to->b.b_ob, 0);
        PatchlineComponent *lc = canvas()->lineComponentFromLine(l);
        // mouseEnterLine receives the canvas but no line, so the line must be made the hovered one
        // beforehand. Tests undo this at their end with a null component.
        canvas()->updateMouseNearParameters(5, lc, 0);
        return lc;
    }
    qlong was_ = 0;
    // Declared before the environment overrides and so destroyed after them: the folder is still
    // there when the variables are put back.
    TempFolder home_{"qor_signalprobe"};
    std::optional<ScopedEnv> env_home_, env_config_;
};

TEST_F(SignalProbe, StandsThirdAmongTheCanvasListenersAfterSizing) {
    ASSERT_EQ(canvas()->getNumListeners(), 6);
    EXPECT_NE(dynamic_cast<SignalProbePatcherComponentListener *>(canvas()->getListener(2)),
              nullptr);
}

TEST_F(SignalProbe, PagesThroughFortyChannelsAndSwitchesVisualizersWithKeys) {
    StandInEngine engine;
    ASSERT_TRUE(engine.loaded()) << dlerror();
    // The test drives a listener of its own. Declared after the engine, it is destroyed first,
    // while the engine's functions are still bound.
    SignalProbePatcherComponentListener probe(canvas());
    SignalSource *src = source(40);
    PatchlineComponent *lc = hovered_line(src);
    ASSERT_NE(lc, nullptr);

    preferences_setlong("probeenable", 0);
    probe.mouseEnterLine(canvas());
    EXPECT_EQ(probe.getBubble(), nullptr);
    EXPECT_EQ(src->started, 0);

    preferences_setlong("probeenable", 1);
    probe.mouseEnterLine(canvas());
    SignalBubbleComponent *bubble = probe.getBubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->isOnDesktop());
    EXPECT_EQ(probe.getTimerInterval(), 100);
    EXPECT_EQ(probe.getKeyHost(), canvas()) << "nothing had the focus";
    EXPECT_EQ(engine.record().activations, 1);
    EXPECT_EQ(engine.record().count, 16);
    int w = 0, h = 0;
    bubble->getContentSize(w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h % 19, 0) << "16 channel rows, the two page lines and the name: 19 rows";

    // Keys come as the key host's listeners get them.
    auto press = [&](int code) {
        EXPECT_TRUE(bubble->keyPressed(juce::KeyPress(code), probe.getKeyHost()));
        return bubble->getPageText();
    };
    EXPECT_EQ(bubble->getPageText(), "1 - 16 of 40");
    // Forward pages start at channels 1, 17 and 33. The last holds 40 - 32 = 8 channels, and the
    // next step wraps to the first.
    EXPECT_EQ(press(juce::KeyPress::spaceKey), "17 - 32 of 40");
    EXPECT_EQ(press(juce::KeyPress::rightKey), "33 - 40 of 40");
    EXPECT_EQ(engine.record().count, 8) << "the last page activates the channels it shows";
    EXPECT_EQ(press(juce::KeyPress::spaceKey), "1 - 16 of 40");
    // Going back from the first page shows the last full 16 channels, not the short page: 40 - 16
    // = 24, the zero-based first channel, displayed as 25.
    EXPECT_EQ(press(juce::KeyPress::leftKey), "25 - 40 of 40");
    EXPECT_EQ(engine.record().first, 24);

    EXPECT_EQ(bubble->getNameText(), juce::String::fromUTF8("scope (\xe2\x86\x93 meter)"));
    // The name in brackets is the one the down key leads to. Up from index 0 wraps to the last
    // entry, spectrum; two steps down then pass scope and reach meter, index 1.
    press(juce::KeyPress::upKey);
    EXPECT_EQ(bubble->getNameText(), juce::String::fromUTF8("spectrum (\xe2\x86\x93 scope)"));
    press(juce::KeyPress::downKey);
    press(juce::KeyPress::downKey);
    EXPECT_EQ(engine.record().visualizer, 1);
    // Starting from -1 tells a missing entry apart from a stored 0.
    qlong stored = -1;
    dictionary_getlong(simpleprefs_dictionary(), gensym("visualizer_index"), &stored);
    EXPECT_EQ(stored, 1);
    // A fresh start reads the stored choice.
    SignalBubbleComponent::resetVisualizer();
    EXPECT_EQ(SignalBubbleComponent::getVisualizer(), 1);

    // The timer ticks the engine every third refresh.
    bubble->setTick(false);
    int ticks = 0;
    // Clearing the tick after each callback counts every tick once. Six callbacks in a row hold
    // two ticks wherever the count of three stood at the start.
    for (int i = 0; i < 6; i++) {
        probe.timerCallback();
        ticks += bubble->getTick() ? 1 : 0;
        bubble->setTick(false);
    }
    EXPECT_EQ(ticks, 2);

    // Painting hands the engine the page it shows.
    juce::Image image(juce::Image::ARGB, 100, h, true);
    juce::Graphics g(image);
    bubble->paintContent(g, 100, h);
    EXPECT_EQ(engine.record().paints, 1);
    EXPECT_EQ(engine.record().paint_count, 16);
    EXPECT_EQ(engine.record().paint_height, 16 * engine.record().paint_row);

    // A SafePointer turns null when its component is deleted, so this proves the bubble is gone
    // and not merely hidden. The raw pointer must not be used after the exit.
    juce::Component::SafePointer<juce::Component> gone(bubble);
    probe.mouseExitLine(canvas());
    EXPECT_EQ(gone.getComponent(), nullptr);
    EXPECT_EQ(src->ended, 1);
    EXPECT_FALSE(probe.isTimerRunning());
    EXPECT_EQ(probe.getKeyHost(), nullptr);
    canvas()->updateMouseNearParameters(0, nullptr, 0);
}

TEST_F(SignalProbe, AFewChannelsNeedNoPagingAndOneVisualizerNoArrow) {
    StandInEngine engine;
    ASSERT_TRUE(engine.loaded());
    linklist *list = reinterpret_cast<linklist *>(gensym("__visualizers_list__")->thing);
    // Shortened before the bubble exists. With one entry left there is no other visualizer to name
    // beside scope.
    while (linklist_getsize(list) > 1)
        linklist_chuckindex(list, 0);
    preferences_setlong("probeenable", 1);
    SignalProbePatcherComponentListener probe(canvas());
    PatchlineComponent *lc = hovered_line(source(2));
    probe.mouseEnterLine(canvas());
    SignalBubbleComponent *bubble = probe.getBubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_FALSE(bubble->isPaging());
    EXPECT_EQ(bubble->getPageText(), "");
    EXPECT_EQ(bubble->getNameText(), "scope");
    const int before = bubble->getFirstChannel();
    // The space key is still taken, though there is no second page; an unrelated key returns
    // false, so others may handle it.
    EXPECT_TRUE(bubble->keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_EQ(bubble->getFirstChannel(), before);
    EXPECT_FALSE(bubble->keyPressed(juce::KeyPress('a')));

    // A line freed while hovered takes its bubble along.
    juce::Component::SafePointer<juce::Component> gone(bubble);
    probe.freeingLine(canvas(), lc);
    EXPECT_EQ(gone.getComponent(), nullptr);
    EXPECT_EQ(probe.getProbedLine(), nullptr);
    canvas()->updateMouseNearParameters(0, nullptr, 0);
}

TEST_F(SignalProbe, WithoutTheEngineOnlyTheTextLinesAreDrawn) {
    preferences_setlong("probeenable", 1);
    SignalProbePatcherComponentListener probe(canvas());
    // Twenty channels exceed one page of 16, so the bubble has its page lines even with no engine
    // bound.
    hovered_line(source(20));
    probe.mouseEnterLine(canvas());
    SignalBubbleComponent *bubble = probe.getBubble();
    ASSERT_NE(bubble, nullptr);
    int w = 0, h = 0;
    bubble->getContentSize(w, h);
    juce::Image image(juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g(image);
        bubble->paintContent(g, w, h);
    }
    // The channel rows stay empty; the page lines below them are drawn.
    const int rows = 16 * h / 19;
    // The range is half open, so the row at the border belongs to the lower part only. The image
    // began fully transparent, and any alpha means something was drawn.
    auto inked = [&](int y0, int y1) {
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < w; x++)
                if (image.getPixelAt(x, y).getAlpha() > 0)
                    return true;
        return false;
    };
    EXPECT_FALSE(inked(0, rows));
    EXPECT_TRUE(inked(rows, h));
    EXPECT_EQ(bubble->getPageText(), "1 - 16 of 20");
    probe.mouseExitLine(canvas());
    canvas()->updateMouseNearParameters(0, nullptr, 0);
}

// A message line is only told a probe started, bubble or not; leaving it
// ends that probe.
TEST_F(SignalProbe, AMessageLineIsToldWhenTheProbeStartsAndEnds) {
    preferences_setlong("probeenable", 1);
    SignalProbePatcherComponentListener probe(canvas());
    TestBox *a = ready(40, 40, 60, 20), *b = ready(40, 160, 60, 20);
    object *l = line(p_, a, 0, b, 0);
    PatchlineComponent *lc = canvas()->lineComponentFromLine(l);
    ASSERT_NE(lc, nullptr);
    canvas()->updateMouseNearParameters(5, lc, 0);
    probe.mouseEnterLine(canvas());
    EXPECT_EQ(probe.getBubble(), nullptr);
    // With no bubble to look at, the flag on the line's own record shows that the probe began.
    EXPECT_EQ(reinterpret_cast<jpatchline *>(l)->l_probing, 1);
    probe.mouseExitLine(canvas());
    EXPECT_EQ(reinterpret_cast<jpatchline *>(l)->l_probing, 0);
    canvas()->updateMouseNearParameters(0, nullptr, 0);
}

} // namespace
