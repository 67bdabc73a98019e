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
    QString page; // the tab of a property sheet's page shown before the picture; empty: none
    QString answer;
    int pageIndex = 0; // the dialog's tab to show first (from 1); 0 keeps the one it opens on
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
        if (!page.isEmpty()) {
            showPage(*modal);
            looks = 0; // the page settles before it is pictured
            return;
        }
        if (pageIndex > 0) {
            // The tab is chosen as a click on it chooses it; its page is laid out and painted
            // over the next looks.
            auto *tabs = modal->findChild<QTabWidget *>();
            if (!tabs || pageIndex > tabs->count())
                failure = path + ": the dialog has no page " + std::to_string(pageIndex);
            else
                tabs->setCurrentIndex(pageIndex - 1);
            pageIndex = 0;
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

    // Shows the page whose tab reads the page label (none found: the page shown stays).
    void showPage(QWidget &modal)
    {
        if (auto *tabs = modal.findChild<QTabWidget *>()) {
            for (int index = 0; index < tabs->count(); ++index)
                if (plainLabel(tabs->tabText(index)).compare(page, Qt::CaseInsensitive) == 0)
                    tabs->setCurrentIndex(index);
        }
        page.clear();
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
    state_->pageIndex = 0;
    if (answer.rfind("page=", 0) == 0) {
        const std::size_t end = answer.find(' ');
        state_->pageIndex = std::atoi(answer.substr(5, end - 5).c_str());
        answer = end == std::string::npos ? std::string() : answer.substr(end + 1);
    }
    // "PAGE|BUTTON": the property sheet's page whose tab reads PAGE first, then the button.
    QString text = QString::fromStdString(answer);
    const qsizetype bar = text.indexOf('|');
    state_->page = bar < 0 ? QString() : plainLabel(text.left(bar));
    state_->answer = plainLabel(bar < 0 ? text : text.mid(bar + 1));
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
