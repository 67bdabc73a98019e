// transfer_dialogs.cpp: the ASCII import dialog and the import/export dialog: filling,
// set-up, the sample buttons and the toggles, and the fields taken back into the info.
#include "foreign/transfer_dialogs.h"

#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/objects/object_window.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/number_text.h"
#include "core/text/text_case.h"
#include "platform/ui/controls.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace zolvin {

namespace {

// These ids belong to the sample buttons in both dialogs. Their handlers put a text into field
// 1801, which holds the sample text in either dialog's exchange.
constexpr int sampleCurrentButton = 1537;
constexpr int sampleToEndButton = 1807;
constexpr int sampleRangeButton = 1808;

// The workfile's observation as sample texts write it.
vstring observationText(const sample &smpl, int obs)
{
    return smpl.obsToText(obs, 0, 0, zolvinIni().dateFormat);
}

// Gives null without a workfile, and the callers below turn that into an empty text.
const sample *currentSampleOf()
{
    workfile *wf = currentWorkfile();
    return wf ? wf->currentSample() : nullptr;
}

// The first word of the current sample's text, a blank and the workfile's last observation;
// empty without a workfile.
std::string sampleFirstWordToEnd()
{
    const sample *smpl = currentSampleOf();
    // An empty workfile is turned away here, since nobs() - 1 would otherwise ask for the text of
    // observation -1.
    if (!smpl || smpl->nobs() < 1)
        return {};
    std::string text(smpl->text().trimmed().view());
    // With the sample "1980 1990" in a workfile that ends in 2000 this gives "1980 2000". A text
    // without a blank is kept whole, as find then gives npos.
    text = text.substr(0, text.find(' '));
    return text + " " + observationText(*smpl, smpl->nobs() - 1).toStdString();
}

// The current sample's first included observation, a blank and the workfile's last.
std::string sampleFirstObservationToEnd()
{
    const sample *smpl = currentSampleOf();
    if (!smpl || smpl->nobs() < 1)
        return {};
    // When the sample includes no observation there is no first one to ask for, so the range
    // starts at the workfile's observation 0.
    const int first = smpl->included() > 0 ? smpl->first() : 0;
    return observationText(*smpl, first).toStdString() + " " +
           observationText(*smpl, smpl->nobs() - 1).toStdString();
}

// The workfile's first and last observation.
std::string workfileRange()
{
    const sample *smpl = currentSampleOf();
    if (!smpl || smpl->nobs() < 1)
        return {};
    return observationText(*smpl, 0).toStdString() + " " +
           observationText(*smpl, smpl->nobs() - 1).toStdString();
}

// The current sample's text as stored, and as a dialog shows it.
std::string currentSampleText()
{
    // The ASCII import dialog fills its sample field with this stored text, while the
    // import/export dialog uses the display text below.
    const sample *smpl = currentSampleOf();
    return smpl ? std::string(smpl->text().view()) : std::string();
}

std::string currentSampleDisplayText()
{
    const sample *smpl = currentSampleOf();
    return smpl ? sample::formatText(*smpl, 0, nullptr).toStdString() : std::string();
}

// The names of the series and groups selected in the current workfile's window, each after
// a blank but the first.
std::string selectedSeriesNames()
{
    workfile *wf = currentWorkfile();
    ObjectWindow *window = wf ? wf->window() : nullptr;
    objectList *selected = window ? window->selectedObjects(true) : nullptr;
    std::string names;
    // A missing workfile, window or selection leaves the list null, and the loop then gives an
    // empty text.
    for (int i = 0; selected && i < selected->count(); ++i) {
        auto *named = dynamic_cast<nobject *>(selected->at(i));
        // The selection may hold other kinds of objects; these, and entries that are no nobject,
        // are passed over.
        if (!named || (named->typeCode() != typeSeries && named->typeCode() != typeGroup))
            continue;
        names += (names.empty() ? "" : " ") + named->nameText().toStdString();
    }
    return names;
}

std::string inDialogCase(const vstring &text)
{
    // toDialogCase is called on a copy because the text comes in as const.
    vstring copy = text;
    return std::string(copy.toDialogCase().view());
}

std::string upperCased(const std::string &text)
{
    return std::string(vstring(text).upperCased().view());
}

void putFieldText(const platform::Dialog &dialog, int id, const std::string &text)
{
    // An id that is missing from the dialog, or belongs to a control that is no edit field, is
    // ignored. That lets one class serve several templates whose controls may differ.
    if (auto *field = dynamic_cast<platform::Edit *>(dialog.control(id)))
        field->setText(text);
}

void setControlText(const platform::Dialog &dialog, int id, const std::string &text)
{
    if (platform::Window *control = dialog.control(id))
        control->setCaption(text);
}

bool isExcelKind(ForeignFileKind kind)
{
    return kind == ForeignFileKind::excel || kind == ForeignFileKind::excelCompound;
}

int integerOf(const std::string &text)
{
    return toInt(text);
}

} // namespace

