// transfer_dialogs.h: the two dialogs that complete the arguments of an interactive READ or
// WRITE: the ASCII import dialog for a text read, the import/export dialog for every
// spreadsheet transfer and a text write; each in a group, a pool and a matrix template.
#pragma once

#include "foreign/transfer/transfer_info.h"
#include "platform/ui/dialog.h"

#include <initializer_list>
#include <string>

namespace zolvin {

// The template of each dialog by the transfer's target: a group, a pool, a matrix-type object.
enum class TransferDialogTarget { group, pool, matrix };
TransferDialogTarget transferDialogTarget(int targetType);
// "AsciiImport", "AsciiImportPanel", "AsciiImportMatrix".
const char *asciiImportTemplate(TransferDialogTarget target);
// "Import_Export", "PoolFileIO", "MatrixFileIO".
const char *importExportTemplate(TransferDialogTarget target);

// The most characters typed into a field: the series text, the sample, the rest. A text the
// command gave is shown whole, however long.
constexpr int transferSeriesTyping = 2047;
constexpr int transferSampleTyping = 1023;
constexpr int transferFieldTyping = 63;

// The fields of the ASCII import dialog in the order of its controls.
struct AsciiImportRecord {
    int byObservation = 0;          // 1795 series in columns
    int bySeries = 0;               // 1794 series in rows
    int byCrossSection = 0;         // 1790 pool: by cross section
    int byDate = 0;                 // 1791 pool: by date
    std::string customCharacters;   // 1854
    std::string commentSign;        // 1815
    std::string skipColumns;        // 1824
    std::string skipRows;           // 1822
    std::string headerLines;        // 1826 the names offset
    std::string currencyCharacters; // 1817
    std::string seriesText;         // 1811 names or a count
    std::string sampleText;         // 1801
    std::string naCode;             // 1813
    int rectangular = 0;            // 1847
    int negativeParentheses = 0;    // 1843
    int allowCommas = 0;            // 1842
    int singleQuote = 0;            // 1846
    int dropStrings = 0;            // 1845
    int manyAsOne = 0;              // 1850
    int alphaDelimiter = 0;         // 1851
    int commaDelimiter = 0;         // 1852
    int customDelimiter = 0;        // 1853
    int blankDelimiter = 0;         // 1855
    int tabDelimiter = 0;           // 1856
    int sampleFirstToEnd = 0;       // 1807 (a button of the sample group)
    int sampleRange = 0;            // 1808 (a button of the sample group)
};

// The fields of the import/export dialog in the order of its controls.
struct ImportExportRecord {
    int byObservation = 0;     // 1795 series in columns
    int bySeries = 0;          // 1794 series in rows
    int byCrossSection = 0;    // 1790 pool: by cross section
    int byDate = 0;            // 1791 pool: by date
    std::string seriesText;    // 1798 names or a count
    std::string sampleText;    // 1801
    std::string naCodeOrCell;  // 1797 NA code (text) or upper-left data cell (spreadsheets)
    std::string sheetName;     // 1792
    int writeIdentifiers = 0;  // 1802 dates or observation labels
    int writeNames = 0;        // 1803 series names
    int tabDelimiter = 0;      // 1804
    int blankDelimiter = 0;    // 1805
    int commaDelimiter = 0;    // 1806
    int firstDay = 0;          // 1809 dates on the first calendar day
    int lastDay = 0;           // 1810 dates on the last calendar day
    int programDateFormat = 0; // 1811 the program's date format
};

// Static texts of the templates that set-up changes: the titles of the series, sample and NA
// groups.
constexpr int seriesGroupTitle = 1831;
constexpr int sampleGroupTitle = 1832;
constexpr int naGroupTitle = 1833;

// What both dialogs share: radio buttons in groups and the sample buttons. Their buttons and
// check boxes change other fields and enable or disable edits, shown at once.
class TransferDialog : public platform::Dialog {
public:
    bool followsControls() const override { return true; }

protected:
    TransferDialog(platform::Window *parent, const char *templateName)
        : Dialog(parent, templateName)
    {
    }
    // A click on one of the radio buttons clears the others.
    void radioGroup(std::initializer_list<int> ids);
    // 1807 puts the current sample's first observation and the workfile's last into the
    // sample field, 1808 the workfile range.
    void sampleButtons();
    // The base's set-up (controls made and filled, the dialog centred), every control shown.
    bool showControls();
};

// The dialog for reading a text file, filled from the info; the preview shows the file's first
// bytes.
class AsciiImportDialog final : public TransferDialog {
public:
    AsciiImportDialog(platform::Window *parent, int targetType, const FileInfo &info,
                      std::string preview);
    AsciiImportRecord record;
    // The fields taken back into the info after OK.
    void applyTo(FileInfo &info) const;

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    std::string preview_;
    bool customOn_;
    bool rectangleOn_ = true;
};

// The dialog of a spreadsheet transfer or a text write, filled from the info.
class ImportExportDialog final : public TransferDialog {
public:
    ImportExportDialog(platform::Window *parent, int targetType, const FileInfo &info);
    ImportExportRecord record;
    // The fields taken back into the info after OK.
    void applyTo(FileInfo &info) const;

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    ForeignFileKind kind_;
    bool isWrite_;
};

} // namespace zolvin
