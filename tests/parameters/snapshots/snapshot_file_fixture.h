/*
** tests/parameters/snapshots/snapshot_file_fixture.h
** Snapshot files in a fresh folder: a writer's parts, a snapshot file put
** down as raw JSON text, the ordered keys of a dictionary, and the folder's
** path id.
*/
#pragma once

#include "parameters/snapshots/snapshot_dictionary.h"
#include "parameters/snapshots/snapshot_files.h"
#include "parameters/snapshots/snapshot_reader.h"
#include "parameters/snapshots/snapshot_writer.h"
#include "support/temp_folder.h"

#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qor::test::snapshots {

inline symbol *S(const char *s) { return gensym(s); }

// One deleter serves objects and dictionaries alike. The cast from void pointer works because a
// dictionary begins with its object header. Null is skipped.
struct Freer {
    void operator()(void *x) const {
        if (x)
            object_free(static_cast<object *>(x));
    }
};
using Owned = std::unique_ptr<object, Freer>;
using OwnedDict = std::unique_ptr<dictionary, Freer>;

// The dictionary's own order is kept, so tests can compare key order. Null gives an empty list.
inline std::vector<std::string> keys_of(dictionary *d) {
    std::vector<std::string> out;
    for (qlong i = 0, n = d ? dictionary_getentrycount(d) : 0; i < n; i++)
        out.push_back(dictionary_getorderedkey(d, i)->name);
    return out;
}

// The result still belongs to d and must not be freed by the caller. A null dictionary or a
// missing key gives null, which lets calls be nested without checks between them.
inline dictionary *sub(dictionary *d, const char *key) {
    object *o = nullptr;
    if (!d || dictionary_getdictionary(d, gensym(key), &o) != 0)
        return nullptr;
    return reinterpret_cast<dictionary *>(o);
}

// {"valuedictionary": {"parameter_values": {"gain": value}}}
inline dictionary *payload_of(double value) {
    // The two inner dictionaries are handed to their parents, so the caller frees only the one
    // returned.
    dictionary *values = dictionary_new(), *outer = dictionary_new(), *p = dictionary_new();
    dictionary_appendfloat(values, gensym("gain"), value);
    dictionary_appenddictionary(outer, gensym("parameter_values"), &values->d_ob);
    dictionary_appenddictionary(p, gensym("valuedictionary"), &outer->d_ob);
    return p;
}

inline double gain_of(dictionary *payload) {
    // Starts at -1, a gain that no test stores, so a value that was not found stands out.
    double v = -1;
    dictionary_getfloat(sub(sub(payload, "valuedictionary"), "parameter_values"), gensym("gain"),
                        &v);
    return v;
}

class SnapshotFiles : public ::testing::Test {
protected:
    TempFolder temp{"qor_snapshots"};

    int16_t folder_id(const std::string &dir) const {
        int16_t id = 0;
        path_frompathname(dir.c_str(), &id, nullptr);
        return id;
    }
    int16_t folder() const { return folder_id(temp.dir); }
    symbol *folder_sym() const { return gensym(temp.dir.c_str()); }

    // A writer of a patcher snapshot with a payload.
    Owned writer(const char *name, double gain, const char *origin = "song") {
        Owned w(snapshotwriter_new(S(name), S(origin), "patcher", "Undefined", 0));
        // Freed when this function returns, while the writer lives on; callers have no payload to
        // clean up.
        OwnedDict p(payload_of(gain));
        snapshotwriter_addpayload(w.get(), p.get());
        return w;
    }

    // The caller owns the result, and each call asks the writer for a new dictionary. If the build
    // fails, the expectation is reported and the holder stays empty.
    OwnedDict built(object *w) {
        dictionary *d = nullptr;
        EXPECT_EQ(snapshotwriter_buildtodictionary(w, &d), 0);
        return OwnedDict(d);
    }
};

} // namespace qor::test::snapshots