void TransferDialog::radioGroup(std::initializer_list<int> ids)
{
    // The handlers run long after this call, when the array behind the initializer_list is gone,
    // so the ids are copied into a vector that each handler captures by value.
    const std::vector<int> group(ids);
    // Each button's handler unchecks the others of its group and leaves the clicked one alone. An
    // id left out of the list would stay checked beside the new choice.
    for (int id : group)
        addCommand(id, [this, group, id] {
            for (int other : group)
                if (other != id)
                    platform::setControlChecked(*this, other, false);
        });
}

bool TransferDialog::showControls()
{
    // The base set-up runs first, and a failure stops the derived SetupWindow as well, before it
    // enables or captions anything.
    if (!Dialog::SetupWindow())
        return false;
    // The controls are on show from the start: the screen follows what the handlers change.
    for (platform::Window *child : children())
        child->Show(platform::ShowCommand::show);
    return true;
}

void TransferDialog::sampleButtons()
{
    // The button for the current sample is not added here, because the two dialogs fill in
    // different texts for it; each constructor adds its own.
    addCommand(sampleToEndButton,
               [this] { putFieldText(*this, 1801, sampleFirstObservationToEnd()); });
    addCommand(sampleRangeButton, [this] { putFieldText(*this, 1801, workfileRange()); });
}

TransferDialogTarget transferDialogTarget(int targetType)
{
    if (targetType == typeGroup)
        return TransferDialogTarget::group;
    if (targetType == typePool)
        return TransferDialogTarget::pool;
    // Every type code other than group and pool ends here, so a new kind of target gets the matrix
    // templates unless it is added above.
    return TransferDialogTarget::matrix;
}

const char *asciiImportTemplate(TransferDialogTarget target)
{
    // The switch has no default, so that compilers which warn about unhandled enumerators point at
    // a new target; matrix leaves the switch for the return at the end.
    switch (target) {
    case TransferDialogTarget::group:
        return "AsciiImport";
    case TransferDialogTarget::pool:
        return "AsciiImportPanel";
    case TransferDialogTarget::matrix:
        break;
    }
    return "AsciiImportMatrix";
}

const char *importExportTemplate(TransferDialogTarget target)
{
    switch (target) {
    case TransferDialogTarget::group:
        return "Import_Export";
    case TransferDialogTarget::pool:
        return "PoolFileIO";
    case TransferDialogTarget::matrix:
        break;
    }
    return "MatrixFileIO";
}

AsciiImportDialog::AsciiImportDialog(platform::Window *parent, int targetType, const FileInfo &info,
                                     std::string preview)
    : TransferDialog(parent, asciiImportTemplate(transferDialogTarget(targetType))),
      preview_(std::move(preview)), customOn_(info.ascii.customDelimiter)
{
    const AsciiOptions &options = info.ascii;
    // The two radio buttons of a choice are separate record fields with opposite values. applyTo
    // reads just the first of each pair, so the pair has to stay complementary.
    record.byObservation = info.byObservation ? 1 : 0;
    record.bySeries = info.byObservation ? 0 : 1;
    record.byCrossSection = info.groupByCrossSection ? 1 : 0;
    record.byDate = info.groupByCrossSection ? 0 : 1;
    record.seriesText = inDialogCase(info.seriesText);
    // Without a sample in the command, the field offers the start of the current sample through to
    // the end of the workfile.
    record.sampleText =
        info.sampleText.isEmpty() ? sampleFirstWordToEnd() : info.sampleText.toStdString();
    record.rectangular = options.rectangular;
    record.negativeParentheses = options.negativeParentheses;
    record.allowCommas = options.allowCommas;
    record.singleQuote = options.singleQuote;
    record.dropStrings = options.dropStrings;
    record.manyAsOne = options.manyAsOne;
    record.alphaDelimiter = options.alphaDelimiter;
    record.commaDelimiter = options.commaDelimiter;
    record.customDelimiter = options.customDelimiter;
    record.blankDelimiter = options.blankDelimiter;
    record.tabDelimiter = options.tabDelimiter;
    record.naCode = options.naCode.toStdString();
    record.customCharacters = options.customCharacters.toStdString();
    record.commentSign = options.commentSign.toStdString();
    record.currencyCharacters = options.currencyCharacters.toStdString();
    record.skipColumns = std::to_string(options.skipColumns);
    record.skipRows = std::to_string(options.skipRows);
    // The number of names lines appears as the header line count, and applyTo turns it back into
    // namesOffset.
    record.headerLines = std::to_string(info.namesOffset);

    // One pair chooses the orientation of the file, the other the grouping of a pool's rows.
    radioGroup({1795, 1794});
    radioGroup({1790, 1791});
    addCommand(sampleCurrentButton, [this] { putFieldText(*this, 1801, currentSampleText()); });
    sampleButtons();
    // Field 1854 holds the custom delimiter characters, which matter just while check box 1853 is
    // on.
    addCommand(1853, [this] {
        customOn_ = !customOn_;
        platform::enableControls(*this, {1854}, customOn_);
    });
    // The fields that follow the rectangular box 1847 are the skipped columns (1824), the skipped
    // rows (1822) and the comment sign (1815).
    addCommand(1847, [this] {
        rectangleOn_ = !rectangleOn_;
        platform::enableControls(*this, {1824, 1822, 1815}, rectangleOn_);
    });
}

