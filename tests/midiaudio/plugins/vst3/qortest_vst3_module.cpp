/*
** tests/midiaudio/plugins/vst3/qortest_vst3_module.cpp
** A test module's entry points and its factory. The build compiles this
** file once per bundle with QORTEST_VST3_CLASSES naming the classes the
** bundle offers (one, or two for a module with a type table).
*/
#include "qortest_vst3.h"

#include <cstring>

#ifndef QORTEST_VST3_CLASSES
#error "QORTEST_VST3_CLASSES names the bundle's classes"
#endif

namespace qortest_vst3 {

namespace {

// Offers a host the plug-in classes the build lists for this bundle. The host takes the factory
// from GetPluginFactory, counts and describes the classes by index, then has createInstance make
// one by its class id. Descriptions and creation read the same table, so an index follows the
// order in which the build names the classes.
const ClassEntry *const kClasses[] = {QORTEST_VST3_CLASSES};
constexpr int32 kClassCount = int32(sizeof kClasses / sizeof kClasses[0]);

// Lives as long as the module: the host's last release leaves it be.
class Factory : public IPluginFactory2 {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void **obj) override {
        if (!obj)
            return kInvalidArgument;
        if (FUnknownPrivate::iidEqual(iid, FUnknown_iid) ||
            FUnknownPrivate::iidEqual(iid, IPluginFactory_iid) ||
            FUnknownPrivate::iidEqual(iid, IPluginFactory2_iid)) {
            *obj = static_cast<IPluginFactory2 *>(this);
            // No count is taken, because the factory is a static object and its addRef and release
            // only answer a constant.
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo *info) override {
        if (!info)
            return kInvalidArgument;
        *info = PFactoryInfo("Qor Tests", "", "", PFactoryInfo::kNoFlags);
        return kResultOk;
    }
    int32 PLUGIN_API countClasses() override { return kClassCount; }
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo *info) override {
        // The index goes straight into kClasses, so it is bounded on both sides first.
        if (!info || index < 0 || index >= kClassCount)
            return kInvalidArgument;
        *info = PClassInfo(kClasses[index]->cid, PClassInfo::kManyInstances, kVstAudioEffectClass,
                           kClasses[index]->name);
        return kResultOk;
    }
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2 *info) override {
        if (!info || index < 0 || index >= kClassCount)
            return kInvalidArgument;
        *info = PClassInfo2(kClasses[index]->cid, PClassInfo::kManyInstances, kVstAudioEffectClass,
                            kClasses[index]->name, 0, kClasses[index]->subcategories, "Qor Tests",
                            "1.0.0", kVstVersionString);
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void **obj) override {
        if (!obj)
            return kInvalidArgument;
        *obj = nullptr;
        for (const ClassEntry *c : kClasses)
            if (FUnknownPrivate::iidEqual(c->cid, cid)) {
                // A new object starts with one reference. A successful query makes it two and the
                // release leaves one, the caller's. If the interface is refused, the release drops
                // the count to 0 and the object deletes itself, while obj stays null.
                FUnknown *made = c->make();
                const tresult r = made->queryInterface(iid, obj);
                made->release();
                return r;
            }
        return kNoInterface;
    }
};

Factory g_factory;

} // namespace

} // namespace qortest_vst3

extern "C" {

// A host looks up the entry points by their exact names, so they need C linkage. Nothing is set up
// here: the table and the factory are static objects.
SMTG_EXPORT_SYMBOL bool ModuleEntry(void *) { return true; }
SMTG_EXPORT_SYMBOL bool ModuleExit() { return true; }
SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory *PLUGIN_API GetPluginFactory() {
    return &qortest_vst3::g_factory;
}

} // extern "C"
