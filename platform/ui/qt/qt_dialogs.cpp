// qt_dialogs.cpp: dialogs and question boxes as Qt dialogs built from the library's controls.
#include "platform/ui/qt/qt_dialogs.h"

#include "platform/draw/device_context.h"
#include "platform/draw/font_table.h"
#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/qt/qt_device.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace zolvin::platform {

namespace {

// A dialog unit's size in pixels: a quarter of the GUI font's average
// character width across, an eighth of its height down.
struct DialogUnits {
    int across = 0;
    int down = 0;
};

DialogUnits dialogUnits()
{
    const FontMeasures measures = measureFontMetrics(screenFontOf(guiFont(), 96));
    return {measures.characterWidth, measures.lineHeight - measures.externalLeading};
}

QRect pixelRect(const Rect &units, DialogUnits scale)
{
    return QRect(units.left * scale.across / 4, units.top * scale.down / 8,
                 units.width() * scale.across / 4, units.height() * scale.down / 8);
}

// The label of an edit: the static text just before it in the template, without '&'.
std::string fieldLabel(const DialogTemplate *dialogTemplate, int editId)
{
    if (!dialogTemplate)
        return "field " + std::to_string(editId);
    std::string label;
    for (const ControlTemplate &entry : dialogTemplate->controls) {
        if (entry.id == editId && entry.kind == ControlKind::edit)
            break;
        label = entry.kind == ControlKind::staticText ? entry.text : std::string();
    }
    std::string shown;
    for (const char character : label)
        if (character != '&')
            shown += character;
    while (!shown.empty() && (shown.back() == ':' || shown.back() == ' '))
        shown.pop_back();
    return shown.empty() ? "field " + std::to_string(editId) : shown;
}

// The standard pixmap a template's icon control names ("exclamation",
// "question", ...); false for any other static text.
bool iconNamed(const Control &control, QStyle::StandardPixmap &pixmap)
{
    if (control.childId() != -1 || !dynamic_cast<const StaticText *>(&control))
        return false;
    static const std::map<std::string, QStyle::StandardPixmap> icons = {
        {"exclamation", QStyle::SP_MessageBoxWarning},
        {"question", QStyle::SP_MessageBoxQuestion},
        {"information", QStyle::SP_MessageBoxInformation},
        {"asterisk", QStyle::SP_MessageBoxInformation},
        {"stop", QStyle::SP_MessageBoxCritical},
        {"hand", QStyle::SP_MessageBoxCritical}};
    const auto found = icons.find(control.text());
    if (found == icons.end())
        return false;
    pixmap = found->second;
    return true;
}

// Makes room for wrapped texts taller than their place: each such label
// grows, and the widgets below it and the dialog move down as much.
void fitWrappedTexts(QDialog &window)
{
    int grown = 0;
    const QList<QLabel *> labels = window.findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (!label->wordWrap())
            continue;
        const QRect place = label->geometry();
        const int needed = label->heightForWidth(place.width());
        if (needed <= place.height())
            continue;
        const int extra = needed - place.height();
        for (QWidget *widget : window.findChildren<QWidget *>())
            if (widget != label && widget->parentWidget() == &window &&
                widget->geometry().top() >= place.bottom())
                widget->move(widget->x(), widget->y() + extra);
        label->setGeometry(place.adjusted(0, 0, 0, extra));
        grown += extra;
    }
    if (grown > 0)
        window.setFixedSize(window.width(), window.height() + grown);
}

// The text without its mnemonic marks: "&" before a letter goes, "&&" is one "&".
std::string labelWithoutMarks(const std::string &text)
{
    std::string shown;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '&' && at + 1 < text.size())
            ++at;
        shown += text[at];
    }
    return shown;
}

// One dialog's widgets beside the library's controls.
struct Shown {
    QDialog window;
    QLabel *message = nullptr;        // the line that names a refused field
    std::map<QWidget *, Window *> of; // widget -> control
    int pressed = 0;                  // the button a user pressed; 0: closed
};