// Pairs each control id with its record field. applyTo reads nothing but the record, so a control
// that is not listed here cannot change the transfer.
void AsciiImportDialog::exchange(platform::Transfer &transfer)
{
    transfer.radio(1795, record.byObservation);
    transfer.radio(1794, record.bySeries);
    transfer.radio(1790, record.byCrossSection);
    transfer.radio(1791, record.byDate);
    transfer.editWhole(1854, record.customCharacters, transferFieldTyping);
    transfer.editWhole(1815, record.commentSign, transferFieldTyping);
    transfer.editWhole(1824, record.skipColumns, transferFieldTyping);
    transfer.editWhole(1822, record.skipRows, transferFieldTyping);
    transfer.editWhole(1826, record.headerLines, transferFieldTyping);
    transfer.editWhole(1817, record.currencyCharacters, transferFieldTyping);
    transfer.editWhole(1811, record.seriesText, transferSeriesTyping);
    transfer.editWhole(1801, record.sampleText, transferSampleTyping);
    transfer.editWhole(1813, record.naCode, transferFieldTyping);
    transfer.check(1847, record.rectangular);
    transfer.check(1843, record.negativeParentheses);
    transfer.check(1842, record.allowCommas);
    transfer.check(1846, record.singleQuote);
    transfer.check(1845, record.dropStrings);
    transfer.check(1850, record.manyAsOne);
    transfer.check(1851, record.alphaDelimiter);
    transfer.check(1852, record.commaDelimiter);
    transfer.check(1853, record.customDelimiter);
    transfer.check(1855, record.blankDelimiter);
    transfer.check(1856, record.tabDelimiter);
    // These two share their ids with the sample buttons. applyTo does not read them: the choice
    // takes effect through the text that the buttons put into field 1801.
    transfer.radio(1807, record.sampleFirstToEnd);
    transfer.radio(1808, record.sampleRange);
}

bool AsciiImportDialog::SetupWindow()
{
    if (!showControls())
        return false;
    platform::enableControls(*this, {1854}, false);
    platform::enableControls(*this, {1824, 1822, 1815}, true);
    setCaption("ASCII Text Import");
    // The preview field is not part of exchange, so its text is for display and is never taken
    // back.
    putFieldText(*this, 1857, preview_);
    return true;
}

