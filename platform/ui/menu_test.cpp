// menu_test.cpp: menus as data and the resources built from the repository's resource file.
#include "platform/ui/resources.h"

#include "platform/draw/device_context.h"
#include "platform/ui/test_driver.h"

#include <gtest/gtest.h>

namespace zolvin::platform {
namespace {

TEST(Resources, ViewEqHoldsThePopupsByPosition)
{
    const std::optional<Menu> viewEq = loadMenu("ViewEq");
    ASSERT_TRUE(viewEq);
    EXPECT_EQ(viewEq->itemCount(), 92);
    ASSERT_NE(viewEq->popupAt(73), nullptr);
    EXPECT_EQ(viewEq->popupAt(73)->texts(),
              (std::vector<std::string>{"&Undo", "Cu&t", "&Copy", "&Paste", "&Delete", "&Find...",
                                        "&Replace...", "Find &Next"}));
    EXPECT_EQ(viewEq->popupAt(0)->itemAt(0)->text, "None available for this window");
    EXPECT_TRUE(viewEq->popupAt(0)->itemAt(0)->greyed);
    EXPECT_EQ(viewEq->popupAt(26)->itemCount(), 10);
    EXPECT_NE(viewEq->popupAt(26)->popupAt(9), nullptr); // "&View Options"
    EXPECT_NE(viewEq->popupAt(90)->findItem(1909), nullptr);
    EXPECT_EQ(viewEq->popupAt(91)->findItem(1909), nullptr);
    EXPECT_FALSE(loadMenu("NoSuchMenu"));
}

TEST(Resources, ModelWindowHasItsViewAndProcsPopups)
{
    // The model's View (8) and Procs (9) popups: 1000 + view code, Solve Model... 212 first.
    const Menu viewEq = *loadMenu("ViewEq");
    const Menu *view = viewEq.popupAt(8);
    const Menu *procs = viewEq.popupAt(9);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(procs, nullptr);
    for (const int id : {1000, 1001, 1002, 1006, 1032, 1031, 1009, 1007, 1080})
        EXPECT_NE(view->findItem(id), nullptr) << id;
    EXPECT_EQ(procs->itemAt(0)->id, 212);
    EXPECT_EQ(procs->itemAt(0)->text, "&Solve Model...");
    for (const int id : {1035, 1003, 1026, 1036, 1038, 1037, 1027, 1028, 1029, 1033, 1034})
        EXPECT_NE(procs->findItem(id), nullptr) << id;
}

TEST(Resources, EveryEstimatorsEquationWindowHasItsViewAndProcsPopups)
{
    // The popups an equation names by its estimator (LS and TSLS 12 and 5, none 28 and 29,
    // binary 27 and 42, ARCH 38 and 39, GMM 41 and 5, ordered 44 and 48, censored 45 and
    // 43, count 46 and 43), each with the items particular to its estimator.
    const Menu viewEq = *loadMenu("ViewEq");
    struct Case {
        int popup;
        std::vector<int> ids;    // items it must hold
        std::vector<int> absent; // items it must not hold
    };
    const std::vector<Case> cases = {
        {12, {1000, 1001, 1017, 1080}, {1024}},
        {27, {1000, 1001, 1004, 1024, 1027, 1028, 1036, 1080}, {1011, 1013, 1017}},
        {38, {1000, 1001, 1014, 1019, 1080}, {1017, 1011}},
        {41, {1000, 1001, 1004, 1010, 1080}, {1017}},
        {44, {1000, 1001, 1027, 1028, 1080}, {1024, 1013}},
        {45, {1000, 1001, 1024, 1080}, {1027, 1028, 1013}},
        {46, {1000, 1001, 1028, 1080}, {1024, 1027}},
        {5, {204, 1021, 1018, 1022, 1033}, {}},
        {39, {204, 1020, 1021}, {1034}},
        {42, {204, 1021, 1043, 1044}, {1020, 1034}},
        {43, {204, 1021}, {1020, 1034}},
        {48, {204, 1021, 1034, 1035}, {1020}}};
    for (const Case &expected : cases) {
        const Menu *popup = viewEq.popupAt(expected.popup);
        ASSERT_NE(popup, nullptr) << expected.popup;
        for (const int id : expected.ids)
            EXPECT_NE(popup->findItem(id), nullptr) << expected.popup << " " << id;
        for (const int id : expected.absent)
            EXPECT_EQ(popup->findItem(id), nullptr) << expected.popup << " " << id;
    }
}

TEST(Resources, CommandsStringsTemplatesAndBitmaps)
{
    const std::optional<Menu> commands = loadMenu("Commands");
    ASSERT_TRUE(commands);
    EXPECT_EQ(commands->texts(),
              (std::vector<std::string>{"&File", "&Edit", "&Objects", "&View", "&Procs", "&Quick",
                                        "O&ptions", "&Window"}));
    EXPECT_NE(commands->findItem(24310), nullptr);
    // Strings keep their bars and semicolons.
    EXPECT_EQ(loadString(817), "TSD File(*.tsd)|*.tsd|");
    EXPECT_EQ(loadString(818)->substr(0, 45), "Zolvin Databases & Links(*.zdb)|*.zdb;|All Da");
    EXPECT_EQ(loadString(865), "View Objects Print Name Cut Copy Paste Find Replace");
    EXPECT_FALSE(loadString(799));
    for (int id : {800, 826, 850, 874})
        EXPECT_TRUE(loadString(id)) << id;

    const DialogTemplate *question = findDialogTemplate("YANCQuestion");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->caption, "Zolvin");
    ASSERT_EQ(question->buttons().size(), 4u);
    EXPECT_EQ(question->buttons()[1]->id, 160);
    EXPECT_EQ(question->buttons()[1]->text, "Yes to &All");
    EXPECT_NE(question->control(101), nullptr);
    EXPECT_EQ(findDialogTemplate("ErrorBox")->caption, "Error Message");

