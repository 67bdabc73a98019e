// unit_root_table_image.cpp: urctab.bin placed in the program's read-only data by the
// assembler, so that the program needs no file beside it.
#include "stats/unitroot/tables/unit_root_table_image.h"

namespace zolvin {

// The build passes the table's path (ZOLVIN_UNIT_ROOT_TABLE_PATH) and the README's digest
// (ZOLVIN_UNIT_ROOT_TABLE_SHA256); CMake rebuilds this file when the table changes.
asm(".pushsection .rodata\n"
    ".balign 16\n"
    ".hidden zolvinUnitRootTableBegin\n"
    ".hidden zolvinUnitRootTableEnd\n"
    "zolvinUnitRootTableBegin:\n"
    ".incbin \"" ZOLVIN_UNIT_ROOT_TABLE_PATH "\"\n"
    "zolvinUnitRootTableEnd:\n"
    ".popsection\n");

extern "C" const unsigned char zolvinUnitRootTableBegin[];
extern "C" const unsigned char zolvinUnitRootTableEnd[];

std::span<const unsigned char> unitRootTableImage()
{
    return {zolvinUnitRootTableBegin, zolvinUnitRootTableEnd};
}

std::string_view unitRootTableImageSha256()
{
    return ZOLVIN_UNIT_ROOT_TABLE_SHA256;
}

} // namespace zolvin
