// transfer_arguments.cpp: the command's text and options made into a FileInfo.
#include "foreign/transfer_arguments.h"

#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "foreign/reader_registry.h"
#include "numeric/matrix/nv_matrix.h"
#include "workfile/store/io_specification.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <string>

namespace zolvin {

namespace {

// One option slot split at its first '=': the key upper-cased and both sides trimmed.
struct OptionParts {
    std::string key; // upper case
    vstring value;   // as typed
    // Tells "ID=" from "ID": an '=' with nothing after it still makes a key=value option, with an
    // empty value.
    bool hasValue = false;
};

OptionParts splitOption(const vstring &option)
{
    OptionParts parts;
    const std::string_view text = option.view();
    const std::size_t equals = text.find('=');
    // Without an '=' the search gives npos and substr takes the whole text as the key. A second
    // '=' stays in the value: "CUSTOM==;" splits into CUSTOM and "=;".
    parts.key = asciiUpperCopy(vstring(text.substr(0, equals)).trimmed().view());
    if (equals != std::string_view::npos) {
        parts.hasValue = true;
        parts.value = vstring(text.substr(equals + 1)).trimmed();
    }
    return parts;
}

// Whether the target takes no names from a file: the matrix kinds and pools.
bool refusesNames(const FileInfo &info)
{
    return info.targetType != typeGroup;
}

// The names offset an option gives, checked against an earlier one.
bool setNamesOffset(FileInfo &info, int offset, bool &namesGiven)
{
    // Offset 0 passes for every target, so NONAMES and LABEL=0 raise no error for a matrix or a
    // pool.
    if (refusesNames(info) && offset != 0) {
        setErrorCode(errMatrixReadNames);
        return false;
    }
    // Repeating the same offset is allowed: NAMES with LABEL=1 agrees, NAMES with LABEL=2 fails.
    // The first offset stays in the info when they disagree.
    if (namesGiven && info.namesOffset != offset) {
        setErrorCode(errNamesDisagree);
        return false;
    }
    namesGiven = true;
    info.namesOffset = offset;
    return true;
}

// A count of SKIPROW= or SKIPCOL=: error 267 when negative or no whole number.
bool readSkipCount(const vstring &value, int &count)
{
    const std::string_view text = value.view();
    int read = 0;
    // from_chars must consume the whole text, so "3x", an empty value and a number too large for
    // int all fail, and so does a leading '+'. The count is stored only after these checks, so a
    // failure leaves it as it was.
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (problem != std::errc() || end != text.data() + text.size() || read < 0) {
        setErrorCode(errNegativeSkip);
        return false;
    }
    count = read;
    return true;
}

// Whether the text (upper-cased in place) is a cell reference: 1 to 4
// letters, then 1 to 6 characters none of which is a letter.
bool isValidCellReference(std::string &text)
{
    for (char &c : text)
        c = asciiUpper(c);
    std::size_t letters = 0;
    while (letters < text.size() && text[letters] >= 'A' && text[letters] <= 'Z')
        ++letters;
    const std::size_t rest = text.size() - letters;
    // "B2" passes with one letter and one further character; "AB" fails because nothing follows
    // the letters, and "ABCDE1" because it has five of them.
    if (letters < 1 || letters > 4 || rest < 1 || rest > 6)
        return false;
    return std::none_of(text.begin() + static_cast<std::ptrdiff_t>(letters), text.end(),
                        [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The upper-left cell of a spreadsheet from an option, unless one was given before.
void takeUpperLeftCell(FileInfo &info, std::string text)
{
    // The first valid reference wins, and it is stored in upper case because the check converts
    // the local copy in place. isSpreadsheet has to be set before the options are parsed, or the
    // cell is dropped without an error.
    if (info.isSpreadsheet && info.upperLeftCell.isEmpty() && isValidCellReference(text))
        info.upperLeftCell = vstring(text);
}

// A plain option word; false with the error set when it fails.
bool applyPlainOption(FileInfo &info, const std::string &word, bool &namesGiven)
{
    AsciiOptions &ascii = info.ascii;
    // The bare T means series in rows; T= with a value names a file type and is handled in
    // parseFileTypeOption. For paired words such as MULT and NOMULT the later slot wins, whereas
    // the names words must agree with each other.
    if (word == "T")
        info.byObservation = false;
    else if (word == "NEGPAREN")
        ascii.negativeParentheses = true;
    else if (word == "ALLOWCOMMA")
        ascii.allowCommas = true;
    else if (word == "DEBUG")
        info.report = info.debug = true;
    else if (word == "REPORT")
        info.report = true;
    else if (word == "NOREPORT")
        info.report = false;
    else if (word == "BREAKROWWRITE" || word == "NOBREAKROWWRITE")
        ascii.breakRows = word == "BREAKROWWRITE";
    else if (word == "SINGLEQUOTE")
        ascii.singleQuote = true;
    else if (word == "DROPSTRINGS")
        ascii.dropStrings = true;
    else if (word == "MULT" || word == "NOMULT")
        ascii.manyAsOne = word == "MULT";
    else if (word == "RECT" || word == "NORECT")
        ascii.rectangular = word == "RECT";
    else if (word == "ID" || word == "DATES")
        info.writeIdentifiers = info.writeIdentifiers || info.isWrite;
    else if (word == "NOID" || word == "NODATES")
        info.writeIdentifiers = false;
    else if (word == "NONAMES")
        return setNamesOffset(info, 0, namesGiven);
    else if (word == "NAMES")
        return setNamesOffset(info, 1, namesGiven);
    else if (word == "BYCROSS" || word == "BYPER" || word == "PER")
        info.groupByCrossSection = word == "BYCROSS";
    else
        takeUpperLeftCell(info, word);
    // A word that matched nothing and is no cell reference is passed over without an error. The
    // type letters, which parseFileTypeOption looks up in the same slots, rely on this.
    return true;
}

// A key=value option; false with the error set when it fails.
bool applyValueOption(FileInfo &info, const OptionParts &option, bool &delimiterSeen,
                      bool &namesGiven)
{
    AsciiOptions &ascii = info.ascii;
    const std::string &key = option.key;
    if (key == "NA") {
        ascii.naCode = option.value;
    } else if (key == "ID" || key == "DATES") {
        // A read never switches this on, and a write keeps what an earlier option set.
        info.writeIdentifiers = info.writeIdentifiers || info.isWrite;
        const std::string word = asciiUpperCopy(option.value.view());
        // Anything but FIRST or LAST gives 0, the program's own date text, even after an earlier
        // ID=FIRST.
        info.dateConvention = word == "FIRST" ? 1 : word == "LAST" ? 2 : 0;
    } else if (key == "LABEL") {
        const long n = std::strtol(option.value.c_str(), nullptr, 10);
        // The sign is ignored and text without a leading number counts as 0. The cap comes before
        // the narrowing to int: LABEL=-3 gives 3 and LABEL=5000000 gives 1000000.
        return setNamesOffset(info, static_cast<int>(std::min(std::labs(n), 1000000L)), namesGiven);
    } else if (key == "SKIPCOL") {
        return readSkipCount(option.value, ascii.skipColumns);
    } else if (key == "SKIPROW") {
        return readSkipCount(option.value, ascii.skipRows);
    } else if (key == "COMMENT") {
        ascii.commentSign = option.value;
    } else if (key == "CURRENCY") {
        ascii.currencyCharacters = option.value;
    } else if (key == "CUSTOM") {
        ascii.customDelimiter = true;
        ascii.customCharacters = option.value;
    } else if (key == "S") {
        info.sheetName = option.value;
    } else if (key == "CELL") {
        takeUpperLeftCell(info, std::string(option.value.view()));
    } else if (key == "D") {
        // The first D= replaces these four delimiters, and later ones add to it: D=C and D=T
        // together leave comma and tab on and the other two off. The custom delimiter is not
        // touched.
        if (!delimiterSeen)
            ascii.alphaDelimiter = ascii.commaDelimiter = ascii.blankDelimiter =
                ascii.tabDelimiter = false;
        delimiterSeen = true;
        const std::string letter = asciiUpperCopy(option.value.view());
        ascii.blankDelimiter = ascii.blankDelimiter || letter == "S";
        ascii.commaDelimiter = ascii.commaDelimiter || letter == "C";
        ascii.tabDelimiter = ascii.tabDelimiter || letter == "T";
        ascii.alphaDelimiter = ascii.alphaDelimiter || letter == "A";
    }
    // Unknown keys are accepted too, which lets T=, used by parseFileTypeOption, pass through
    // here.
    return true;
}

} // namespace

void parseTransferCommand(const nvMatrix &target, FileInfo &info, const vstring &text,
                          const vstring *options, bool isWrite)
{
    // Everything set in the info before this call is lost, so it has to run before the two option
    // parsers.
    info = FileInfo();
    info.isWrite = isWrite;
    // Just the pointer is kept, so the slots must stay alive for as long as the options are still
    // to be parsed from the info.
    info.options = options;
    info.targetType = target.typeCode();
    const vstring trimmed = text.trimmed();
    std::string_view rest = trimmed.view();
    std::size_t end = 0;
    if (!rest.empty() && rest[0] == '"') {
        end = rest.find('"', 1);
        end = end == std::string_view::npos ? rest.size() : end + 1;
        // For "a b.txt" in quotes, followed by X Y, the closing quote is at 8 and end is 9, so 7
        // characters are taken from position 1. The max keeps the unsigned subtraction from
        // wrapping when the text is a lone quote and end is 1.
        info.fileName = vstring(rest.substr(1, std::max<std::size_t>(end, 2) - 2));
    } else {
        end = rest.find_first_of(" \t");
        end = end == std::string_view::npos ? rest.size() : end;
        info.fileName = vstring(rest.substr(0, end));
    }
    // When the file name is the whole text, end equals its size; substr then gives an empty text
    // and there are no series.
    info.seriesText = vstring(rest.substr(end)).trimmed();
}

void parseFileTypeOption(FileInfo &info)
{
    // A null options pointer ends the loop at once and the kind stays as it was.
    for (int slot = 0; info.options && slot < 20; ++slot) {
        const OptionParts option = splitOption(info.options[slot]);
        if (option.hasValue && option.key == "T") {
            if (const ForeignReader *reader =
                    readerOfTypeWord(asciiUpperCopy(option.value.view()))) {
                info.kind = reader->kind;
                return;
            }
            // An unknown type word is no error; the search goes on with the next slot.
            continue;
        }
        // Longer words are keywords for parseTransferOptions; a type letter is exactly one
        // character.
        if (option.hasValue || option.key.size() != 1)
            continue;
        bool bySeries = false;
        if (const ForeignReader *reader = readerOfTypeLetter(option.key[0], bySeries)) {
            info.kind = reader->kind;
            // The orientation is only ever changed towards series in rows; a letter without that
            // meaning leaves byObservation alone.
            if (bySeries)
                info.byObservation = false;
            return;
        }
    }
}

bool parseTransferOptions(FileInfo &info, bool &namesGiven)
{
    namesGiven = false;
    // Kept across all slots, because just the first D= may clear the delimiters.
    bool delimiterSeen = false;
    for (int slot = 0; info.options && slot < 20 && !errorPending(); ++slot) {
        const OptionParts option = splitOption(info.options[slot]);
        // Covers unused slots as well as a text with nothing before its '='.
        if (option.key.empty())
            continue;
        const bool applied = option.hasValue
                                 ? applyValueOption(info, option, delimiterSeen, namesGiven)
                                 : applyPlainOption(info, option.key, namesGiven);
        if (!applied)
            return false;
    }
    // An error that was pending before the call skips the loop and must still be reported as a
    // failure here.
    return !errorPending();
}

void scanDelimiters(IOSpecification &stream, AsciiOptions &options)
{
    if (errorPending())
        return;
    // The file is searched piece by piece. The delimiters are single characters, so none can be
    // split between two pieces.
    std::array<char, 16384> piece;
    bool tab = false;
    bool blank = false;
    // The scan moves the stream and does not put it back, so whoever reads the data next has to
    // seek first.
    stream.seekForReading(0, 0);
    for (;;) {
        const std::int64_t count = stream.read(piece.data(), piece.size());
        if (errorPending() || count <= 0)
            break;
        const std::string_view bytes(piece.data(), static_cast<std::size_t>(count));
        // A comma beats tabs and blanks found earlier, which is why those are only remembered
        // until the end of the file.
        if (bytes.find(',') != std::string_view::npos) {
            options.commaDelimiter = true;
            return;
        }
        tab = tab || bytes.find('\t') != std::string_view::npos;
        blank = blank || bytes.find(' ') != std::string_view::npos;
    }
    if (tab) {
        options.tabDelimiter = true;
        return;
    }
    // Columns lined up with blanks have runs of them, so "1   2" has to give two items, not empty
    // ones in between.
    if (blank)
        options.blankDelimiter = options.manyAsOne = true;
}

} // namespace zolvin
