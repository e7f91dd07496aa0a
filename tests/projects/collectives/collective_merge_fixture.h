/*
** tests/projects/collectives/collective_merge_fixture.h
** Collectives of a device with files on disk to compare them with: disk
** files with their dates on the search path, collectives opened and held
** as a device patcher holds them, and every one of them closed after.
*/
#pragma once

#include "../project/project_fixture.h"

#include "collective_bytes.h"

#include "files/search/path_cache.h"
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_merge.h"
#include "projects/collectives/collective_record.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/pathlist.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qor::test::projects {

inline constexpr uint32_t kDate = 3800000000u;      // seconds since 1904: in 2024
inline constexpr uint32_t kOtherDate = 3800000500u;

// A device patcher as far as the merge asks it: what "classupdate" was
// sent, and whether the collective still answered that name meanwhile.
struct Reloads {
    object ob;
};
inline std::vector<std::string> g_reloaded;
inline bool g_hidden_meanwhile = false;
inline void *reloads_classupdate(Reloads *, symbol *name) {
    g_reloaded.push_back(name->name);
    g_hidden_meanwhile = xpcoll_fromname(name->name) == nullptr;
    return nullptr;
}
inline qorclass *reloads_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("collective_merge_test_device", nullptr, nullptr,
                                sizeof(Reloads), nullptr, 0);
        class_addmethod(k, qor::as_method(reloads_classupdate), "classupdate", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class CollectiveMerge : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        if (!path_getcache())
            path_buildcache();
        g_reloaded.clear();
        g_hidden_meanwhile = false;
    }
    void TearDown() override {
        for (int16_t f : searched)
            path_removepath(f);
        std::vector<int16_t> open;
        for (qor::CollectiveRecord *c : qor::collective_registry())
            open.push_back(c->volume);
        for (int16_t vol : open)
            while (object *c = xpcoll_fromvolid(vol))
                xpcoll_dereference(c);
        ProjectFixture::TearDown();
    }
    // A disk file with its date.
    void disk(const std::string &name, const std::string &bytes, uint32_t date = kDate,
              const std::string &where = "Disk") {
        put(where + "/" + name, bytes);
        ASSERT_EQ(path_setfilemoddate(name.c_str(), folder(where), date), 0) << name;
    }
    // The search looks in the folder from now on, with the files it holds.
    void search(const std::string &where = "Disk") {
        const int16_t f = folder(where);
        path_build(path_searchlist(), f, 0);
        searched.push_back(f);
    }
    object *open_collective(const std::vector<StoredFile> &files) {
        const std::string name = "device" + std::to_string(++opened) + ".wqf";
        put(name, collective(files));
        object *c = xpcoll_open(name.c_str(), folder(""), code("wq@c"), 0, 0, 0, nullptr);
        if (c)
            xpcoll_reference(c); // held as the device patcher would
        return c;
    }
    static xpcentry *entry(object *c, const char *name) {
        for (xpcentry &e : *qor::collective_record(c)->entries)
            if (e.filename == name)
                return &e;
        ADD_FAILURE() << "no entry " << name;
        static xpcentry none;
        return &none;
    }
    uint64_t date_of(const std::string &name) {
        const std::filesystem::path p(temp.full(name));
        int16_t f = folder(p.parent_path().lexically_relative(temp.dir).string());
        uint64_t date = 0;
        path_getfilemoddate(p.filename().c_str(), f, &date);
        return date;
    }
    // The one dated backup folder inside "discarded", or empty.
    std::string backup_folder(const std::string &device) {
        const std::string outer = temp.full(device + "/discarded");
        std::vector<std::string> found;
        std::error_code ec;
        for (auto &it : std::filesystem::directory_iterator(outer, ec))
            found.push_back(it.path().lexically_relative(temp.dir).string());
        return found.size() == 1 ? found[0] : std::string();
    }
    std::vector<int16_t> searched;
    int opened = 0;
};

} // namespace qor::test::projects
