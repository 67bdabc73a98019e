// qt_file_dialog_test.cpp: the desktop's file dialog: its title, filters, start folder and check
// box as asked; a typed name and Enter give the whole path, Cancel nothing.
#include "platform/ui/qt/qt_file_dialog.h"

#include "graph/sample_sheets.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/qt/qt_test_desktop_internal.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

using namespace zolvin::platform;

namespace {

FileDialogRequest saveRequest(const std::string &folder)
{
    FileDialogRequest request;
    request.isOpen = false;
    request.title = "SaveAs";
    request.startFolder = folder;
    request.filters = {{"Text-ASCII(*.*)", "*.*"}, {"Program(*.prg)", "*.prg"}};
    return request;
}

// Runs the step on the open file dialog once Qt's dialog loop runs.
void onDialog(std::function<void(QFileDialog &)> step)
{
    QTimer::singleShot(0, [step] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        step(*dialog);
    });
}

TEST(QtFileDialogs, ShowsTheRequestAndGivesTheTypedNameWhole)
{
    testDesktop();
    ScratchFolder folder;
    QString title;
    QStringList filters;
    QString checkBox;
    QString selectedFilter;
    onDialog([&](QFileDialog &dialog) {
        title = dialog.windowTitle();
        filters = dialog.nameFilters();
        if (auto *box = dialog.findChild<QCheckBox *>("2090"))
            checkBox = box->text();
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), folder.path());
        dialog.selectNameFilter(dialog.nameFilters().at(1));
        selectedFilter = dialog.selectedNameFilter();
        dialog.findChild<QCheckBox *>("2090")->setChecked(true);
        dialog.findChild<QLineEdit *>("fileNameEdit")->setText("my notes");
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    QtFileDialogs dialogs;
    const FileDialogResult result = dialogs.runFileDialog(saveRequest(folder.path()));
    EXPECT_EQ(title.toStdString(), "SaveAs");
    EXPECT_EQ(filters, (QStringList{"Text-ASCII(*.*) (*)", "Program(*.prg) (*.prg)"}));
    EXPECT_EQ(checkBox.toStdString(), "Update &default directory");
    ASSERT_TRUE(result.accepted);
    ASSERT_EQ(result.paths.size(), 1u);
    EXPECT_EQ(result.paths[0], folder.path() + "/my notes");
    EXPECT_EQ(result.filterIndex, 2) << selectedFilter.toStdString();
    EXPECT_TRUE(result.updateDefaultDirectory);
}

TEST(QtFileDialogs, CancelGivesNothing)
{
    testDesktop();
    ScratchFolder folder;
    onDialog([](QFileDialog &dialog) { dialog.reject(); });
    QtFileDialogs dialogs;
    const FileDialogResult result = dialogs.runFileDialog(saveRequest(folder.path()));
    EXPECT_FALSE(result.accepted);
    EXPECT_TRUE(result.paths.empty());
}

// The dialog as the desktop draws it matches its reference picture: at most
// 0.5 % of its pixels differ by more than 48 in a channel (the scratch
// folder's name in the folder box differs between runs). With
// ZOLVIN_KEEP_PICTURES set the picture is kept in that folder.
TEST(QtFileDialogs, LooksLikeItsReferencePicture)
{
    testDesktop();
    ScratchFolder start;
    ScratchFolder pictures;
    const std::string shot = pictures.file("file_dialog.png");
    bool grabbed = false;
    onDialog([&](QFileDialog &dialog) {
        dialog.resize(640, 420);
        grabbed = dialog.grab().save(QString::fromStdString(shot), "PNG");
        dialog.reject();
    });
    FileDialogRequest request = saveRequest(start.path());
    request.startName = "notes.txt";
    QtFileDialogs dialogs;
    (void)dialogs.runFileDialog(request);
    ASSERT_TRUE(grabbed);
    if (const char *keep = std::getenv("ZOLVIN_KEEP_PICTURES"))
        std::filesystem::copy_file(shot, std::string(keep) + "/file_dialog.png",
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string reference =
        std::string(ZOLVIN_SOURCE_DIR) + "/tests/gui/windows/file_dialog.png";
    std::string message;
    const double share = zolvin::pictureDifferenceShare(
        shot, reference, pictures.file("file_dialog_difference.png"), message);
    EXPECT_GE(share, 0.0) << message;
    EXPECT_LE(share, 0.005) << message;
}

} // namespace