bool readBack(Shown &shown, Dialog &dialog);

// Whether the control's notifications reach its dialog at once and the
// dialog's changes are shown again: the controls of a property page, or of a
// dialog whose controls follow one another.
bool isLive(const Window *control)
{
    if (dynamic_cast<const PropertyPage *>(control->parent()))
        return true;
    const auto *owner = dynamic_cast<const Dialog *>(control->parent());
    return owner && owner->followsControls();
}

// Whether the form follows the control's shown state: a property page's
// controls, and those of a dialog that shows its controls itself (one of
// them shown) so that it may hide some; a dialog's controls are otherwise
// never shown in the model and all appear, as a property sheet's own buttons
// (OK, Cancel, Apply) do beside its pages.
bool followsShownState(const Window &control)
{
    const Window *parent = control.parent();
    if (!parent || dynamic_cast<const PropertySheet *>(parent))
        return false;
    if (dynamic_cast<const PropertyPage *>(parent))
        return true;
    for (const Window *sibling : parent->children())
        if (sibling->isVisible())
            return true;
    return false;
}

// The controls' enabling, texts and checks shown again after a control's
// notification may have changed them.
// The item picture of an owner-drawn list, drawn through the Qt device into
// an image of the item's size.
QImage ownerItemImage(OwnerDrawnItems &items, int item, bool selected, QSize size)
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QtDevice device(image);
        items.drawOwnerItem(device, item, selected, Rect{0, 0, size.width(), size.height()});
    }
    return image;
}

// Paints the items of an owner-drawn list or drop-down through the control.
class OwnerDrawnDelegate final : public QStyledItemDelegate {
public:
    OwnerDrawnDelegate(OwnerDrawnItems &items, QObject *parent)
        : QStyledItemDelegate(parent), items_(items)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->drawImage(option.rect.topLeft(),
                           ownerItemImage(items_, index.row(), selected, option.rect.size()));
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), std::max(items_.ownerItemHeight(), 1));
    }

private:
    OwnerDrawnItems &items_;
};

// A closed drop-down that shows its current item's picture, or opens the
// control's own choice in place of its list.
class OwnerDrawnCombo final : public QComboBox {
public:
    OwnerDrawnCombo(OwnerDrawnItems &items, DropDownList &list, QWidget *parent)
        : QComboBox(parent), items_(items), list_(list)
    {
        setItemDelegate(new OwnerDrawnDelegate(items, this));
    }
    void showPopup() override
    {
        if (items_.openOwnChoice()) {
            update();
            return;
        }
        QComboBox::showPopup();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText.clear();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, this);
        const int item = list_.selected() >= 0 ? list_.selected() : 0;
        if (!list_.items().empty())
            painter.drawImage(field.topLeft(), ownerItemImage(items_, item, false, field.size()));
    }

private:
    OwnerDrawnItems &items_;
    DropDownList &list_;
};

// Fills an open list with the control's items (their texts, or blank rows its owner
// draws) and selection.
void fillOpenList(QListWidget &widget, const DropDownList &list)
{
    const QSignalBlocker quiet(&widget);
    widget.clear();
    const bool drawn = dynamic_cast<const OwnerDrawnItems *>(&list) != nullptr;
    for (const std::string &item : list.items())
        widget.addItem(drawn ? QString() : QString::fromStdString(item));
    widget.setCurrentRow(list.selected());
    widget.viewport()->update();
}

// The text of a field of several lines as the screen shows it (line breaks "\n") and as the
// library keeps it ("\r\n").
QString screenLines(const std::string &text)
{
    return QString::fromStdString(text).replace("\r\n", "\n");
}

std::string libraryLines(const QString &text)
{
    QString lines = text;
    return lines.replace("\n", "\r\n").toStdString();
}