    EXPECT_EQ(bitmapNames().size(), 26u);
    EXPECT_EQ(bitmapNames().front(), "SERIES_BM");
    EXPECT_EQ(bitmapSize("SP_BM"), (Size{400, 250}));
    EXPECT_FALSE(bitmapSize("NONE_BM"));
}

// A registered template replaces the file's of the same name, whether the file's was looked up
// before the registration or not; a name in neither is no template. No other test of this
// program shows these two templates of the file.
TEST(Resources, RegisteredTemplateReplacesTheFilesOfItsName)
{
    struct Case {
        const char *name;
        bool lookedUpFirst;
    };
    for (const Case &c : {Case{"PoolFileIO", false}, Case{"MatrixFileIO", true}}) {
        SCOPED_TRACE(c.name);
        if (c.lookedUpFirst)
            ASSERT_NE(findDialogTemplate(c.name), nullptr);
        DialogTemplate replacement{c.name, "Replaced", {100, 50}, {}};
        registerDialogTemplate(replacement);
        const DialogTemplate *found = findDialogTemplate(c.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->caption, "Replaced");
        EXPECT_EQ(found->size, (Size{100, 50}));
        EXPECT_TRUE(found->controls.empty()); // the file's has controls
    }
    EXPECT_EQ(findDialogTemplate("NoSuchTemplate"), nullptr);
    const std::optional<AcceleratorTable> keys = loadAccelerators("FileCommands");
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->entries.size(), 5u);
    EXPECT_FALSE(loadAccelerators("NoSuchTable"));
}

