// db_dialogs.cpp: the templates and transfer records of the database window's dialogs.
#include "database/db_dialogs.h"

#include "platform/ui/controls.h"
#include "platform/ui/resources.h"

#include <array>
#include <cstring>

namespace zolvin {

namespace {

using platform::ControlKind;
using platform::DialogTemplate;
using platform::Transfer;

constexpr int selectSize = 256;
constexpr int conditionSize = 3000;
constexpr int sortFieldSize = 64;
constexpr int patternSize = 256;

// The ids of the object filter's class boxes and column boxes, in the order
// of its transfer record.
constexpr int classCheckIds[objectClassCount] = {1140, 1148, 1144, 1141, 1145, 1147};
constexpr int columnCheckIds[obFilterQueryColumnCount] = {1156, 1157, 1158, 1159, 1160, 1155};

DialogTemplate advancedQueryTemplate()
{
    DialogTemplate made{"AdvancedQuery", "Database Query", {300, 170}, {}};
    made.controls = {
        {ControlKind::staticText,
         -1,
         "Select (name && type are automatically included)",
         {6, 6, 290, 16}},
        {ControlKind::edit, advancedSelectEdit, "", {6, 18, 290, 30}},
        {ControlKind::staticText, -1, "Where", {6, 36, 290, 46}},
        {ControlKind::edit, advancedWhereEdit, "", {6, 48, 290, 90}},
        {ControlKind::staticText, -1, "Order by", {6, 96, 100, 106}},
        {ControlKind::edit, advancedOrderEdit, "", {6, 108, 140, 120}},
        {ControlKind::radio, advancedDescendingRadio, "Descending", {150, 100, 230, 110}},
        {ControlKind::radio, advancedAscendingRadio, "Ascending", {150, 112, 230, 122}},
        {ControlKind::defaultButton, platform::buttonOk, "OK", {150, 146, 210, 162}},
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {220, 146, 280, 162}},
    };
    return made;
}

DialogTemplate easyQueryTemplate()
{
    DialogTemplate made{"EasyQuery", "Easy Query", {300, 210}, {}};
    made.controls = {
        {ControlKind::staticText, -1, "Name &Match (e.g. gdp* cpi):", {6, 6, 290, 16}},
        {ControlKind::edit, 1146, "", {6, 18, 290, 30}},
        {ControlKind::staticText, -1, "&Description Match:", {6, 36, 290, 46}},
        {ControlKind::edit, 1149, "", {6, 48, 290, 60}},
        {ControlKind::staticText, -1, "Types", {6, 66, 140, 76}},
    };
    const char *const classTexts[objectClassCount] = {"&Series",
                                                      "&Groups - Samples",
                                                      "G&raphs - Tables - Text",
                                                      "&Estimation objects",
                                                      "&Linear algebra objects",
                                                      "&Models"};
    for (int i = 0; i < objectClassCount; ++i)
        made.controls.push_back({ControlKind::check,
                                 classCheckIds[i],
                                 classTexts[i],
                                 {10, 78 + 12 * i, 150, 88 + 12 * i}});
    made.controls.push_back({ControlKind::staticText, -1, "Columns", {160, 66, 290, 76}});
    const char *const columnTexts[obFilterQueryColumnCount] = {
        "&Frequency", "S&tart", "E&nd", "Last &update", "Descri&ption", "&Label"};
    for (int i = 0; i < obFilterQueryColumnCount; ++i)
        made.controls.push_back({ControlKind::check,
                                 columnCheckIds[i],
                                 columnTexts[i],
                                 {164, 78 + 12 * i, 290, 88 + 12 * i}});
    made.controls.push_back(
        {ControlKind::defaultButton, platform::buttonOk, "OK", {150, 186, 210, 202}});
    made.controls.push_back(
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {220, 186, 280, 202}});
    return made;
}

DialogTemplate exportTemplate()
{
    DialogTemplate made{"DBExport", "Database Export", {220, 80}, {}};
    made.controls = {
        {ControlKind::staticText, -1, "Workfile for selected", {6, 6, 210, 16}},
        {ControlKind::dropDownList, exportWorkfileCombo, "", {6, 18, 210, 90}},
        {ControlKind::defaultButton, platform::buttonOk, "OK", {80, 56, 140, 72}},
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {150, 56, 210, 72}},
    };
    return made;
}

DialogTemplate recordTemplate()
{
    DialogTemplate made{"ObjTextDisplay", "Object Description", {300, 200}, {}};
    made.controls = {
        {ControlKind::staticText, recordPathStatic, "", {6, 6, 290, 16}},
        {ControlKind::edit, recordTextEdit, "", {6, 20, 290, 170}},
        {ControlKind::defaultButton, platform::buttonOk, "&Export to WF", {150, 178, 214, 194}},
        {ControlKind::pushButton, platform::buttonCancel, "E&xit", {222, 178, 290, 194}},
    };
    return made;
}

