// memory_report_test.cpp: the memory report's lines and the figures behind them.
#include "core/memory/memory_report.h"

#include "core/memory/object_allocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolvin {
namespace {

TEST(MemoryReport, TextHasTheLabelsInOrder)
{
    // Filled in by hand, without any allocator, so the expected text is the same in both builds.
    MemoryFigures figures;
    figures.heapSize = 1000000;
    figures.addressSpaceInUse = 90000;
    figures.freeBytes = 8192;
    figures.rangeCount = 3;
    figures.freeRangeCount = 1;
    // The values follow the order of the fields: ranges, address space, committed, used, free,
    // chunks, free chunks. They need not add up across the groups, because the report prints each
    // total as it is given.
    figures.whole = {2, 81808, 12288, 5000, 300, 12, 2};
    figures.string = {1, 65536, 4096, 900, 100, 7, 1};
    figures.object = {0, 0, 0, 0, 0, 0, 0};
    figures.overhead = {1, 16384, 16384, 0, 0, 0, 0};
    figures.blockArrays = 1;
    // Has both an owner and the block array flag, which must print as the name followed by "(Block
    // Array)" with no memory or object lines.
    RangeFigures table;
    table.ownerName = "String";
    table.isBlockArray = true;
    table.start = 4096;
    table.size = 16384;
    table.committed = 16384;
    // The owner name stays empty, since a free range prints "Free" in its place.
    RangeFigures free;
    free.isFree = true;
    // The three ranges lie end to end: 4096 + 16384 = 20480, and 20480 + 8192 = 28672.
    free.start = 20480;
    free.size = 8192;
    RangeFigures block;
    block.ownerName = "String";
    block.start = 28672;
    block.size = 65536;
    block.committed = 4096;
    block.used = 900;
    block.free = 100;
    block.chunks = 7;
    block.freeChunks = 1;
    figures.ranges = {table, free, block};

    // The rules are 52 equals signs.
    // clang-format off
    const std::string expected =
        "Total Address Space: \t1000000\n"
        "Address Space In Use: \t81808\n" // 90000 - 8192
        "Committed Memory:    \t12288\n"
        "Committed Mem In Use: \t4700\n" // 5000 - 300
        "====================================================\n"
        "Block Allocation\n"
        "        Blocks    -  Allocated: 3,  Free: 1\n"
        "        AdSpace - Allocated: 90000,  Free: 8192\n"
        "====================================================\n"
        "Allocation within 2 Blocks\n"
        "        Address Space: 81808,  Committed: 12288\n"
        "        Memory  -  Allocated : 5000,  Used: 4700,  Free: 300\n"
        "        Objects  -  Allocated: 12,  Used: 10,  Free: 2\n"
        "   String Allocation within 1 Blocks\n"
        "        Address Space: 65536,  Committed: 4096\n"
        "        Memory  -  Allocated : 900,  Used: 800,  Free: 100\n"
        "        Objects  -  Allocated: 7,  Used: 6,  Free: 1\n"
        "   Object Allocation within 0 Blocks\n"
        "        Address Space: 0,  Committed: 0\n"
        "        Memory  -  Allocated : 0,  Used: 0,  Free: 0\n"
        "        Objects  -  Allocated: 0,  Used: 0,  Free: 0\n"
        "   Allocator Overhead within 1 Blocks\n"
        "        Address Space: 16384,  Committed: 16384\n"
        "        Block Arrays : 1\n"
        "====================================================\n"
        "\nBlock 0 : String (Block Array)\n"
        "        Location: 4096 - 20479\n" // 4096 + 16384 - 1
        "        Address Space: 16384, Committed 16384\n"
        "\nBlock 1 : Free\n"
        "        Location: 20480 - 28671\n"
        "        Address Space: 8192, Committed 0\n"
        "\nBlock 2 : String\n"
        "        Location: 28672 - 94207\n"
        "        Address Space: 65536, Committed 4096\n"
        "        Memory - Allocated: 900,  Free 100\n"
        "        Objects - Allocated: 7,  Free: 1\n";
    // clang-format on
    EXPECT_EQ(memoryReportText(figures).toStdString(), expected);
}

// The object totals' fields, for comparing two reports.
std::vector<std::int64_t> objectFields(const MemoryFigures& figures)
{
    const MemoryTotals& t = figures.object;
    // The order is that of the struct, and committedField in the test below relies on committed
    // being at index 2. The casts are needed because braces do not allow narrowing from
    // std::size_t.
    return {t.ranges,
            static_cast<std::int64_t>(t.addressSpace),
            static_cast<std::int64_t>(t.committed),
            t.used,
            t.free,
            t.chunks,
            t.freeChunks};
}

TEST(MemoryReport, FiguresFollowAThousandSmallObjects)
{
    // Declared before the allocators that take ranges from it, so it is destroyed after they have
    // given them back.
    VMemAllocator space(64 << 20, 1024);
    // Serves no request here: its chunk count must stay the same while the objects come and go.
    // Being made first, it also owns the first range of the list.
    MultiBlockListAllocator strings(space, "String", 0x10000, 8, 32, 16);
    ZolvinObjectAllocator objects(space);
    // The later checks compare with this copy, because the allocators hold tables and first blocks
    // before any object is made.
    const MemoryFigures before = collectMemoryFigures(space);

    std::vector<void*> blocks;
    for (int index = 0; index < 1000; ++index)
        blocks.push_back(objects.allocate(100));
    const MemoryFigures during = collectMemoryFigures(space);
    // Freeing every second object first leaves holes between objects still in use; the second pass
    // then frees the ones between, so in the pool build chunks have to merge on both sides.
    for (std::size_t index = 0; index < blocks.size(); index += 2)
        objects.free(blocks[index]);
    for (std::size_t index = 1; index < blocks.size(); index += 2)
        objects.free(blocks[index]);
    const MemoryFigures after = collectMemoryFigures(space);

    const MemoryTotals& held = during.object;
    // Free chunks are part of the chunk count, so they are subtracted on both sides to compare
    // only the chunks handed out.
    EXPECT_EQ(held.chunks - held.freeChunks,
              before.object.chunks - before.object.freeChunks + 1000);
    // Freed, the objects' block keeps at most its spare pages committed; the
    // rest is as before.
    constexpr std::size_t committedField = 2;
    // Not const, because its committed field is overwritten below once it has been checked by
    // itself.
    std::vector<std::int64_t> afterFields = objectFields(after);
    const std::vector<std::int64_t> beforeFields = objectFields(before);
    const auto spare = static_cast<std::int64_t>(SingleBlockListAllocator::spareBytesKept);
    EXPECT_GE(afterFields[committedField], beforeFields[committedField]);
    // The allowance is 32 * 4096 = 131072 bytes, what a block may keep committed past its end
    // mark.
    EXPECT_LE(afterFields[committedField], beforeFields[committedField] + spare);
    // With this field made equal, one comparison covers the other six, among them the number of
    // ranges: the block added for the objects must be gone again.
    afterFields[committedField] = beforeFields[committedField];
    EXPECT_EQ(afterFields, beforeFields);
    EXPECT_EQ(during.string.chunks, before.string.chunks);
    EXPECT_GE(after.whole.committed, before.whole.committed);
    // The same allowance holds for the whole, as nothing but the objects' memory changed between
    // the two copies.
    EXPECT_LE(after.whole.committed, before.whole.committed + static_cast<std::size_t>(spare));
    // Pointers, so that the loop does not copy the figures with their lists of ranges.
    for (const MemoryFigures* figures : {&before, &during, &after}) {
        // The groups add up to the whole.
        EXPECT_EQ(figures->whole.ranges,
                  figures->string.ranges + figures->object.ranges + figures->overhead.ranges);
        // Holds because this private address space serves only the "String" pool and the object
        // allocator, so no range falls outside the three groups.
        EXPECT_EQ(figures->whole.addressSpace, figures->string.addressSpace +
                                                   figures->object.addressSpace +
                                                   figures->overhead.addressSpace);
        // The count of ranges includes the free ones, the totals do not.
        EXPECT_EQ(figures->rangeCount - figures->freeRangeCount, figures->whole.ranges);
        if (!usesMallocAllocator) {
            // Ranges leave no gaps: those in use and the free ones together reach from the heap
            // start to the end of the last range.
            EXPECT_EQ(figures->whole.addressSpace + figures->freeBytes, figures->addressSpaceInUse);
        }
    }
    if (usesMallocAllocator) {
        // Each block holds 100 bytes and its 16-byte header.
        EXPECT_EQ(held.used - before.object.used, 116000);
        // The remaining checks need chunks with boundary tags and a list of ranges, which the
        // malloc build does not have.
        return;
    }
    // Chunks of round-up(100 + 24, 16) = 128 bytes; 1000 of them need 2 blocks
    // of 64 KB ((65536 - 24) / 128 = 511 per block).
    EXPECT_EQ(held.used - held.free - (before.object.used - before.object.free), 128000 + 16);
    // The first block takes 511 of the objects and an added one the other 489. The added block
    // also accounts for the 16 bytes above: the offset of its first chunk counts as used.
    EXPECT_EQ(held.ranges, before.object.ranges + 1);
    // The report lists every range; the pools' tables are block arrays.
    EXPECT_EQ(static_cast<int>(during.ranges.size()), during.rangeCount);
    // One table belongs to the string pool made above, the other three to the object allocator.
    EXPECT_EQ(during.blockArrays, 4);
    // A pool makes its table before its first block, so the table of the pool made first has the
    // lowest address.
    EXPECT_EQ(before.ranges.front().ownerName, "String");
    EXPECT_TRUE(before.ranges.front().isBlockArray);
}

TEST(MemoryReport, ProgramReportStartsWithTheTotals)
{
    const std::string text = memoryReportText().toStdString();
    // Searching backwards from position 0 can match only at the very start of the text.
    EXPECT_EQ(text.rfind("Total Address Space: \t", 0), 0u);
    // The leading newline ties the label to the start of a line. Only labels are checked, since
    // the program's own figures vary from run to run.
    EXPECT_NE(text.find("\n   Object Allocation within "), std::string::npos);
    EXPECT_NE(text.find("\n        Block Arrays : "), std::string::npos);
    if (!usesMallocAllocator) {
        // The newline right after the name picks out a block of the pool, because the line of its
        // table goes on with "(Block Array)".
        EXPECT_NE(text.find(" : Object Small\n"), std::string::npos);
        EXPECT_NE(text.find(" : String (Block Array)\n"), std::string::npos);
    }
}

} // namespace
} // namespace zolvin