void AsciiImportDialog::applyTo(FileInfo &info) const
{
    info.byObservation = record.byObservation != 0;
    info.groupByCrossSection = record.byCrossSection != 0;
    // The constructor showed the series text in dialog case; upper-casing it here undoes that for
    // the commands that follow.
    info.seriesText = vstring(upperCased(record.seriesText));
    info.sampleText = vstring(upperCased(record.sampleText));
    // A typed minus sign is ignored, so "-2" counts as two header lines.
    info.namesOffset = std::abs(integerOf(record.headerLines));
    // Needs the series text and namesOffset set just above. The series text "3" with one header
    // line means three series named by the file; with no header line it stays a plain count.
    info.namesFromFile = info.namesOffset != 0 && isNumberText(info.seriesText.view());
    AsciiOptions &options = info.ascii;
    options.rectangular = record.rectangular != 0;
    options.negativeParentheses = record.negativeParentheses != 0;
    options.allowCommas = record.allowCommas != 0;
    options.singleQuote = record.singleQuote != 0;
    options.dropStrings = record.dropStrings != 0;
    options.manyAsOne = record.manyAsOne != 0;
    options.alphaDelimiter = record.alphaDelimiter != 0;
    options.commaDelimiter = record.commaDelimiter != 0;
    options.customDelimiter = record.customDelimiter != 0;
    options.blankDelimiter = record.blankDelimiter != 0;
    options.tabDelimiter = record.tabDelimiter != 0;
    options.naCode = vstring(upperCased(record.naCode));
    // These three character sets are taken as typed, unlike the missing-value code: upper-casing
    // would turn a custom delimiter x into X.
    options.customCharacters = vstring(record.customCharacters);
    options.commentSign = vstring(record.commentSign);
    options.currencyCharacters = vstring(record.currencyCharacters);
    // The reader takes no negative count: a typed one counts as none.
    options.skipColumns = std::max(0, integerOf(record.skipColumns));
    options.skipRows = std::max(0, integerOf(record.skipRows));
}

ImportExportDialog::ImportExportDialog(platform::Window *parent, int targetType,
                                       const FileInfo &info)
    : TransferDialog(parent, importExportTemplate(transferDialogTarget(targetType))),
      kind_(info.kind), isWrite_(info.isWrite)
{
    record.byObservation = info.byObservation ? 1 : 0;
    record.bySeries = info.byObservation ? 0 : 1;
    record.byCrossSection = info.groupByCrossSection ? 1 : 0;
    record.byDate = info.groupByCrossSection ? 0 : 1;
    // One field serves two purposes: the upper-left cell of a spreadsheet or the missing-value
    // code of a text file. applyTo decides by the same isSpreadsheet flag, which therefore must
    // not change while the dialog is open.
    record.naCodeOrCell =
        (info.isSpreadsheet ? info.upperLeftCell : info.ascii.naCode).toStdString();
    record.sheetName = info.sheetName.toStdString();
    // A group write without series starts from the series and groups selected in the workfile
    // window. A text of blanks counts as empty.
    if (info.seriesText.trimmed().isEmpty() && info.isWrite && info.targetType == typeGroup)
        record.seriesText = selectedSeriesNames();
    else
        record.seriesText = info.seriesText.toStdString();
    if (!info.sampleText.isEmpty())
        record.sampleText = info.sampleText.toStdString();
    else
        record.sampleText = info.isWrite ? currentSampleDisplayText() : sampleFirstWordToEnd();
    if (info.isWrite) {
        record.writeIdentifiers = info.writeIdentifiers ? 1 : 0;
        record.writeNames = info.namesOffset != 0 ? 1 : 0;
        if (!info.isSpreadsheet) {
            // Just one of these radio buttons may be set although several delimiters can be on in
            // the info: blank goes before comma, and tab is taken when neither is on.
            if (info.ascii.blankDelimiter)
                record.blankDelimiter = 1;
            else if (info.ascii.commaDelimiter)
                record.commaDelimiter = 1;
            else
                record.tabDelimiter = 1;
        }
        // The first-day and last-day forms are for the Excel kinds; for a text or Lotus file the
        // program's format is checked even when dateConvention is 1 or 2.
        if (isExcelKind(info.kind) && info.dateConvention == 1)
            record.firstDay = 1;
        else if (isExcelKind(info.kind) && info.dateConvention == 2)
            record.lastDay = 1;
        else
            record.programDateFormat = 1;
    }
    radioGroup({1795, 1794});
    radioGroup({1790, 1791});
    // The three delimiters form one group (tab, blank, comma), and the three date forms below
    // another (first day, last day, program's format).
    radioGroup({1804, 1805, 1806});
    radioGroup({1809, 1810, 1811});
    addCommand(sampleCurrentButton,
               [this] { putFieldText(*this, 1801, currentSampleDisplayText()); });
    sampleButtons();
}

