/*
 * Checks how handles are numbered, by running scripts of additions and removals on a HandleTable
 * and comparing each handle with the expected one. The scripts cover both reuse rules, step
 * widths, full and empty ranges, and the top of the 16-bit types. A last test uses HandleNumbering
 * alone, where the caller keeps the records and answers which numbers are taken.
 */
#include "platform/kernel/handle_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::HandleRange;
using platform::HandleReuse;
using platform::HandleTable;

// One step of a case: add an entry and expect this handle (0: the range is
// full), or remove the handle and expect it gone, stale lookups included.
struct Step {
    enum Kind { Add, Remove } kind;
    long handle;
};
constexpr Step add(long expected) { return { Step::Add, expected }; }
constexpr Step remove(long handle) { return { Step::Remove, handle }; }

// The range gives the first and last handle, then the distance between handles and the reuse rule.
// Cases that leave out the last two get a distance of 1 and handles in turn.
struct Case {
    const char* name;
    HandleRange range;
    std::vector<Step> steps;
};

template <class Handle>
void run(const Case& c)
{
    // A failed ASSERT leaves this function only, so the remaining cases still run.
    SCOPED_TRACE(c.name);
    HandleTable<Handle, std::string> table(c.range);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        auto handle = static_cast<Handle>(step.handle);
        if (step.kind == Step::Add) {
            // The step number makes each entry's text different, so a reused handle that still
            // finds its former entry is noticed.
            std::string entry = "entry " + std::to_string(i);
            ASSERT_EQ(table.add(entry), handle);
            if (handle != 0) {
                ASSERT_NE(table.find(handle), nullptr);
                EXPECT_EQ(*table.find(handle), entry);
            }
        } else {
            EXPECT_TRUE(table.remove(handle));
            EXPECT_FALSE(table.remove(handle)) << "removed twice";
            EXPECT_EQ(table.find(handle), nullptr) << "a stale handle still finds its entry";
        }
    }
}

TEST(HandleTableTest, NumbersHandlesByTheRangeAndItsReuseRule)
{
    // In the first case 2 is freed after 3 was given, yet 4 and 5 come next and 2 only after the
    // wrap. In the third, 0xFFFF + 2 would be 1 in 16 bits, so the full range must give 0 instead.
    // In the fourth, 6 returns at once although 8 was never used.
    const Case cases[] = {
        { "in turn: a freed handle waits until the range wraps",
            { 1, 5 },
            { add(1), add(2), add(3), remove(2), add(4), add(5), add(2), add(0), remove(4), add(4) } },
        { "in turn, four apart, as window handles are",
            { 0x2004, 0x2010, 4 },
            { add(0x2004), add(0x2008), add(0x200C), add(0x2010), add(0), remove(0x2008), add(0x2008) } },
        { "in turn to the top of the 16-bit range without overflow",
            { 0xFFFB, 0xFFFF, 2 },
            { add(0xFFFB), add(0xFFFD), add(0xFFFF), add(0), remove(0xFFFB), add(0xFFFB), remove(0xFFFF),
                add(0xFFFF) } },
        { "the lowest free handle, as file handles are",
            { 5, 8, 1, HandleReuse::LowestFree },
            { add(5), add(6), add(7), remove(6), add(6), add(8), add(0), remove(5), remove(7), add(5), add(7) } },
        { "an empty range gives nothing", { 9, 8 }, { add(0) } },
    };
    for (const Case& c : cases)
        run<std::uint16_t>(c);
    // Signed 16-bit references end at INT16_MAX.
    run<std::int16_t>({ "signed, in turn, to INT16_MAX",
        { INT16_MAX - 1, INT16_MAX },
        { add(INT16_MAX - 1), add(INT16_MAX), add(0), remove(INT16_MAX - 1), add(INT16_MAX - 1) } });
}

// Kinds of objects kept apart share one numbering when the caller says what
// is taken, as the GDI's objects and device contexts do.
TEST(HandleTableTest, SharedNumberingSkipsWhatEitherRecordHolds)
{
    platform::HandleNumbering<std::uint16_t> numbering({ 0x100, 0x106, 2 });
    std::vector<std::uint16_t> objects;
    std::vector<std::uint16_t> contexts;
    // Captures by reference, so each pick sees the two lists as they are at that moment.
    auto taken = [&](std::uint16_t h) {
        return std::find(objects.begin(), objects.end(), h) != objects.end()
            || std::find(contexts.begin(), contexts.end(), h) != contexts.end();
    };
    objects.push_back(numbering.pick(taken));
    contexts.push_back(numbering.pick(taken));
    objects.push_back(numbering.pick(taken));
    EXPECT_EQ(objects, (std::vector<std::uint16_t> { 0x100, 0x104 }));
    EXPECT_EQ(contexts, std::vector<std::uint16_t> { 0x102 });
    contexts.clear();
    // The numbering goes on after 0x104 although 0x102 is free again. The picked 0x106 goes into
    // neither list, since pick itself records no owner.
    EXPECT_EQ(numbering.pick(taken), 0x106);
    // Wrapped: 0x100 is an object still, 0x102 was freed by the contexts.
    EXPECT_EQ(numbering.pick(taken), 0x102);
}

} // namespace
