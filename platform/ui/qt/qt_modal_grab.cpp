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
#include <unordered_map>
#include <utility>

namespace zolvin::platform {

namespace {

// How often the watch looks for a popup or dialog, in milliseconds.
constexpr int watchInterval = 20;
// Looks a shown popup or dialog (or a page shown on it) gets to settle; one
// still changing after them is not pictured, and the grab fails.
constexpr int mostLooks = 250;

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

// How a failure names a widget: its class, its object name and its label, those it has.
std::string widgetName(const QWidget &widget)
{
    std::string name = widget.metaObject()->className();
    if (!widget.objectName().isEmpty())
        name += " " + widget.objectName().toStdString();
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        name += " \"" + plainLabel(button->text()).toStdString() + "\"";
    return name;
}

} // namespace

struct ModalGrab::State {
    // Follows the widgets while a grab is armed: when each last did anything
    // (was shown, hidden, moved, resized, laid out, polished, restyled, asked to
    // repaint or painted), counted in looks, and whether it was painted since it
    // was last shown. A popup or dialog has settled when none of its shown
    // widgets did anything since the look before and each was painted since it
    // was shown.
    class SettleWatch final : public QObject {
    public:
        void reset()
        {
            stamps_.clear();
            look_ = 0;
        }
        // Ends a look: what happens from here on happens after it.
        void nextLook() { ++look_; }

        bool eventFilter(QObject *object, QEvent *event) override
        {
            switch (event->type()) {
            case QEvent::Paint:
                stamps_[object] = {look_, true};
                break;
            case QEvent::Show:
                stamps_[object] = {look_, false};
                break;
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::LayoutRequest:
            case QEvent::Polish:
            case QEvent::PolishRequest:
            case QEvent::UpdateRequest:
            case QEvent::UpdateLater:
            case QEvent::StyleChange:
            case QEvent::FontChange:
            case QEvent::ZOrderChange:
                stamps_[object].look = look_;
                break;
            default:
                break;
            }
            return false;
        }

        // A shown widget of the popup or dialog (itself included) that has not
        // settled, the last in the order parents before children, so that a failure
        // names the widget that keeps its parents busy; null when all have settled.
        QWidget *unsettled(QWidget &modal, bool &changing) const
        {
            QList<QWidget *> widgets = modal.findChildren<QWidget *>();
            widgets.prepend(&modal);
            QWidget *last = nullptr;
            for (QWidget *widget : widgets) {
                // A window of its own (a drop-down's list) is not part of the picture, nor
                // is a widget with nothing of it on the screen.
                if ((widget != &modal && widget->isWindow()) || !widget->isVisible() ||
                    widget->visibleRegion().isEmpty())
                    continue;
                const auto found = stamps_.find(widget);
                const bool changed = found != stamps_.end() && found->second.look == look_;
                if (found == stamps_.end() || changed || !found->second.painted) {
                    last = widget;
                    changing = changed;
                }
            }
            return last;
        }

    private:
        struct Stamp {
            int look = 0;
            bool painted = false;
        };
        std::unordered_map<const QObject *, Stamp> stamps_;
        int look_ = 0;
    };

    QTimer watch;
    SettleWatch settle;
    MainGrabber grabber;
    std::function<void()> dismissed;
    std::string path;
    QString page; // the tab of a property sheet's page shown before the picture; empty: none
    QString answer;
    int pageIndex = 0; // the dialog's tab to show first (from 1); 0 keeps the one it opens on
    bool armed = false;
    int looks = 0; // looks at the shown popup or dialog (or its page) so far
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
        if (!armed || !modal) {
            settle.nextLook();
            return;
        }
        // What is queued (layouts, repaints asked for) is done before the look.
        QCoreApplication::sendPostedEvents();
        bool changing = false;
        const QWidget *unsettled = settle.unsettled(*modal, changing);
        settle.nextLook();
        if (unsettled) {
            if (++looks < mostLooks)
                return;
            failure = path + ": the popup or dialog did not settle in " +
                      std::to_string(mostLooks) + " looks (its " + widgetName(*unsettled) +
                      (changing ? " kept changing)" : " was never painted)");
            end(*modal);
            return;
        }
        looks = 0; // a page shown now settles before it is pictured
        if (!page.isEmpty()) {
            showPage(*modal);
            return;
        }
        if (pageIndex > 0) {
            // The tab is chosen as a click on it chooses it.
            auto *tabs = modal->findChild<QTabWidget *>();
            if (!tabs || pageIndex > tabs->count())
                failure = path + ": the dialog has no page " + std::to_string(pageIndex);
            else
                tabs->setCurrentIndex(pageIndex - 1);
            pageIndex = 0;
            return;
        }
        picture(*modal);
        end(*modal);
    }

    // Disarms the watch and dismisses the popup or dialog by the answer.
    void end(QWidget &modal)
    {
        armed = false;
        watch.stop();
        QCoreApplication::instance()->removeEventFilter(&settle);
        settle.reset();
        if (auto *menu = qobject_cast<QMenu *>(&modal))
            dismissMenu(*menu, answer);
        else if (auto *dialog = qobject_cast<QDialog *>(&modal))
            dismissDialog(*dialog, answer);
        else
            modal.close();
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
    // The paints and changes of the widgets are followed from now on: the popup or dialog
    // is made and shown after the arming.
    state_->settle.reset();
    QCoreApplication::instance()->removeEventFilter(&state_->settle);
    QCoreApplication::instance()->installEventFilter(&state_->settle);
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
