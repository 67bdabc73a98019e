// qt_file_dialog.cpp: the request shown as Qt's file dialog and its answer read back.
#include "platform/ui/qt/qt_file_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QStringList>

namespace zolvin::platform {

namespace {

// Qt's name filter of an entry: the description, then its patterns in
// parentheses for Qt to read (hidden from view); the all-files patterns as "*".
QString nameFilterOf(const FileFilter &filter)
{
    // The pattern "*.txt; *.*?" under the description "Text" becomes "Text (*.txt *)": Qt wants
    // spaces between patterns where the request has semicolons.
    QStringList patterns;
    for (const QString &pattern :
         QString::fromStdString(filter.pattern).split(';', Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        // As a wildcard "*.*" asks for a dot in the name, so without this change files that have
        // no extension would be missing from the list.
        patterns << ((trimmed == "*.*?" || trimmed == "*.*") ? QString("*") : trimmed);
    }
    // An empty pattern, or one of semicolons alone, leaves no parts; it then lists every file.
    if (patterns.isEmpty())
        patterns << "*";
    return QString::fromStdString(filter.description) + " (" + patterns.join(' ') + ")";
}

} // namespace

FileDialogResult QtFileDialogs::runFileDialog(const FileDialogRequest &request)
{
    FileDialogResult result;
    // Set before the dialog runs, so that a cancelled dialog hands the request's own setting back
    // even if the box was toggled.
    result.updateDefaultDirectory = request.updateDefaultDirectory;
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title),
                       QString::fromStdString(request.startFolder));
    // Comes before the other settings, as Qt asks, and makes the dialog build the widget layout
    // that the check box is added to below.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setAcceptMode(request.isOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (request.isOpen)
        dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                                               : QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const FileFilter &filter : request.filters)
        filters << nameFilterOf(filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.front());
    }
    if (!request.startName.empty())
        dialog.selectFile(QString::fromStdString(request.startName));
    // The dialog owns the box and deletes it, so it can still be read after exec() returns.
    auto *update = new QCheckBox("Update &default directory", &dialog);
    update->setObjectName("2090");
    update->setChecked(request.updateDefaultDirectory);
    // rowCount() is the first row past the existing ones, and the box spans the full width there.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(update, grid->rowCount(), 0, 1, grid->columnCount());
    if (dialog.exec() != QDialog::Accepted)
        return result;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return result;
    result.accepted = true;
    for (const QString &path : chosen)
        result.paths.push_back(path.toStdString());
    // With the details hidden Qt may answer the filter as shown, without its patterns.
    const QString selected = dialog.selectedNameFilter().trimmed();
    // The answer counts from 1: "Program(*.prg)" matches the second entry, "Program(*.prg)
    // (*.prg)", and gives 2. The added " (" keeps "Text" from matching "Text files (*.txt)"; of
    // equal descriptions the first wins.
    for (int index = 0; index < filters.size(); ++index)
        if (filters[index] == selected || filters[index].startsWith(selected + " (")) {
            result.filterIndex = index + 1;
            break;
        }
    result.updateDefaultDirectory = update->isChecked();
    return result;
}

} // namespace zolvin::platform