void showControls(Shown &shown)
{
    for (const auto &[widget, control] : shown.of) {
        widget->setEnabled(control->isEnabled());
        if (auto *line = qobject_cast<QLineEdit *>(widget)) {
            // Set only when changed: the field being typed in keeps its cursor.
            const QString text = QString::fromStdString(static_cast<Control *>(control)->text());
            if (line->text() != text)
                line->setText(text);
        } else if (auto *lines = qobject_cast<QPlainTextEdit *>(widget)) {
            const QString text = screenLines(static_cast<Control *>(control)->text());
            if (lines->toPlainText() != text)
                lines->setPlainText(text);
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget);
                   button && button->isCheckable())
            button->setChecked(static_cast<Button *>(control)->isChecked());
        // What a live dialog's notifications change besides: texts,
        // lists refilled, controls shown or hidden.
        if (!isLive(control) && !followsShownState(*control))
            continue;
        widget->setVisible(control->isVisible());
        if (auto *label = qobject_cast<QLabel *>(widget); label && label->pixmap().isNull())
            label->setText(
                QString::fromStdString(labelWithoutMarks(static_cast<Control *>(control)->text())));
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->setText(QString::fromStdString(static_cast<Control *>(control)->text()));
        else if (auto *open = qobject_cast<QListWidget *>(widget))
            fillOpenList(*open, *static_cast<DropDownList *>(control));
        else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            const QSignalBlocker quiet(combo);
            const auto *list = static_cast<DropDownList *>(control);
            combo->clear();
            for (const std::string &item : list->items())
                combo->addItem(QString::fromStdString(item));
            combo->setCurrentIndex(list->selected());
        }
    }
}

