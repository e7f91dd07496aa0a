/*
** tests/boxes/bpatcher/bpatcher_fixture.h
** Embedded patcher boxes in a patcher whose folder holds the files they
** show: the folder is the default search folder, documents are written
** there by saving patchers made in the test, and boxes are made from
** their box dictionaries as a document makes them.
*/
#pragma once

#include "boxes/boxes_entries.h"
#include "boxes/bpatcher/jbpatcher.h"
#include "files/files_entries.h"
#include "files/formats/filekind_internal.h"
#include "files/paths/path_internal.h"
#include "patcher/patcher_entries.h"
#include "patcher/patcher_fixture.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/patchline.h"
#include "qor/path.h"

#include <string>

namespace qor::test {

class BpatcherTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        fileformat_init();
        jpatcher_api_init();
        boxes_initclasses();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
        path_setdefault(path, 0);
        p = patcher();
        ASSERT_NE(p, nullptr);
        record(p)->vol = path;
    }
    void TearDown() override {
        PatcherTest::TearDown();
        path_cleardefault();
        fileformat_shutdown();
        filekind_shutdown();
    }
    // A patcher file of that name: inlet boxes and outlet boxes, and a
    // comment box of that text when given.
    void write_patcher(const char *name, int inlets, int outlets, const char *extra = nullptr) {
        object *doc = patcher();
        for (int i = 0; i < inlets; i++)
            newobject_sprintf(doc, "@qorclass inlet @patching_rect %d 10 30 30", 20 + 50 * i);
        for (int i = 0; i < outlets; i++)
            newobject_sprintf(doc, "@qorclass outlet @patching_rect %d 100 30 30", 20 + 50 * i);
        if (extra)
            newobject_sprintf(doc, "%s", extra);
        ASSERT_EQ(jpatcher_saveto(doc, nullptr, name, path, 0), QERR_NONE);
    }
    // A box made from its dictionary text in the test's patcher.
    jbpatcher *bpatcher(const char *text) {
        return reinterpret_cast<jbpatcher *>(newobject_sprintf(p, "@qorclass bpatcher %s", text));
    }
    static object *ob(jbpatcher *x) { return &x->b.b_ob; }
    static qlong count_lines(object *in) {
        qlong n = 0;
        for (object *l = jpatcher_get_firstline(in); l; l = jpatchline_get_nextline(l))
            n++;
        return n;
    }

    TempFolder folder{"qor_bpatcher"};
    int16_t path = 0;
    object *p = nullptr;
};

} // namespace qor::test
