// class_attributes_test.cpp: the registry of attribute records and button bars.
#include "core/objects/class_attributes.h"

#include "core/objects/button_bar.h"
#include "core/objects/keyword.h"

#include <gtest/gtest.h>

namespace zolvin {
namespace {

// Exercises button bar copying and the registry's life cycle: defaults, registration, lookup and
// release. The registry is shared by the whole process, so each test that registers something ends
// with a release, and the matrix test counts on starting unregistered. The keyword table is the
// exception: it stays behind in the text record.
TEST(ButtonBar, CopiesIdsUpToTheEndMarkAndSkipsGapsAsButtons)
{
    // The 0 at index 4 ends the copy, so 555 is dropped. Four entries remain, and without the gap
    // they give three button ids.
    const int ids[] = {471, 1226, ButtonBar::gapId, 229, 0, 555};
    const ButtonBar bar(ids, 864);
    EXPECT_EQ(bar.count(), 4);
    EXPECT_EQ(bar.labelStringId(), 864);
    EXPECT_EQ(bar.buttonIds(), (std::vector<int>{471, 1226, 229}));
}

TEST(ClassAttributes, RegisteredRecordsReplaceTheDefaultsUntilReleased)
{
    NobAttr &matrix = classAttributes(AttributeClassKind::matrix);
    EXPECT_EQ(matrix.fileFilterStringId, 810);
    EXPECT_FALSE(areClassAttributesRegistered());

    // The record stores the addresses of these two locals, so it has to be released before they go
    // out of scope.
    bool warn = true;
    bool oneUntitled = false;
    const int ids[] = {471, 0};
    NobAttr record;
    record.buttonBar = std::make_shared<ButtonBar>(ids, 853);
    record.fileFilterStringId = 803;
    record.defaultExtension = ".dbm";
    record.untitledWindow = &untitledWindowCell(UntitledWindowKind::matrix);
    record.closeOptions = {&warn, &oneUntitled};
    registerClassAttributes(AttributeClassKind::matrix, std::move(record));

    // The class keeps its reference: the record's content changed in place.
    EXPECT_TRUE(areClassAttributesRegistered());
    EXPECT_EQ(&matrix, &classAttributes(AttributeClassKind::matrix));
    EXPECT_EQ(matrix.fileFilterStringId, 803);
    EXPECT_STREQ(matrix.defaultExtension, ".dbm");
    EXPECT_EQ(matrix.buttonBar->labelStringId(), 853);
    EXPECT_TRUE(*matrix.closeOptions.warnBeforeClosing);

    releaseClassAttributes();
    EXPECT_FALSE(areClassAttributesRegistered());
    EXPECT_EQ(matrix.fileFilterStringId, 810);
    EXPECT_EQ(matrix.buttonBar, nullptr);
    EXPECT_EQ(matrix.untitledWindow, nullptr);
}

TEST(ClassAttributes, KeywordTablesStayWithTheirClassAcrossRegistration)
{
    // Static because the text record still points at this table after the release and after the
    // test returns.
    static const KeywordEntry keywords[] = {{"TEXT", 0, 0}, {nullptr, -1, 0}};
    EXPECT_EQ(classAttributes(AttributeClassKind::text, keywords).keywords, keywords);
    // Left without a keyword table, so registering it takes the path that keeps the slot's earlier
    // one.
    NobAttr record;
    record.fileFilterStringId = 809;
    registerClassAttributes(AttributeClassKind::text, std::move(record));
    EXPECT_EQ(classAttributes(AttributeClassKind::text).keywords, keywords);
    releaseClassAttributes();
    EXPECT_EQ(classAttributes(AttributeClassKind::text).keywords, keywords);
}

TEST(ClassAttributes, DatabasesOfStorageKindOneOrTwoTakeTheCachedRecord)
{
    const struct {
        int storageKind;
        AttributeClassKind expected;
    } cases[] = {{0, AttributeClassKind::database},
                 {1, AttributeClassKind::cachedDatabase},
                 {2, AttributeClassKind::cachedDatabase},
                 {3, AttributeClassKind::database}};
    // Compares addresses, not contents, since unregistered records of different kinds can look
    // alike.
    for (const auto &c : cases)
        EXPECT_EQ(&databaseAttributes(c.storageKind), &classAttributes(c.expected))
            << c.storageKind;
}

TEST(ClassAttributes, ViewBarsAreFoundByTheirLabelString)
{
    const int ids[] = {229, 0};
    registerViewButtonBars(
        {std::make_shared<ButtonBar>(ids, 863), std::make_shared<ButtonBar>(ids, 862)});
    ASSERT_NE(viewButtonBar(862), nullptr);
    EXPECT_EQ(viewButtonBar(862)->labelStringId(), 862);
    EXPECT_EQ(viewButtonBar(852), nullptr);
    // Empties the view bars too, although no class record was registered in this test.
    releaseClassAttributes();
    EXPECT_TRUE(viewButtonBars().empty());
}

} // namespace
} // namespace zolvin