// The widget of one control under the parent widget, at its place in dialog units.
void addControlWidget(Shown &shown, Dialog &dialog, Control *control, QWidget *parent,
                      DialogUnits scale)
{
    QWidget *widget = nullptr;
    const QString text = QString::fromStdString(control->text());
    if (auto *button = dynamic_cast<Button *>(control)) {
        QAbstractButton *made = nullptr;
        switch (button->kind()) {
        case ButtonKind::push:
        case ButtonKind::defaultPush: {
            auto *push = new QPushButton(text, parent);
            push->setDefault(button->kind() == ButtonKind::defaultPush);
            push->setAutoDefault(false);
            const int id = button->childId();
            // Only notes the press: the library's button runs after Qt's loop.
            QObject::connect(push, &QPushButton::clicked, &shown.window, [&shown, id] {
                shown.pressed = id;
                shown.window.done(id);
            });
            made = push;
            break;
        }
        case ButtonKind::check:
            made = new QCheckBox(text, parent);
            break;
        case ButtonKind::radio:
            made = new QRadioButton(text, parent);
            made->setAutoExclusive(false);
            break;
        }
        made->setEnabled(button->isEnabled());
        if (made->isCheckable()) {
            made->setChecked(button->isChecked());
            // A page's check boxes and radio buttons notify their page at
            // once, as its other controls may follow them.
            if (isLive(control)) {
                QObject::connect(made, &QAbstractButton::clicked, &shown.window,
                                 [&shown, &dialog, button](bool) {
                                     if (!readBack(shown, dialog))
                                         return;
                                     // The widget has the new state: the click sets it again.
                                     const bool wanted = button->isChecked();
                                     button->setChecked(
                                         button->kind() == ButtonKind::radio ? false : !wanted);
                                     (void)button->click();
                                     showControls(shown);
                                 });
            }
        }
        widget = made;
    } else if (auto *edit = dynamic_cast<Edit *>(control); edit && edit->isMultiLine()) {
        // Enter starts a new line here; the dialog ends by its buttons.
        auto *lines = new QPlainTextEdit(screenLines(control->text()), parent);
        QObject::connect(lines, &QPlainTextEdit::textChanged, &shown.window,
                         [&dialog, edit, lines] {
                             if (!dialog.isEnded())
                                 (void)edit->edited(libraryLines(lines->toPlainText()));
                         });
        widget = lines;
    } else if (auto *edit = dynamic_cast<Edit *>(control)) {
        auto *line = new QLineEdit(text, parent);
        if (edit->isPassword())
            line->setEchoMode(QLineEdit::Password);
        // Each keystroke reaches the field and its edit-change notification;
        // a text over the limit waits for the read-back, which reports it.
        QObject::connect(line, &QLineEdit::textEdited, &shown.window,
                         [&shown, &dialog, edit](const QString &typed) {
                             if (edit->edited(typed.toStdString()) && !dialog.isEnded())
                                 showControls(shown);
                         });
        widget = line;
    } else if (auto *drawn = dynamic_cast<OwnerDrawnItems *>(control);
               dynamic_cast<DropDownList *>(control) &&
               (static_cast<DropDownList *>(control)->shownOpen() ||
                (drawn && drawn->showsOpenList()))) {
        // A list box (of texts, or of pictures): a row chosen is the list's notification.
        auto *list = static_cast<DropDownList *>(control);
        auto *open = new QListWidget(parent);
        if (drawn)
            open->setItemDelegate(new OwnerDrawnDelegate(*drawn, open));
        open->setUniformItemSizes(true);
        fillOpenList(*open, *list);
        QObject::connect(open, &QListWidget::currentRowChanged, &shown.window,
                         [&shown, &dialog, list](int row) {
                             if (row < 0 || !readBack(shown, dialog))
                                 return;
                             (void)list->choose(row);
                             if (dialog.isEnded())
                                 shown.window.done(0);
                             else
                                 showControls(shown);
                         });
        widget = open;
    } else if (auto *list = dynamic_cast<DropDownList *>(control)) {
        auto *drawn = dynamic_cast<OwnerDrawnItems *>(control);
        QComboBox *combo =
            drawn ? new OwnerDrawnCombo(*drawn, *list, parent) : new QComboBox(parent);
        for (const std::string &item : list->items())
            combo->addItem(QString::fromStdString(item));
        combo->setCurrentIndex(list->selected());
        // A user's choice is the list's notification to the dialog, with
        // what was typed read in first: the dialog may end on it (the
        // estimation dialog switches method) or change other controls.
        QObject::connect(combo, &QComboBox::activated, &shown.window,
                         [&shown, &dialog, list](int index) {
                             if (!readBack(shown, dialog))
                                 return;
                             (void)list->choose(index);
                             if (dialog.isEnded())
                                 shown.window.done(0);
                             else
                                 showControls(shown);
                         });
        widget = combo;
    } else if (const std::vector<std::string> *rows = bitmapPixels(control->text());
               rows && dynamic_cast<StaticText *>(control)) {
        // A picture of the resources, its letters drawn as the screen draws them, on white.
        QImage image(static_cast<int>(rows->empty() ? 0 : rows->front().size()),
                     static_cast<int>(rows->size()), QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 0; y < image.height(); ++y) {
            const std::string &row = (*rows)[static_cast<std::size_t>(y)];
            for (int x = 0; x < image.width() && x < static_cast<int>(row.size()); ++x)
                if (Colour colour = 0; bitmapPixelColour(row[static_cast<std::size_t>(x)], colour))
                    image.setPixel(x, y,
                                   qRgb(static_cast<int>(colour & 0xFF),
                                        static_cast<int>(colour >> 8 & 0xFF),
                                        static_cast<int>(colour >> 16 & 0xFF)));
        }
        auto *picture = new QLabel(parent);
        picture->setPixmap(QPixmap::fromImage(image));
        picture->setScaledContents(true);
        widget = picture;
    } else if (QStyle::StandardPixmap pixmap; iconNamed(*control, pixmap)) {
        // The icon the template names, drawn as the desktop's own.
        auto *icon = new QLabel(parent);
        const QRect place = pixelRect(control->windowRect(), scale);
        const int side = std::min(place.width(), place.height());
        icon->setPixmap(shown.window.style()->standardIcon(pixmap).pixmap(side, side));
        widget = icon;
    } else {
        // A page's labels show their mnemonic marks as the buttons do: not at all.
        QString shownText = text;
        if (isLive(control))
            shownText = QString::fromStdString(labelWithoutMarks(control->text()));
        auto *label = new QLabel(shownText, parent);
        // A message longer than its line wraps; fitWrappedTexts makes room.
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
    }
    const Rect rect = control->windowRect();
    QRect place = pixelRect(rect, scale);
    // A drop-down list's template height holds its open list: closed, it is one line high.
    if (qobject_cast<QComboBox *>(widget))
        place.setHeight(std::min(place.height(), widget->sizeHint().height()));
    widget->setGeometry(place);
    widget->setEnabled(control->isEnabled());
    if (isLive(control) || followsShownState(*control))
        widget->setVisible(control->isVisible());
    shown.of[widget] = control;
}