TEST(Resources, ObjectBitmapsArePicturesOfTheirSizeDrawnAsRunsOfOneColour)
{
    // Every bitmap has its rows, each as wide as the bitmap: the object pictures 15 x 12, the
    // splash picture 400 x 250.
    for (const std::string &name : bitmapNames()) {
        const std::vector<std::string> *rows = bitmapPixels(name);
        ASSERT_NE(rows, nullptr) << name;
        const Size size = *bitmapSize(name);
        const Size expected = name == "SP_BM" ? Size{400, 250} : Size{15, 12};
        EXPECT_EQ(size, expected) << name;
        if (name == "BLANK_BM") {
            EXPECT_TRUE(rows->empty());
            continue;
        }
        ASSERT_EQ(static_cast<int>(rows->size()), size.height) << name;
        for (const std::string &row : *rows)
            EXPECT_EQ(static_cast<int>(row.size()), size.width) << name;
    }
    // The series picture: an axis down the left, a red line, the axis along row 10.
    RecordingDevice device;
    ASSERT_TRUE(drawBitmap(device, "SERIES_BM", {100, 50}));
    const std::vector<DrawCommand> &fills = device.commands();
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.front().kind, DrawKind::fillRect);
    EXPECT_EQ(fills.front().rect, (Rect{100, 51, 101, 52}));
    EXPECT_EQ(fills.front().brush.colour, rgb(0, 0, 0));
    EXPECT_EQ(fills.back().rect, (Rect{100, 60, 115, 61})); // one run of 15 black pixels
    int red = 0;
    for (const DrawCommand &fill : fills)
        red += fill.brush.colour == rgb(192, 0, 0) ? fill.rect.width() : 0;
    EXPECT_EQ(red, 14);
    // The splash picture covers its whole area: no pixel is left to the background.
    RecordingDevice splash;
    ASSERT_TRUE(drawBitmap(splash, "SP_BM", {0, 0}));
    long long covered = 0;
    for (const DrawCommand &fill : splash.commands())
        covered += static_cast<long long>(fill.rect.width()) * fill.rect.height();
    EXPECT_EQ(covered, 400 * 250);
    RecordingDevice none;
    EXPECT_FALSE(drawBitmap(none, "NONE_BM", {0, 0}));
    EXPECT_TRUE(drawBitmap(none, "BLANK_BM", {0, 0}));
    EXPECT_TRUE(none.commands().empty());
}

TEST(Menu, PopupsItemsAndStates)
{
    Menu bar = *loadMenu("Commands");
    const Menu viewEq = *loadMenu("ViewEq");
    // Swapping the View popup as a frame does: remove at 3, insert another there.
    ASSERT_TRUE(bar.removeAt(3));
    bar.insertPopup(3, "&View", *viewEq.popupAt(73));
    EXPECT_EQ(bar.itemAt(3)->text, "&View");
    EXPECT_EQ(bar.popupAt(3)->itemCount(), 8);
    // The copy is apart from its source.
    bar.greyItem(24321, true);
    EXPECT_TRUE(bar.isGreyed(24321));
    EXPECT_FALSE(viewEq.isGreyed(24321));
    bar.greyItem(24321, false);
    EXPECT_FALSE(bar.isGreyed(24321));
    EXPECT_TRUE(bar.checkItem(246, true));
    EXPECT_TRUE(bar.isChecked(246));
    EXPECT_FALSE(bar.checkItem(12345, true));

    Menu *file = bar.popupAt(0);
    file->appendItem(1400, "&0 c:\\data\\demo.zf1");
    file->appendItem(1401, "&1 other.zf1");
    EXPECT_TRUE(file->removeItem(1400));
    EXPECT_FALSE(file->removeItem(1400));
    EXPECT_EQ(file->itemAt(file->itemCount() - 1)->id, 1401);
    EXPECT_FALSE(bar.removeAt(40));

    // By position, a popup entry greys as an item does; past the end nothing changes.
    Menu *quick = bar.popupAt(5);
    EXPECT_TRUE(quick->greyItemAt(3, true));
    EXPECT_TRUE(quick->itemAt(3)->greyed);
    EXPECT_NE(quick->popupAt(3), nullptr);
    EXPECT_FALSE(quick->greyItemAt(quick->itemCount(), true));
    EXPECT_FALSE(quick->greyItemAt(-1, true));
}

// A frame that greys Paste whenever its Edit popup opens.
class GreyingFrame : public FrameWindow {
public:
    GreyingFrame() : FrameWindow("Zolvin", *loadMenu("Commands")) {}
    std::vector<int> opened;

protected:
    void EvInitMenu(Menu &menu) override { opened.push_back(-1); }
    void EvInitMenuPopup(Menu &popup, int position, bool) override
    {
        opened.push_back(position);
        popup.greyItem(24324, true);
    }
};

TEST(Menu, OpeningAPopupSendsTheInitEventsFirst)
{
    TestDriver driver;
    GreyingFrame frame;
    ASSERT_TRUE(frame.Create());
    Menu *edit = frame.openMenuPopup(1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(frame.opened, (std::vector<int>{-1, 1}));
    EXPECT_TRUE(frame.menuBar().isGreyed(24324));
    EXPECT_EQ(frame.openMenuPopup(20), nullptr);
}

} // namespace
} // namespace zolvin::platform
