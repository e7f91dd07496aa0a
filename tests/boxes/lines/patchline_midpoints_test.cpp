/*
** tests/boxes/lines/patchline_midpoints_test.cpp
** A line's midpoints: snapping against the neighbour, whole pairs moved by
** the patcher's offset, straightened ends, the midpoint messages, and the
** straight flags kept through a bulk update of the boxes.
*/
#include "line_fixture.h"

#include "patcher/notify/patcher_viewnotices.h"
#include "patcher/patchers/patcher_extra.h"

#include "qor/message.h"

#include <algorithm>

namespace {

using namespace qor::test;

using Points = std::vector<double>;

class LineMidpoints : public LineTest {
protected:
    void SetUp() override {
        LineTest::SetUp();
        line = make_line();
        ASSERT_NE(line, nullptr);
    }
    void insert(qlong index, double x, double y) {
        ASSERT_EQ(jpatchline_insertsegment(line, index, x, y), QERR_NONE);
    }
    object *line = nullptr;
};

TEST_F(LineMidpoints, SettingMidpointsSnapsAgainstTheNeighbour) {
    struct Row {
        const char *what;
        Points before; // inserted unsnapped
        qlong index;
        double x, y;
        Points after;
    };
    const Row rows[] = {
        {"nearly under the outlet: x snaps", {0, 0}, 0, kStartX - 4, kStartY + 50,
         {kStartX, kStartY + 50}},
        {"nearly level with the outlet: the first midpoint keeps its y", {0, 0}, 0, kStartX + 50,
         kStartY + 4, {kStartX + 50, kStartY + 4}},
        {"nearly level with the first midpoint: y snaps", {200, 300, 0, 0}, 1, 240, 303,
         {200, 300, 240, 300}},
        {"an index out of range sets the last", {200, 300, 0, 0}, 9, 203, 340,
         {200, 300, 200, 340}},
        {"far from both lines: kept", {200, 300, 0, 0}, 1, 260, 360, {200, 300, 260, 360}},
    };
    for (const Row &row : rows) {
        while (jpatchline_get_nummidpoints(line))
            jpatchline_removesegment(line, -1);
        for (size_t i = 0; i < row.before.size(); i += 2)
            insert(-1, row.before[i], row.before[i + 1]);
        EXPECT_EQ(jpatchline_setmidpoint(line, row.index, row.x, row.y), QERR_NONE) << row.what;
        EXPECT_EQ(midpoints(line), row.after) << row.what;
    }
    // A threshold of 0 snaps nothing; no midpoints: -1.
    jpatchline_set_straightthresh(line, 0);
    jpatchline_setmidpoint(line, 1, 203, 301);
    EXPECT_EQ(midpoints(line), (Points{200, 300, 203, 301}));
    while (jpatchline_get_nummidpoints(line))
        jpatchline_removesegment(line, 0);
    EXPECT_EQ(jpatchline_setmidpoint(line, 0, 1, 1), QERR_GENERIC);
}

TEST_F(LineMidpoints, TheAttributeKeepsWholePairsMovedByThePatchersOffset) {
    set_midpoints(line, {200, 300, 250, 350, 99});
    EXPECT_EQ(jpatchline_get_nummidpoints(line), 2);
    EXPECT_EQ(midpoints(line), (Points{200, 300, 250, 350}));
    EXPECT_EQ(jpatchline_get_straightstart(line), 0);
    EXPECT_EQ(jpatchline_get_straightend(line), 0);

    record(p)->p_extra->pasteoffset[0] = 10;
    record(p)->p_extra->pasteoffset[1] = 20;
    set_midpoints(line, {200, 300, 250, 350});
    record(p)->p_extra->pasteoffset[0] = record(p)->p_extra->pasteoffset[1] = 0;
    EXPECT_EQ(midpoints(line), (Points{210, 320, 260, 370}));

    // Two level points: the ends are pulled under the outlet and over the
    // inlet, and stay there.
    set_midpoints(line, {200, 300, 260, 300});
    EXPECT_EQ(midpoints(line), (Points{kStartX, 300, kEndX, 300}));
    EXPECT_EQ(jpatchline_get_straightstart(line), 1);
    EXPECT_EQ(jpatchline_get_straightend(line), 1);
    // Within six units of the outlet's x the first segment is made straight.
    set_midpoints(line, {kStartX + 5, 300, 250, 350});
    EXPECT_EQ(midpoints(line), (Points{kStartX, 300, 250, 350}));
    EXPECT_EQ(jpatchline_get_straightstart(line), 1);

    // More midpoints than the block first held.
    Points many;
    for (int i = 0; i < 30; i++) {
        many.push_back(1000 + 100 * i);
        many.push_back(1000 + 70 * i);
    }
    set_midpoints(line, many);
    EXPECT_EQ(jpatchline_get_nummidpoints(line), 30);
    EXPECT_EQ(midpoints(line)[59], many[59]);
    set_midpoints(line, {});
    EXPECT_EQ(jpatchline_get_nummidpoints(line), 0);
}

TEST_F(LineMidpoints, InsertRemoveAndMoveSegments) {
    // Inserting beyond the block's ten points grows it and keeps every one.
    for (int i = 0; i < 25; i++)
        insert(-1, i, 2 * i);
    insert(0, -1, -2);
    Points got = midpoints(line);
    ASSERT_EQ(got.size(), 52u);
    EXPECT_EQ(got[0], -1);
    EXPECT_EQ(got[2], 0);
    EXPECT_EQ(got[51], 48);

    // Removing: in range that one, else the last.
    while (jpatchline_get_nummidpoints(line))
        jpatchline_removesegment(line, 0);
    insert(-1, 200, 300);
    insert(-1, 200, 350);
    insert(-1, 260, 350);
    atom seven;
    atom_setlong(&seven, 7);
    object_method_typed(line, gensym("removesegment"), 1, &seven, nullptr);
    EXPECT_EQ(midpoints(line), (Points{200, 300, 200, 350}));
    jpatchline_removesegment(line, 0);
    EXPECT_EQ(midpoints(line), (Points{200, 350}));
    insert(0, 200, 300);

    // A vertical segment moves sideways only, unless moved freely.
    auto move = [&](std::vector<double> args) {
        std::vector<atom> a(args.size());
        for (size_t i = 0; i < args.size(); i++)
            atom_setfloat(&a[i], args[i]);
        atom rv{};
        const qerr err =
            object_method_typed(line, gensym("movesegment"), qlong(a.size()), a.data(), &rv);
        EXPECT_EQ(atom_gettype(&rv), ATOM_LONG);
        EXPECT_EQ(atom_getlong(&rv), err) << "the answer matches the return value";
        return qlong(err);
    };
    EXPECT_EQ(move({1, 5, 5}), QERR_NONE);
    EXPECT_EQ(midpoints(line), (Points{205, 300, 205, 350}));
    EXPECT_EQ(move({1, 5, 5, 1}), QERR_NONE);
    EXPECT_EQ(midpoints(line), (Points{210, 305, 210, 355}));
    EXPECT_EQ(move({0, 5, 5}), QERR_GENERIC);
    EXPECT_EQ(move({2, 5, 5}), QERR_GENERIC);
    EXPECT_EQ(move({1, 5}), QERR_GENERIC);
    EXPECT_EQ(midpoints(line), (Points{210, 305, 210, 355}));

    // Offsetting moves all; a straight end stays over its inlet.
    jpatchline_set_straightend(line, 1);
    jpatchline_offsetmidpoints(line, 10, 1);
    EXPECT_EQ(midpoints(line), (Points{220, 306, kEndX, 356}));
}

TEST_F(LineMidpoints, StraightenAppliesTheFlagsAndABulkUpdateKeepsTheCorners) {
    set_midpoints(line, {200, 300, 260, 300});
    ASSERT_EQ(midpoints(line), (Points{kStartX, 300, kEndX, 300}));
    std::vector<std::string> log;
    view(p, &log);

    // The boxes move together in one bulk update: the corner points stay,
    // their columns follow the outlet and the inlet.
    jpatcher_beginbulkupdate(p);
    qpt fromat = {120, 200}, toat = {330, 400};
    jbox_set_patching_position(from, &fromat);
    jbox_set_patching_position(to, &toat);
    jpatcher_finishbulkupdate(p);
    EXPECT_EQ(midpoints(line), (Points{kStartX + 20, 300, kEndX + 30, 300}));
    EXPECT_NE(std::find(log.begin(), log.end(), "linenotify linechanged jpatchline"), log.end());

    // "straighten 0" applies without telling; without flags nothing moves.
    log.clear();
    fromat = {100, 200};
    jbox_set_patching_position(from, &fromat);
    atom zero;
    atom_setlong(&zero, 0);
    log.clear();
    object_method_typed(line, gensym("straighten"), 1, &zero, nullptr);
    EXPECT_EQ(midpoints(line)[0], kStartX);
    EXPECT_TRUE(log.empty());
    jpatchline_set_straightstart(line, 0);
    fromat = {140, 200};
    jbox_set_patching_position(from, &fromat);
    object_method(line, gensym("straighten"));
    EXPECT_EQ(midpoints(line)[0], kStartX);
}

} // namespace