// A property sheet: one tab a page, the sheet's own buttons below.
void buildSheet(Shown &shown, PropertySheet &sheet, DialogUnits scale)
{
    auto *tabs = new QTabWidget(&shown.window);
    int pageWidth = 0;
    int pageHeight = 0;
    for (int index = 0; index < sheet.pageCount(); ++index) {
        PropertyPage *page = sheet.page(index);
        auto *area = new QWidget;
        for (Window *child : page->children())
            if (auto *control = dynamic_cast<Control *>(child))
                addControlWidget(shown, sheet, control, area, scale);
        const QRect size = pixelRect(page->windowRect(), scale);
        pageWidth = std::max(pageWidth, size.width());
        pageHeight = std::max(pageHeight, size.height());
        // A tab's title is shown as written: an ampersand is no mnemonic mark there.
        tabs->addTab(area, QString::fromStdString(page->title()).replace("&", "&&"));
    }
    const int tabBar = tabs->tabBar()->sizeHint().height();
    tabs->setGeometry(scale.across, scale.down / 2, pageWidth + scale.across * 2,
                      pageHeight + tabBar + scale.down);
    tabs->setCurrentIndex(std::max(sheet.activeIndex(), 0));
    const int below = tabs->geometry().bottom() + scale.down;
    // OK and Cancel at the right under the pages, as the sheet orders them.
    int right = tabs->geometry().right();
    std::vector<Control *> buttons;
    for (Window *child : sheet.children())
        if (auto *control = dynamic_cast<Control *>(child))
            buttons.push_back(control);
    for (auto at = buttons.rbegin(); at != buttons.rend(); ++at) {
        addControlWidget(shown, sheet, *at, &shown.window, scale);
        const QRect place = pixelRect((*at)->windowRect(), scale);
        for (const auto &[made, of] : shown.of)
            if (of == *at)
                made->setGeometry(right - place.width() + 1, below, place.width(), place.height());
        right -= place.width() + scale.across;
    }
    const int width = tabs->geometry().right() + scale.across;
    const int height = below + pixelRect({0, 0, 0, 14}, scale).height() + scale.down;
    shown.window.setFixedSize(width, height + scale.down);
    // Choosing a tab is the sheet's page change, which the page left may refuse.
    QObject::connect(tabs, &QTabWidget::currentChanged, &shown.window,
                     [&shown, &sheet, tabs](int index) {
                         if (index == sheet.activeIndex())
                             return;
                         if (!readBack(shown, sheet) || !sheet.selectPage(index)) {
                             const QSignalBlocker quiet(tabs);
                             tabs->setCurrentIndex(sheet.activeIndex());
                         }
                         showControls(shown);
                     });
    shown.message = new QLabel(&shown.window);
    // The message line of a refused field: left of the buttons.
    shown.message->setGeometry(scale.across, below, width / 2, scale.down * 2);
}

