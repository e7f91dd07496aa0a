// Object serials checked many at once: the generation stands while no
// object with a serial is freed, so a check made at it still holds, and a
// check after a freeing zeroes exactly the freed object's serial.
#include "core/objects/object_serial.h"

#include "qor/dictionary.h"
#include "qor/object.h"

#include <gtest/gtest.h>

namespace {

object *make() { return reinterpret_cast<object *>(dictionary_new()); }

TEST(ObjectSerialGeneration, MovesOnlyWhenAnObjectWithASerialIsFreed) {
    object *kept = make();
    object *gone = make();
    object *plain = make(); // never asked for a serial
    uint64_t serials[] = {qor::object_serial(kept), qor::object_serial(gone), 0};
    ASSERT_NE(serials[0], 0u);
    ASSERT_NE(serials[1], 0u);
    const uint64_t kept_serial = serials[0];

    const uint64_t at = qor::object_serials_prune(serials, 3);
    EXPECT_EQ(at, qor::object_serial_generation());
    EXPECT_EQ(serials[0], kept_serial);
    EXPECT_NE(serials[1], 0u);
    EXPECT_EQ(serials[2], 0u);

    object_free(plain);
    EXPECT_EQ(qor::object_serial_generation(), at) << "an object without a serial leaves it";

    object_free(gone);
    EXPECT_NE(qor::object_serial_generation(), at);
    const uint64_t later = qor::object_serials_prune(serials, 3);
    EXPECT_EQ(later, qor::object_serial_generation());
    EXPECT_EQ(serials[0], kept_serial);
    EXPECT_EQ(serials[1], 0u) << "the freed object's serial names nothing";
    EXPECT_EQ(qor::object_byserial(kept_serial), kept);
    object_free(kept);
}

} // namespace
