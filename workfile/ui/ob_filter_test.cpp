// ob_filter_test.cpp: which objects the object filter passes, its texts and its dialog record.
#include "workfile/ui/ob_filter.h"

#include "core/objects/object.h"
#include "core/objects/type_codes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zolvin {
namespace {

// An object with a name and a type code.
class Thing : public object {
public:
    // Supplies the two values that accepts asks of an object, so a test can pair any name with any
    // type code.
    Thing(const char *name, int type) : name_(name), type_(type) {}
    const char *name() const override { return name_.c_str(); }
    int typeCode() const override { return type_; }

private:
    std::string name_;
    int type_;
};

// A filter set through its dialog record: the six class boxes and the name pattern.
ObFilter filterFromDialog(std::array<std::int32_t, 6> classes, const char *names,
                          const char *description = "")
{
    ObFilter filter;
    ObjectFilterTransfer record;
    // Loading first gives the record the filter's own query columns, which the helper doesn't set;
    // without it they would be applied as zeros.
    loadObjectFilterTransfer(filter, record);
    record.classChecks = classes;
    // Copies without a length check, so the texts given to this helper must stay within 255
    // characters.
    std::strcpy(record.namePattern.data(), names);
    std::strcpy(record.descriptionPattern.data(), description);
    applyObjectFilterTransfer(record, filter);
    return filter;
}

TEST(ObFilter, NewFilterAcceptsEverything)
{
    const ObFilter filter;
    EXPECT_TRUE(filter.acceptsAll());
    // The list includes types of no class; they pass because accept all answers before any flag is
    // read.
    for (const int type : {typeSeries, typeProgram, typeCoefList, typeMatVecList, typeUndefined})
        EXPECT_TRUE(filter.accepts(Thing("ANY", type))) << type;
    EXPECT_EQ(filter.describe(true).toStdString(), "");
    EXPECT_EQ(filter.displayText().toStdString(), "*");
    EXPECT_EQ(filter.queryColumn(0), 1);
    EXPECT_EQ(filter.queryColumn(4), 1);
    EXPECT_EQ(filter.queryColumn(5), 0);
}

TEST(ObFilter, UncheckingModelsHidesTypesOfNoClass)
{
    // The empty name text becomes "*", so the type flags alone decide in this test.
    const ObFilter filter = filterFromDialog({1, 1, 1, 1, 1, 0}, "");
    EXPECT_FALSE(filter.acceptsAll());
    EXPECT_TRUE(filter.accepts(Thing("X", typeSeries)));
    EXPECT_TRUE(filter.accepts(Thing("E", typeEquation)));
    // The model flag goes with its own box. The other three belong to no class and are set only
    // when all six boxes are checked, so one unchecked box hides them too.
    for (const int type : {typeModel, typeProgram, typeCoefList, typeMatVecList})
        EXPECT_FALSE(filter.accepts(Thing("P", type))) << type;
    EXPECT_EQ(filter.displayText().toStdString(), "- *"); // models no longer pass
}

TEST(ObFilter, NamePatternsIgnoreCaseAndTryEachWord)
{
    const ObFilter filter = filterFromDialog({1, 1, 1, 1, 1, 1}, "  a* b? ");
    EXPECT_EQ(filter.namePatterns().toStdString(), "A* B?");
    EXPECT_STREQ(filter.firstPattern(), "A*");
    EXPECT_EQ(filter.furtherPatternCount(), 1);
    EXPECT_TRUE(filter.accepts(Thing("AX", typeSeries)));
    EXPECT_TRUE(filter.accepts(Thing("ax", typeSeries)));
    EXPECT_TRUE(filter.accepts(Thing("B1", typeProgram))); // every class chosen: all types
    // "?" takes exactly one character, so "B?" matches "B1" but leaves the "2" of "B12" over.
    EXPECT_FALSE(filter.accepts(Thing("B12", typeSeries)));
    EXPECT_EQ(filter.displayText().toStdString(), "A* B?");

    const ObFilter empty = filterFromDialog({1, 1, 1, 1, 1, 1}, "   ");
    EXPECT_EQ(empty.namePatterns().toStdString(), "*"); // an empty edit is stored as "*"
    EXPECT_TRUE(empty.acceptsAll());
}

TEST(ObFilter, LongFirstPatternIsCutAndNotTriedAgain)
{
    const char *longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"; // 26 characters
    const ObFilter filter = filterFromDialog({1, 1, 1, 1, 1, 1}, longName);
    EXPECT_STREQ(filter.firstPattern(), "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_TRUE(filter.accepts(Thing("ABCDEFGHIJKLMNOPQRSTUVWX", typeSeries)));
    // The pattern kept has 24 characters and no "*", so it can't match a name of 26. The uncut
    // word is still in namePatterns(), but accepts skips word 0 and the further count is 0.
    EXPECT_FALSE(filter.accepts(Thing(longName, typeSeries)));
}

TEST(ObFilter, DescribeNamesPatternsAndTypes)
{
    const ObFilter filter = filterFromDialog({1, 1, 0, 0, 0, 0}, "x*");
    // The types appear in order of their codes, not in the order of the dialog's boxes, where
    // series comes first.
    EXPECT_EQ(filter.describe(true).toStdString(),
              "name matches \"x*\" and (type=sample or type=group or type=series)");
    EXPECT_EQ(filter.describe(false).toStdString(), "name matches \"x*\"");
    EXPECT_EQ(filter.displayText().toStdString(), "- X*");

    const ObFilter seriesOnly = filterFromDialog({1, 0, 0, 0, 0, 0}, "");
    // A single type stands without parentheses.
    EXPECT_EQ(seriesOnly.describe(true).toStdString(), "type=series");

    // The description pattern shows in the text but never decides what passes.
    const ObFilter described = filterFromDialog({1, 1, 1, 1, 1, 1}, "", "gdp*");
    // The description alone switches accept all off here. The program below still passes, because
    // six checked boxes set every type flag and the name pattern is "*".
    EXPECT_FALSE(described.acceptsAll());
    // The description stays in the upper case it is stored in, while describe puts name patterns
    // in lower case.
    EXPECT_EQ(described.describe(true).toStdString(), "description matches \"GDP*\"");
    EXPECT_TRUE(described.accepts(Thing("CPI", typeProgram)));
}

TEST(ObFilter, ClearTypesKeepsThePatterns)
{
    ObFilter filter;
    filter.setNamePatterns("x*");
    filter.clearTypes();
    // The name matches "X*", so it is the cleared series flag that turns the object away.
    EXPECT_FALSE(filter.accepts(Thing("X1", typeSeries)));
    filter.setClassTypes(ObjectClassKind::linearAlgebra, true);
    EXPECT_TRUE(filter.accepts(Thing("X1", typeScalar)));
    EXPECT_TRUE(filter.accepts(Thing("X1", typeCoef)));
    // The reverse case: the scalar flag is set again, but the name fails the pattern that
    // clearTypes kept.
    EXPECT_FALSE(filter.accepts(Thing("Y1", typeScalar)));
    EXPECT_FALSE(filter.accepts(Thing("X1", typeSeries)));
}

TEST(ObFilter, DialogRecordShowsTheFilter)
{
    ObFilter filter = filterFromDialog({0, 1, 0, 0, 1, 0}, "a* b?", "Gdp");
    ObjectFilterTransfer record;
    loadObjectFilterTransfer(filter, record);
    // The boxes survive the way through the type flags and back, because applying a class also
    // sets the code its box shows.
    EXPECT_EQ(record.classChecks, (std::array<std::int32_t, 6>{0, 1, 0, 0, 1, 0}));
    EXPECT_STREQ(record.namePattern.data(), "a* b?"); // shown in lower case
    // "Gdp" is stored as "GDP" and shown as "gdp", so the case typed by the user is not kept.
    EXPECT_STREQ(record.descriptionPattern.data(), "gdp");
    EXPECT_EQ(record.queryColumns, (std::array<std::int32_t, 6>{1, 0, 0, 0, 1, 0}));
}

// The answer the test dialog gives, and what it types before answering.
int dialogAnswer = 2;
// The runner is a plain function pointer and can't carry state of its own, so the test reads the
// resource name and sets the answer through these globals.
std::string dialogResource;
// Changes the record whatever it is going to answer, so the Cancel case shows that edits to the
// record don't reach the filter.
int answerDialog(const char *resourceName, ObjectFilterTransfer &record)
{
    dialogResource = resourceName;
    record.classChecks = {1, 0, 0, 0, 0, 0};
    std::strcpy(record.namePattern.data(), "gdp*");
    record.queryColumns[1] = 1;
    return dialogAnswer;
}

TEST(ObFilter, DialogCancelLeavesTheFilter)
{
    ObFilter filter;
    // Needs an empty runner slot, so it has to come before the installation below.
    EXPECT_EQ(runObjectFilterDialog(filter, nullptr), 0); // no dialog service: Cancel

    setObjectFilterDialogRunner(&answerDialog);
    dialogAnswer = 2;
    EXPECT_EQ(runObjectFilterDialog(filter, nullptr), 0);
    EXPECT_EQ(dialogResource, "ObjectFilter");
    EXPECT_TRUE(filter.acceptsAll());

    dialogAnswer = 1;
    EXPECT_EQ(runObjectFilterDialog(filter, "EasyQuery"), 1);
    // The runner is global to the process; removing it keeps later dialog calls from reaching this
    // test function.
    setObjectFilterDialogRunner(nullptr);
    EXPECT_EQ(dialogResource, "EasyQuery");
    EXPECT_EQ(filter.namePatterns().toStdString(), "GDP*");
    // Column 1 starts at 0 in a new filter, so the 1 can only have come from the dialog's record.
    EXPECT_EQ(filter.queryColumn(1), 1);
    EXPECT_TRUE(filter.accepts(Thing("GDP", typeSeries)));
    EXPECT_FALSE(filter.accepts(Thing("GDP", typeGroup)));
}

} // namespace
} // namespace zolvin