void ImportExportDialog::exchange(platform::Transfer &transfer)
{
    // Ids have a meaning only within one dialog's templates: 1811 is a date button here but the
    // series text in the ASCII import dialog. Lines cannot be copied between the two lists
    // unchecked.
    transfer.radio(1795, record.byObservation);
    transfer.radio(1794, record.bySeries);
    transfer.radio(1790, record.byCrossSection);
    transfer.radio(1791, record.byDate);
    transfer.editWhole(1798, record.seriesText, transferSeriesTyping);
    transfer.editWhole(1801, record.sampleText, transferSampleTyping);
    transfer.editWhole(1797, record.naCodeOrCell, transferFieldTyping);
    transfer.editWhole(1792, record.sheetName, transferFieldTyping);
    transfer.check(1802, record.writeIdentifiers);
    transfer.check(1803, record.writeNames);
    transfer.radio(1804, record.tabDelimiter);
    transfer.radio(1805, record.blankDelimiter);
    transfer.radio(1806, record.commaDelimiter);
    transfer.radio(1809, record.firstDay);
    transfer.radio(1810, record.lastDay);
    transfer.radio(1811, record.programDateFormat);
}

bool ImportExportDialog::SetupWindow()
{
    if (!showControls())
        return false;
    // All three date buttons start disabled, and later calls override this for a write: 1811 for
    // any kind, 1809 and 1810 for the excel kind alone. Moving this line down would undo those
    // calls.
    platform::enableControls(*this, {1809, 1810, 1811}, false);
    const char *part = isWrite_ ? " Export" : " Import";
    if (!isWrite_) {
        // A read has no use for the delimiter buttons, the identifier and names boxes or the date
        // forms, so they are greyed together with controls 101 and 102.
        platform::enableControls(*this, {1804, 1805, 1806, 1802, 1803, 101, 102}, false);
    } else {
        setControlText(*this, seriesGroupTitle, " &Series to write");
        setControlText(*this, sampleGroupTitle, " S&ample to export");
        platform::enableControls(*this, {1792, 100}, false);
        platform::enableControls(*this, {1811}, true);
        if (kind_ == ForeignFileKind::excel)
            platform::enableControls(*this, {1809, 1810}, true);
    }
    std::string caption;
    if (kind_ == ForeignFileKind::text) {
        caption = "ASCII Text";
        // The sheet name (1792) is disabled here, for a write, for Lotus and for the excel kind.
        // It stays open just for reading an excelCompound file.
        platform::enableControls(*this, {1792, 100}, false);
    } else {
        // Field 1797 holds a cell instead of the missing-value code for these kinds, so its title
        // has to change with it.
        setControlText(*this, naGroupTitle, " &Upper-left data cell");
        if (isExcelKind(kind_)) {
            caption = "Excel Spreadsheet";
            if (kind_ == ForeignFileKind::excel)
                platform::enableControls(*this, {1792, 100}, false);
        } else {
            caption = "Lotus Spreadsheet";
            platform::enableControls(*this, {1792, 100}, false);
        }
        platform::enableControls(*this, {1804, 1805, 1806, 102}, false);
    }
    // The part begins with a blank, which gives captions such as "Excel Spreadsheet Import".
    setCaption(caption + part);
    return true;
}

void ImportExportDialog::applyTo(FileInfo &info) const
{
    // Series and sample are taken as typed, without the upper-casing that the ASCII import dialog
    // applies.
    info.seriesText = vstring(record.seriesText);
    info.sampleText = vstring(record.sampleText);
    if (info.isSpreadsheet)
        info.upperLeftCell = vstring(record.naCodeOrCell);
    else
        info.ascii.naCode = vstring(record.naCodeOrCell);
    // For the other kinds a sheet name given in the command stays in the info untouched.
    if (info.kind == ForeignFileKind::excelCompound)
        info.sheetName = vstring(record.sheetName);
    info.byObservation = record.byObservation != 0;
    info.groupByCrossSection = record.byCrossSection != 0;
    // A write stores its names box as 1 or 0. A read has no field for header lines: the series
    // text "3" sets one names line and has the file name the series, while a list of names leaves
    // namesOffset as the options set it.
    if (info.isWrite) {
        info.namesOffset = record.writeNames != 0 ? 1 : 0;
        info.writeIdentifiers = record.writeIdentifiers != 0;
    } else if (isNumberText(info.seriesText.view())) {
        info.namesFromFile = true;
        info.namesOffset = 1;
    }
    // First day is tested before last day, and with neither checked the result is 0, the program's
    // own date text.
    info.dateConvention = record.firstDay != 0 ? 1 : record.lastDay != 0 ? 2 : 0;
    info.ascii.tabDelimiter = record.tabDelimiter != 0;
    info.ascii.blankDelimiter = record.blankDelimiter != 0;
    info.ascii.commaDelimiter = record.commaDelimiter != 0;
}

} // namespace zolvin
