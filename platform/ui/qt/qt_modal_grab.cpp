// qt_modal_grab.cpp: pictures the popup menu or modal dialog that is up, then dismisses it.
#include "platform/ui/qt/qt_modal_grab.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <utility>

namespace zolvin::platform {

namespace {

// How often the watch looks for a popup or dialog, in milliseconds.
constexpr int watchInterval = 20;
// Looks a shown popup or dialog gets before it is pictured, so that its
// layout and first paint are done.
constexpr int settleLooks = 3;

QString plainLabel(QString text)
{
    text.remove('&');
    return text.trimmed();
}

// The shown top-level widget the library draws into: the largest one that
// is neither the popup nor the dialog.
QWidget *mainWidget(const QWidget *modal)
{
    QWidget *largest = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget == modal || !widget->isVisible() || qobject_cast<QMenu *>(widget) ||
            qobject_cast<QDialog *>(widget))
            continue;
        if (!largest || widget->width() * widget->height() > largest->width() * largest->height())
            largest = widget;
    }
    return largest;
}

// Chooses the popup's item of the label, else closes it as Escape does.
void dismissMenu(QMenu &menu, const QString &answer)
{
    for (QAction *action : menu.actions()) {
        if (answer.isEmpty() || action->isSeparator() || !action->isEnabled() ||
            plainLabel(action->text()).compare(answer, Qt::CaseInsensitive) != 0)
            continue;
        menu.setActiveAction(action);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&menu, &enter);
        return;
    }
    menu.close();
}

// Presses the dialog's button of the label, else closes it as Escape does.
void dismissDialog(QDialog &dialog, const QString &answer)
{
    for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
        if (!answer.isEmpty() && button->isEnabled() &&
            plainLabel(button->text()).compare(answer, Qt::CaseInsensitive) == 0) {
            button->click();
            return;
        }
    }
    dialog.reject();
}

} // namespace

struct ModalGrab::State {
    QTimer watch;
    MainGrabber grabber;
    std::function<void()> dismissed;
    std::string path;
    QString answer;
    int page = 0; // the dialog's tab to show first (from 1); 0 keeps the one it opens on
    bool armed = false;
    int looks = 0; // looks at the shown popup or dialog so far
    std::string failure;

    // The popup or dialog that is up, if any.
    static QWidget *shownModal()
    {
        if (QWidget *popup = QApplication::activePopupWidget(); popup && popup->isVisible())
            return popup;
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
            return modal;
        return nullptr;
    }

    void look()
    {
        QWidget *modal = shownModal();
        if (!armed || !modal)
            return;
        if (++looks < settleLooks)
            return;
        if (page > 0) {
            // The tab is chosen as a click on it chooses it; its page is laid out and painted
            // over the next looks.
            auto *tabs = modal->findChild<QTabWidget *>();
            if (!tabs || page > tabs->count())
                failure = path + ": the dialog has no page " + std::to_string(page);
            else
                tabs->setCurrentIndex(page - 1);
            page = 0;
            looks = 0;
            return;
        }
        armed = false;
        watch.stop();
        picture(*modal);
        if (auto *menu = qobject_cast<QMenu *>(modal))
            dismissMenu(*menu, answer);
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dismissDialog(*dialog, answer);
        else
            modal->close();
        if (dismissed)
            dismissed();
    }

    // The main window's picture with the popup or dialog drawn over it.
    void picture(QWidget &modal)
    {
        std::string reason;
        if (!grabber || !grabber(path, reason)) {
            failure = path + ": " + (reason.empty() ? "no main window" : reason);
            return;
        }
        QImage image(QString::fromStdString(path));
        if (image.isNull()) {
            failure = path + ": the main window's picture cannot be read";
            return;
        }
        const QWidget *main = mainWidget(&modal);
        const QPoint mainOrigin = main ? main->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
        {
            QPainter painter(&image);
            painter.drawPixmap(modal.mapToGlobal(QPoint(0, 0)) - mainOrigin, modal.grab());
        }
        if (!image.save(QString::fromStdString(path), "PNG"))
            failure = "cannot write " + path;
    }
};

ModalGrab::ModalGrab() : state_(std::make_unique<State>())
{
    QObject::connect(&state_->watch, &QTimer::timeout, &state_->watch,
                     [state = state_.get()] { state->look(); });
}

ModalGrab::~ModalGrab() = default;

void ModalGrab::arm(MainGrabber grabber, std::string path, std::string answer,
                    std::function<void()> dismissed)
{
    state_->grabber = std::move(grabber);
    state_->dismissed = std::move(dismissed);
    state_->path = std::move(path);
    // "page=N ANSWER": the dialog's N-th tab is shown before the picture.
    state_->page = 0;
    if (answer.rfind("page=", 0) == 0) {
        const std::size_t end = answer.find(' ');
        state_->page = std::atoi(answer.substr(5, end - 5).c_str());
        answer = end == std::string::npos ? std::string() : answer.substr(end + 1);
    }
    state_->answer = plainLabel(QString::fromStdString(answer));
    state_->armed = true;
    state_->looks = 0;
    state_->failure.clear();
    state_->watch.start(watchInterval);
}

bool ModalGrab::pending() const
{
    return state_->armed;
}

std::string ModalGrab::takeFailure()
{
    return std::exchange(state_->failure, std::string());
}

} // namespace zolvin::platform
