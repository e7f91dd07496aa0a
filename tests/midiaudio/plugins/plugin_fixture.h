/*
** tests/midiaudio/plugins/plugin_fixture.h
** What the plug-in wrapper's tests share: the test LV2 bundle laid into the
** private home's ".lv2" before the formats are made, an engine stand-in
** owner that records the wrapper's calls back, and typed calls of the
** wrapper's "cant" messages as the engine makes them.
*/
#pragma once

#include "midiaudio/plugins/jpluginwrapper.h"
#include "qor/lockfreequeue.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <juce_events/juce_events.h>

#include "support/private_display.h"
#include "support/test_paths.h"

#include "core/classes/class_record.h"
#include "qor/attr.h"
#include "qor/class.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace qor::test::plugins {

// The engine's side: what the wrapper calls back.
struct EngineOwner {
    object ob;
    std::atomic<int> parameterchanges;
    std::atomic<long> lastindex;
    std::atomic<float> lastvalue;
    std::atomic<int> processorchanges;
    std::atomic<int> timeupdates;
    const char *timerecord; // handed out by "timeupdate"
    char viewwantslayer;    // read when an editor window is made
};


/* The typed method of the wrapper's selector; fails the test when missing. */
template <class Fn> Fn message(object *x, const char *selector) {
    method m = object_getmethod(x, gensym(selector));
    EXPECT_NE(m, nullptr) << selector;
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(m));
}

// The hosting formats open the X display (their editors' event loop): on
// the process's private one, so that later window tests find it there.
class PluginWrapperTest : public PrivateDisplayFirst, public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /* A wrapper as the engine makes one; null when creation fails. */
    object *make(const char *format, const char *name, const char *where, long uid = 0,
                 short path = 0);
    void prepare(object *x, long rate = 44100, long size = 64, long doubleprecision = 0);
    void perform(object *x, float **channels, long n, long frames, lockfreequeue *in = nullptr,
                 lockfreequeue *out = nullptr);
    long channels(object *x, const char *attribute);

    juce::ScopedJuceInitialiser_GUI toolkit;
    EngineOwner *owner = nullptr;
    std::vector<object *> made;
};

namespace plugin_fixture_detail {

inline void owner_parameterchanged(EngineOwner *o, long index, float value) {
    o->lastindex = index;
    o->lastvalue = value;
    ++o->parameterchanges;
}
inline void owner_processorchanged(EngineOwner *o) { ++o->processorchanges; }
inline void owner_timeupdate(EngineOwner *o, const char **record) {
    ++o->timeupdates;
    *record = o->timerecord;
}
inline void *owner_new() {
    static qorclass *c = class_findbyname(gensym("nobox"), gensym("qortest_pluginowner"));
    return object_alloc(c);
}

} // namespace plugin_fixture_detail

/* The owner class, made once; a new owner with its counters cleared. */
inline EngineOwner *new_owner() {
    static std::once_flag once;
    std::call_once(once, [] {
        qorclass *c = class_new("qortest_pluginowner", qor::as_method(plugin_fixture_detail::owner_new), nullptr,
                                sizeof(EngineOwner), nullptr, 0);
        class_addmethod(c, qor::as_method(plugin_fixture_detail::owner_parameterchanged), "parameterchanged", ATOM_CANT, 0);
        class_addmethod(c, qor::as_method(plugin_fixture_detail::owner_processorchanged), "processorchanged", ATOM_CANT, 0);
        class_addmethod(c, qor::as_method(plugin_fixture_detail::owner_timeupdate), "timeupdate", ATOM_CANT, 0);
        class_addattr(c, attr_offset_new(gensym("viewwantslayer"), gensym("char"), 0, nullptr, nullptr,
                                         qlong(offsetof(EngineOwner, viewwantslayer))));
        class_register(gensym("nobox"), c);
    });
    auto *o = static_cast<EngineOwner *>(object_new(gensym("nobox"), gensym("qortest_pluginowner")));
    o->parameterchanges = 0;
    o->lastindex = -1;
    o->lastvalue = 0;
    o->processorchanges = 0;
    o->timeupdates = 0;
    o->timerecord = nullptr;
    o->viewwantslayer = 0;
    return o;
}

/* Lays the test bundle into $HOME/.lv2 (once). */
inline void lay_out_lv2_bundle() {
    static std::once_flag once;
    std::call_once(once, [] {
        namespace fs = std::filesystem;
        const fs::path to = fs::path(std::getenv("HOME")) / ".lv2" / "qortest.lv2";
        fs::create_directories(to);
        fs::copy(build_path("tests/midiaudio/lv2/qortest.lv2"), to,
                 fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    });
}

inline void PluginWrapperTest::SetUp() {
    lay_out_lv2_bundle();
    jpluginwrapper_initclass();
    owner = new_owner();
}

inline void PluginWrapperTest::TearDown() {
    for (object *x : made)
        object_free(x);
    object_free(owner);
}

inline object *PluginWrapperTest::make(const char *format, const char *name, const char *where,
                                long uid, short path) {
    auto *x = static_cast<object *>(object_new(gensym("nobox"), gensym("jpluginwrapper"),
                                               gensym(format), name, (void *)(intptr_t)path,
                                               &owner->ob, where, (void *)uid));
    if (x)
        made.push_back(x);
    return x;
}

inline void PluginWrapperTest::prepare(object *x, long rate, long size, long doubleprecision) {
    message<void (*)(object *, long, long, long)>(x, "prepare")(x, rate, size, doubleprecision);
}

inline void PluginWrapperTest::perform(object *x, float **channels, long n, long frames,
                                lockfreequeue *in, lockfreequeue *out) {
    message<void (*)(object *, float **, long, long, lockfreequeue *, lockfreequeue *)>(
        x, "perform")(x, channels, n, frames, in, out);
}

inline long PluginWrapperTest::channels(object *x, const char *attribute) {
    return long(object_attr_getlong(x, gensym(attribute)));
}

} // namespace qor::test::plugins
