// qt_modal_grab_test.cpp: the picture of a modal dialog is taken once the dialog has settled,
// a page chosen by the answer included; one that never settles is dismissed unpictured and
// the grab fails with the reason.
#include "platform/ui/qt/qt_modal_grab.h"

#include "platform/testing/scratch_folder.h"
#include "platform/ui/qt/qt_test_desktop_internal.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace zolvin::platform;

namespace {

// A square that keeps repainting itself red for a while after it is first shown (for ever
// when the while is negative), then paints itself green and rests: what a widget looks like
// while its dialog is still being laid out and painted, and once it is done.
class SettlingSwatch final : public QWidget {
public:
    SettlingSwatch(int busyMilliseconds, QWidget *parent)
        : QWidget(parent), busyMilliseconds_(busyMilliseconds)
    {
    }

protected:
    void showEvent(QShowEvent *) override
    {
        if (!shownFor_.isValid())
            shownFor_.start();
    }
    void paintEvent(QPaintEvent *) override
    {
        const bool resting = busyMilliseconds_ >= 0 && shownFor_.isValid() &&
                             shownFor_.elapsed() >= busyMilliseconds_;
        QPainter(this).fillRect(rect(), resting ? Qt::green : Qt::red);
        if (!resting)
            QTimer::singleShot(0, this, [this] { update(); });
    }

private:
    int busyMilliseconds_;
    QElapsedTimer shownFor_;
};

// The pure red and pure green pixels of a picture.
struct SwatchPixels {
    int red = 0;
    int green = 0;
};

SwatchPixels swatchPixels(const QImage &image)
{
    SwatchPixels counted;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            counted.red += pixel == qRgb(255, 0, 0);
            counted.green += pixel == qRgb(0, 255, 0);
        }
    return counted;
}

// A main window's picture: white, larger than the dialogs of these tests.
bool whiteMainPicture(const std::string &path, std::string &reason)
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (image.save(QString::fromStdString(path), "PNG"))
        return true;
    reason = "cannot write " + path;
    return false;
}

// A dialog with a Cancel button that rejects it and, on the tab of the page (from 1; 0: on
// the dialog itself), a swatch busy for the time given.
struct SwatchDialog {
    QDialog window;

    SwatchDialog(int page, int busyMilliseconds)
    {
        window.setFixedSize(240, 200);
        window.move(20, 20);
        QWidget *holder = &window;
        if (page > 0) {
            auto *tabs = new QTabWidget(&window);
            tabs->setGeometry(4, 4, 232, 150);
            for (int index = 1; index <= page; ++index) {
                auto *area = new QWidget;
                tabs->addTab(area, QString("Page %1").arg(index));
                holder = area;
            }
        }
        auto *swatch = new SettlingSwatch(busyMilliseconds, holder);
        swatch->setObjectName("swatch");
        swatch->setGeometry(10, 10, 40, 40);
        auto *cancel = new QPushButton("Cancel", &window);
        cancel->setGeometry(150, 165, 80, 26);
        QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    }
};

TEST(ModalGrabTest, PicturesTheDialogOnlyOnceEveryWidgetHasSettled)
{
    (void)testDesktop();
    // A swatch still repainting for 300 ms after it is shown: on the dialog from its start,
    // and on the second page, shown by the answer once the first page has settled.
    const struct {
        const char *name;
        int page;
        const char *answer;
    } cases[] = {{"on the dialog", 0, "Cancel"}, {"on the page shown", 2, "page=2 Cancel"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string path = folder.file("grab.png");
        SwatchDialog dialog(c.page, 300);
        ModalGrab grab;
        bool dismissed = false;
        grab.arm(whiteMainPicture, path, c.answer, [&dismissed] { dismissed = true; });
        EXPECT_EQ(dialog.window.exec(), QDialog::Rejected);
        EXPECT_TRUE(dismissed);
        EXPECT_FALSE(grab.pending());
        EXPECT_EQ(grab.takeFailure(), "");
        const QImage picture(QString::fromStdString(path));
        ASSERT_FALSE(picture.isNull());
        const SwatchPixels pixels = swatchPixels(picture);
        EXPECT_EQ(pixels.red, 0);
        EXPECT_EQ(pixels.green, 40 * 40);
    }
}

TEST(ModalGrabTest, ADialogThatNeverSettlesIsDismissedUnpicturedAndTheGrabFails)
{
    (void)testDesktop();
    ScratchFolder folder;
    const std::string path = folder.file("grab.png");
    SwatchDialog dialog(0, -1);
    ModalGrab grab;
    bool dismissed = false;
    grab.arm(whiteMainPicture, path, "Cancel", [&dismissed] { dismissed = true; });
    EXPECT_EQ(dialog.window.exec(), QDialog::Rejected);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(grab.takeFailure(),
              path + ": the popup or dialog did not settle in 250 looks (its QWidget swatch "
                     "kept changing)");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(grab.takeFailure(), "");
}

} // namespace
