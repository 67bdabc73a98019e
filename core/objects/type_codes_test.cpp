// type_codes_test.cpp: tests of the type names and the type filter.
#include "core/objects/type_codes.h"

#include <gtest/gtest.h>

namespace zolvin {
namespace {

// Two tables of fixed cases run through typeName and typeFilterAccepts. Each failure message
// carries the case's inputs, because the checks of a table share one line in a loop.
TEST(TypeCodes, NamesByCode)
{
    struct Case {
        int code;
        const char *name;
    };
    // Rows sit on both sides of each gap (14 and 15, 31 and 32, 45 and 46), so a shifted table
    // entry or a wrong bound shows.
    const Case cases[] = {
        {0, "OBJECT"},  {11, "STRING"},    {14, "LOGL"},       {15, ""},
        {25, ""},       {29, ""},          {31, ""},           {32, "DATABASE"},
        {35, "SCALAR"}, {36, "MATRIX"},    {39, "MATVECLIST"}, {41, "MATRIX"},
        {44, "SERIES"}, {45, "UNDEFINED"}, {46, ""},           {-1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(typeName(c.code), c.name) << c.code;
}

TEST(TypeCodes, FilterAcceptsFamilies)
{
    struct Case {
        int filter;
        int code;
        bool accepted;
    };
    // The filter is one-sided: {12, 44} passes, but {44, 38} fails because 44 heads no family.
    const Case cases[] = {
        {0, 3, true},   {0, 45, true},   {3, 3, true},    {3, 4, false},   {36, 36, true},
        {36, 37, true}, {36, 38, true},  {36, 40, true},  {36, 42, true},  {36, 44, true},
        {36, 45, true}, {36, 35, false}, {36, 11, false}, {12, 12, true},  {12, 44, true},
        {12, 38, true}, {12, 42, false}, {44, 38, false}, {38, 44, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(typeFilterAccepts(c.filter, c.code), c.accepted) << c.filter << " " << c.code;
}

} // namespace
} // namespace zolvin