void build(Shown &shown, Dialog &dialog)
{
    const DialogUnits scale = dialogUnits();
    const DialogTemplate *dialogTemplate = dialog.dialogTemplate();
    shown.window.setWindowTitle(
        QString::fromStdString(dialogTemplate ? dialogTemplate->caption : dialog.caption()));
    if (auto *sheet = dynamic_cast<PropertySheet *>(&dialog)) {
        buildSheet(shown, *sheet, scale);
        return;
    }
    const Size size = dialogTemplate ? dialogTemplate->size : Size{200, 100};
    const QRect area = pixelRect({0, 0, size.width, size.height}, scale);
    shown.window.setFixedSize(area.width(), area.height() + scale.down * 2);
    for (Window *child : dialog.children())
        if (auto *control = dynamic_cast<Control *>(child))
            addControlWidget(shown, dialog, control, &shown.window, scale);
    shown.message = new QLabel(&shown.window);
    shown.message->setGeometry(4, area.height(), area.width() - 8, scale.down * 2);
    fitWrappedTexts(shown.window);
}

// Moves the widgets' values into the controls; false with the refused field's
// message shown when an edit's text is over its limit.
bool readBack(Shown &shown, Dialog &dialog)
{
    for (const auto &[widget, control] : shown.of) {
        if (auto *line = qobject_cast<QLineEdit *>(widget)) {
            auto *edit = static_cast<Edit *>(control);
            const std::string text = line->text().toStdString();
            if (!edit->type(text)) {
                const std::string field = fieldLabel(dialog.dialogTemplate(), edit->childId());
                shown.message->setText(QString::fromStdString(
                    refusedFieldMessage(field, edit->textLimit(), static_cast<int>(text.size()))));
                line->setFocus();
                return false;
            }
        } else if (auto *lines = qobject_cast<QPlainTextEdit *>(widget)) {
            auto *edit = static_cast<Edit *>(control);
            const std::string text = libraryLines(lines->toPlainText());
            if (!edit->type(text)) {
                const std::string field = fieldLabel(dialog.dialogTemplate(), edit->childId());
                shown.message->setText(QString::fromStdString(
                    refusedFieldMessage(field, edit->textLimit(), static_cast<int>(text.size()))));
                lines->setFocus();
                return false;
            }
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            static_cast<DropDownList *>(control)->select(combo->currentIndex());
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (button->isCheckable())
                static_cast<Button *>(control)->setChecked(button->isChecked());
        }
    }
    shown.message->clear();
    return true;
}

} // namespace

std::string refusedFieldMessage(const std::string &field, int most, int given)
{
    return field + " takes at most " + std::to_string(most) + " characters, not " +
           std::to_string(given);
}

void QtDialogs::runDialog(Dialog &dialog)
{
    Shown shown;
    build(shown, dialog);
    // A termination signal (SIGTERM, SIGHUP) closes the dialog as Cancel.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &shown.window, [&shown] {
        if (isTerminationRequested())
            shown.window.reject();
    });
    watch.start(100);
    while (!dialog.isEnded() && !isTerminationRequested()) {
        shown.pressed = 0;
        shown.window.exec();
        // Ended by a control's notification (a list's choice).
        if (dialog.isEnded())
            return;
        // Closed by the window's own button or Esc: Cancel.
        if (shown.pressed == 0)
            return;
        // Cancel keeps nothing; any other button reads the fields first.
        if (shown.pressed != buttonCancel && !readBack(shown, dialog))
            continue;
        if (!dialog.pressButton(shown.pressed))
            return;
        showControls(shown);
    }
}

int QtDialogs::ask(const Question &question)
{
    QuestionDialog box(nullptr, question.templateName, question.text);
    return box.Execute();
}

} // namespace zolvin::platform