DialogTemplate renameTemplate()
{
    DialogTemplate made{"DBRename", "Rename Database Object", {220, 70}, {}};
    made.controls = {
        {ControlKind::staticText, -1, "New name for the object", {6, 6, 210, 16}},
        {ControlKind::edit, platform::OneEdit::fieldId, "", {6, 18, 210, 30}},
        {ControlKind::defaultButton, platform::buttonOk, "OK", {80, 46, 140, 62}},
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {150, 46, 210, 62}},
    };
    return made;
}

// A zero-terminated field of the record as a text and back.
template <std::size_t n> void exchangeField(Transfer &transfer, int id, std::array<char, n> &field)
{
    std::string text(field.data(), strnlen(field.data(), n));
    transfer.edit(id, text, static_cast<int>(n));
    if (transfer.direction() != Transfer::Direction::fromControls)
        return;
    const std::size_t kept = text.size() < n - 1 ? text.size() : n - 1;
    field.fill('\0');
    std::memcpy(field.data(), text.data(), kept);
}

} // namespace

AdvQuery::AdvQuery(platform::Window *parent, AdvancedQueryRecord &record)
    : Dialog(parent, "AdvancedQuery"), record_(record)
{
}

void AdvQuery::exchange(Transfer &transfer)
{
    transfer.edit(advancedSelectEdit, record_.select, selectSize);
    transfer.edit(advancedWhereEdit, record_.condition, conditionSize);
    transfer.edit(advancedOrderEdit, record_.sortField, sortFieldSize);
    transfer.radio(advancedDescendingRadio, record_.descending);
    transfer.radio(advancedAscendingRadio, record_.ascending);
}

EasyQueryDialog::EasyQueryDialog(platform::Window *parent, ObjectFilterTransfer &record)
    : Dialog(parent, "EasyQuery"), record_(record)
{
}

void EasyQueryDialog::exchange(Transfer &transfer)
{
    exchangeField(transfer, 1146, record_.namePattern);
    exchangeField(transfer, 1149, record_.descriptionPattern);
    for (int i = 0; i < objectClassCount; ++i) {
        int value = record_.classChecks[static_cast<std::size_t>(i)];
        transfer.check(classCheckIds[i], value);
        record_.classChecks[static_cast<std::size_t>(i)] = value;
    }
    for (int i = 0; i < obFilterQueryColumnCount; ++i) {
        int value = record_.queryColumns[static_cast<std::size_t>(i)];
        transfer.check(columnCheckIds[i], value);
        record_.queryColumns[static_cast<std::size_t>(i)] = value;
    }
}

QZDBexportDialog::QZDBexportDialog(platform::Window *parent, std::vector<std::string> workfileNames,
                                   int &chosen)
    : Dialog(parent, "DBExport"), names_(std::move(workfileNames)), chosen_(chosen)
{
    names_.emplace_back("New Workfile");
}

void QZDBexportDialog::exchange(Transfer &transfer)
{
    if (transfer.direction() == Transfer::Direction::toControls) {
        if (auto *list = dynamic_cast<platform::DropDownList *>(control(exportWorkfileCombo))) {
            list->clear();
            for (const std::string &name : names_)
                list->addItem(name);
        }
    }
    transfer.listSelection(exportWorkfileCombo, chosen_);
}

QZDBobjDisplayDialog::QZDBobjDisplayDialog(platform::Window *parent, const std::string &path,
                                           std::string text)
    : Dialog(parent, "ObjTextDisplay"), caption_(pathCaption(path)), text_(std::move(text))
{
}

std::string QZDBobjDisplayDialog::pathCaption(const std::string &path)
{
    if (!path.empty() && path.size() < 35)
        return "Database: " + path;
    return path;
}

void QZDBobjDisplayDialog::exchange(Transfer &transfer)
{
    if (transfer.direction() != Transfer::Direction::toControls)
        return;
    if (auto *shown = dynamic_cast<platform::StaticText *>(control(recordPathStatic)))
        shown->setText(caption_);
    std::string text = text_;
    transfer.editWhole(recordTextEdit, text, 0);
}

void registerDatabaseDialogTemplates()
{
    if (platform::findDialogTemplate("AdvancedQuery"))
        return;
    platform::registerDialogTemplate(advancedQueryTemplate());
    platform::registerDialogTemplate(easyQueryTemplate());
    platform::registerDialogTemplate(exportTemplate());
    platform::registerDialogTemplate(recordTemplate());
    platform::registerDialogTemplate(renameTemplate());
}

} // namespace zolvin
