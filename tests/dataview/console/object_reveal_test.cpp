// Bringing objects before the user: the view that shows an object's
// patcher, opened or not, the highlight of objects there, the inspector
// for their boxes, and a console row's poster.
#include "console_support.h"

#include "dataview/console/object_reveal.h"
#include "tests/patcher/patcher_fixture.h"
#include "qor/patcher.h"
#include "qor/post.h"

namespace qor::test {
namespace {

// A view that records what it is asked.
struct RecordingView {
    // The header has to stay first, because the view is linked to the patcher and freed as a plain
    // object.
    object ob;
    // Both vectors belong to the fixture and are shared by every view it makes, so calls to
    // several views would land in one log.
    std::vector<std::string> *heard;
    std::vector<object *> *objects;
};
void view_vis(RecordingView *x) { x->heard->push_back("vis"); }
// Logs the count, then scroll, mode and keep run together, then " text" if data was passed. "tinge
// 2 110" is thus two objects with scroll 1, mode 1, keep 0 and no data. The objects themselves go
// to the second vector.
void *view_tinge(RecordingView *x, qlong count, atom *objects, atom *data, qlong scroll, qlong mode,
                 qlong keep) {
    x->heard->push_back("tinge " + std::to_string(count) + " " + std::to_string(scroll) +
                        std::to_string(mode) + std::to_string(keep) + (data ? " text" : ""));
    for (qlong i = 0; i < count; ++i)
        x->objects->push_back(static_cast<object *>(atom_getobj(objects + i)));
    return nullptr;
}
void view_inspector(RecordingView *x, symbol *, qlong argc, atom *argv) {
    x->heard->push_back("inspector " + std::to_string(argc));
    for (qlong i = 0; i < argc; ++i)
        x->objects->push_back(static_cast<object *>(atom_getobj(argv + i)));
}

class Revealing : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        boot();
        qorwindow_initclass();
    }
    // Makes a view and links it to the patcher, which is how object_reveal comes to find it. The
    // fixture keeps the view and frees it in TearDown, so tests must not.
    object *recording_view(object *p) {
        static qorclass *c = [] {
            qorclass *k = class_new("console_recording_view", nullptr, nullptr,
                                    sizeof(RecordingView), nullptr, 0);
            class_addmethod(k, M(view_vis), "vis", 0);
            class_addmethod(k, M(view_tinge), "tinge", ATOM_CANT, 0);
            class_addmethod(k, M(view_inspector), "inspector", ATOM_GIMME, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        auto *v = static_cast<RecordingView *>(object_alloc(c));
        v->heard = &heard;
        v->objects = &objects;
        jpatcher_linkview(p, &v->ob);
        recorded_.push_back(&v->ob);
        return &v->ob;
    }
    void TearDown() override {
        // The base class tears down first, while the views linked to its patchers still exist;
        // they are freed after that.
        PatcherTest::TearDown();
        for (object *v : recorded_)
            object_free(v);
    }
    std::vector<std::string> heard;
    std::vector<object *> objects;
    std::vector<object *> recorded_;
};

TEST_F(Revealing, TheViewOfAnObjectsPatcher) {
    object *p = patcher();
    TestBox *one = box(p);
    TestBox *two = box(p);
    object *loose = &make_poster("console_loose")->ob;
    object *both[] = {&one->b.b_ob, &two->b.b_ob};

    // The second argument says whether a view may be opened. With 0 and no view linked the answer
    // is null, and the loose object gets null even with 1.
    EXPECT_EQ(object_reveal(&one->b.b_ob, 0), nullptr) << "no view, none opened";
    object_show_ifvisible(2, both, nullptr);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(object_reveal(loose, 1), nullptr) << "no patcher";

    object *v = recording_view(p);
    EXPECT_EQ(object_reveal(&one->b.b_ob, 0), v);
    EXPECT_EQ(object_reveal(&one->b.b_ob, 1), v);
    // Both calls return the linked view, yet between them it hears "vis" just once.
    EXPECT_EQ(heard, std::vector<std::string>{"vis"});

    heard.clear();
    // The two boxes share a patcher, so its view is shown once and gets both objects in a single
    // tinge.
    object_show(2, both, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"vis", "tinge 2 110"}));
    EXPECT_EQ(objects, (std::vector<object *>(both, both + 2)));

    // Boxes only reach the inspector; an object without one is passed over.
    heard.clear();
    objects.clear();
    // The inspector works on what is stored under "#B". The first object has its own box there;
    // the loose one gets a patcher but no box, so one of the two arrives.
    object_obex_store(one, gensym("#B"), &one->b.b_ob);
    object_obex_store(loose, gensym("#P"), p);
    object *mixed[] = {&one->b.b_ob, loose};
    object_inspect(2, mixed);
    EXPECT_EQ(heard, (std::vector<std::string>{"vis", "inspector 1"}));
    EXPECT_EQ(objects, std::vector<object *>{&one->b.b_ob});
    // The patcher link is taken off before the object is freed, as the patcher itself goes on
    // living.
    object_obex_store(loose, gensym("#P"), nullptr);
    object_free(loose);
}

TEST_F(Revealing, AConsoleRowShowsItsLivePosterOnly) {
    object *p = patcher();
    object *v = recording_view(p);
    (void)v;
    Poster *poster = make_poster("console_revealed");
    object_obex_store(poster, gensym("#P"), p);
    object_poststring(poster, POST_KIND_POST, 7, "here");
    drain_console();
    qorwindow *console = qorwindow_get();
    // The newest row is the one just drained, so the back of the list is this poster's row.
    Postrow *row = console->state->rows.back();
    postrow_reveal(row);
    // The trailing "text" shows that a row passes data along with its poster, which object_show
    // with a null last argument does not.
    EXPECT_EQ(heard, (std::vector<std::string>{"vis", "tinge 1 110 text"}));

    heard.clear();
    object_obex_store(poster, gensym("#P"), nullptr);
    object_free(poster);
    // The row outlives its poster and may still be revealed or selected. Both calls must notice
    // that the object is gone and send nothing to the view.
    postrow_reveal(row);
    postrow_select(row);
    EXPECT_TRUE(heard.empty());
    // Clears the row of the freed poster out of the console, which other tests share; row must not
    // be used after this.
    qorwindow_clear(console);
}

} // namespace
} // namespace qor::test
