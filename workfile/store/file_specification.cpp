// file_specification.cpp: the disk-file stream over platform/fs, its text input and output.
#include "workfile/store/file_specification.h"

#include "core/app/shell_services.h"
#include "core/text/compiler_support.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "platform/fs/paths.h"
#include "workfile/store/file_names.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>

namespace zolvin {

namespace {

// The C library's white space, which formatted input skips.
bool isScanBlank(int c)
{
    // The argument is an int so that the negative code getChar gives at the end of the file
    // matches nothing and ends a skipping loop.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Any number other than 1 and 2 counts from the start of the file, not only 0.
platform::SeekOrigin seekOriginOf(int origin)
{
    if (origin == 1)
        return platform::SeekOrigin::current;
    if (origin == 2)
        return platform::SeekOrigin::end;
    return platform::SeekOrigin::start;
}

// One value through a C format, as text.
template <typename T> std::string formatted(const char *format, T value)
{
    // snprintf returns the full length even when the buffer is too small, so one call tells
    // whether the text fitted.
    char small[64];
    const int n = std::snprintf(small, sizeof small, format, value);
    if (n < 0)
        return {};
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, static_cast<std::size_t>(n));
    // Large values under %f come here: 1e300 has 301 digits, a point and 6 decimals, 308
    // characters in all. The extra byte holds the terminator and is cut off again by the resize.
    std::string large(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(large.data(), large.size(), format, value);
    large.resize(static_cast<std::size_t>(n));
    return large;
}

// A double from the start of a number text (no leading blanks, an optional
// sign); false when none is there. Values beyond the range read as an
// infinity (NA), values below it as 0, as the C library reads them.
bool parseDoublePrefix(std::string_view text, double &value)
{
    // std::from_chars refuses a leading '+', so the sign is taken off here and applied at the end.
    // That way it also reaches results out of range: "-1e999" gives minus infinity.
    bool negative = false;
    std::size_t start = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        start = 1;
    }
    const char *begin = text.data() + start;
    const char *end = text.data() + text.size();
    double parsed = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, parsed, std::chars_format::general);
    if (stop == begin)
        return false;
    // from_chars leaves parsed unchanged when the number is out of range, so the sign of the
    // exponent decides: 1e-999 becomes 0 and 1e999 becomes infinity.
    if (error == std::errc::result_out_of_range) {
        const std::string_view number(begin, static_cast<std::size_t>(stop - begin));
        const std::size_t exponent = number.find_first_of("eE");
        const bool tiny = exponent != std::string_view::npos && exponent + 1 < number.size() &&
                          number[exponent + 1] == '-';
        parsed = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc()) {
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

// An integer from a number text (an optional sign and digits).
bool parseIntegerText(std::string_view text, long long &value)
{
    // One '+' is removed because from_chars accepts only '-'. A second '+' is refused below.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty() || text[0] == '+')
        return false;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up and fit a long long. On failure value keeps what it held.
    return error == std::errc() && stop == text.data() + text.size();
}

} // namespace

FileSpecification::FileSpecification(const vstring &path)
{
    setFileName(path);
}

// An atomic write that was not ended with close() is abandoned here, so its owner must call
// close() to complete it. A file opened in another mode is closed normally.
FileSpecification::~FileSpecification()
{
    if (atomic_)
        file_.abandon();
    else if (file_.isOpen())
        close();
}

// ---- IOSpecification --------------------------------------------------------------

int FileSpecification::close()
{
    int result = 0;
    if (file_.isOpen()) {
        // With an error pending the file is abandoned instead of closed normally, so an error
        // raised anywhere before this call decides how the write ends.
        if (errorPending()) {
            file_.abandon();
        } else if (!file_.close()) {
            result = -1;
            // A write stopped by the user is reported as a break and not as a writing error, and
            // returns before the file name could be added.
            if (file_.failureError() == ECANCELED) {
                reportUserBreak();
                return result;
            }
            vstring detail = fileName_;
            detail.appendCString(": ");
            detail.appendText(file_.failureReason());
            setErrorWithText(errWritingFile, vstring(), detail);
        }
    }
    // Runs even when no file was open: an error with a code from 40 to 49 that was raised without
    // a detail gets the file name here, and one that has a detail keeps it.
    const int code = errorCode();
    if (code >= 40 && code <= 49 && errorDetail().isEmpty())
        forceError(code, errorSubject(), fileName_);
    return result;
}

// An object can be used for one file after another, since a file still open is closed first. The
// existence test comes before the open so that a missing file gives errFileNotFound and not the
// errUnableToOpenFile of openFile.
bool FileSpecification::openForReading(bool binary)
{
    if (errorPending())
        return false;
    close();
    if (!checkPathForm(fileName_))
        return false;
    if (!platform::isExistingFile(fileName_.view())) {
        setErrorWithText(errFileNotFound, fileName_, vstring());
        return false;
    }
    return openFile(platform::FileMode::read);
}

bool FileSpecification::openForUpdate(bool create, bool binary, bool allowExisting)
{
    if (!prepareOpen(allowExisting))
        return false;
    return openFile(create ? platform::FileMode::create : platform::FileMode::update);
}

// Without an open file nothing is written and checkError sets errUnableToOpenFile. After a failure
// the error stays pending and later calls return at once, so a caller can write many pieces and
// test errorPending() once at the end.
void FileSpecification::write(const void *bytes, std::int64_t count)
{
    if (errorPending())
        return;
    if (file_.isOpen() && count > 0)
        file_.write(bytes, static_cast<std::size_t>(count));
    checkError(CheckKind::write);
}

// The result can be smaller than count, and after a read failure it still tells how much arrived
// before it. Callers therefore have to look at errorPending() as well as at the number.
std::int64_t FileSpecification::read(void *bytes, std::int64_t count)
{
    if (errorPending())
        return 0;
    std::size_t got = 0;
    if (file_.isOpen() && count > 0)
        got = file_.read(bytes, static_cast<std::size_t>(count));
    checkError(CheckKind::read);
    return static_cast<std::int64_t>(got);
}

// Moves the file just as seekForReading does; the two differ only in the error a failure sets,
// errWritingFile here and errReadingFile there.
void FileSpecification::seekForWriting(std::int64_t offset, int origin)
{
    if (errorPending())
        return;
    if (file_.isOpen())
        file_.seek(offset, seekOriginOf(origin));
    checkError(CheckKind::write);
}

void FileSpecification::seekForReading(std::int64_t offset, int origin)
{
    if (errorPending())
        return;
    if (file_.isOpen())
        file_.seek(offset, seekOriginOf(origin));
    checkError(CheckKind::read);
}

// The position after moving to the end is the file's length. 0 also stands for a failure, which
// only errorPending() tells from an empty file.
std::int64_t FileSpecification::seekEnd()
{
    seekForWriting(0, 2);
    return errorPending() ? 0 : file_.tell();
}

// Only a full pair of quotes is removed. The length test keeps a lone quote, whose first and last
// character are the same, from being cut as a pair. A file that is already open stays open; the
// new name counts from the next open.
void FileSpecification::setFileName(const vstring &name)
{
    std::string_view text = name.view();
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    fileName_ = vstring(text);
    baseName_ = getFileBaseName(fileName_);
}

// Only the names are copied. The clone has no open file and must be opened itself, whatever state
// this object is in.
std::unique_ptr<IOSpecification> FileSpecification::clone() const
{
    auto copy = std::make_unique<FileSpecification>();
    copy->fileName_ = fileName_;
    copy->baseName_ = baseName_;
    return copy;
}

// Failure is -1, so that an empty file can still answer 0.
std::int64_t FileSpecification::size()
{
    if (errorPending() || !file_.isOpen())
        return -1;
    const std::int64_t bytes = file_.size();
    if (checkError(CheckKind::read))
        return -1;
    return bytes;
}

// Takes its own offset and, unlike read(), neither looks at the pending error nor sets one, so the
// caller has to judge by the result. A negative count is refused before the cast would turn it
// into a huge size.
std::int64_t FileSpecification::readConcurrently(std::int64_t offset, void *bytes,
                                                 std::int64_t count)
{
    if (count < 0)
        return -1;
    return file_.readAt(offset, bytes, static_cast<std::size_t>(count));
}

// ---- Opening ------------------------------------------------------------------------

bool FileSpecification::prepareOpen(bool allowExisting)
{
    if (errorPending())
        return false;
    close();
    if (!checkPathForm(fileName_))
        return false;
    // Tested before anything is opened, so a file that may not be replaced keeps its content.
    if (!allowExisting && platform::isExistingFile(fileName_.view())) {
        setErrorWithText(errObjectAlreadyExists, fileName_, vstring());
        return false;
    }
    return true;
}

// atomic_ is set anew on each open, before the attempt, and later steers the destructor and
// keepReplacedAs. An object reused for reading after an atomic write thus loses the mark.
bool FileSpecification::openFile(platform::FileMode mode)
{
    atomic_ = mode == platform::FileMode::atomicWrite;
    if (!file_.open(fileName_.view(), mode)) {
        reportFailure(errUnableToOpenFile);
        return false;
    }
    return true;
}

bool FileSpecification::openForWriting(bool binary, bool allowExisting)
{
    if (!prepareOpen(allowExisting))
        return false;
    return openFile(platform::FileMode::write);
}

// Differs from openForWriting in the mode alone, but the caller's duty changes with it: without a
// close() the destructor abandons what was written.
bool FileSpecification::openForAtomicWriting(bool binary, bool allowExisting)
{
    if (!prepareOpen(allowExisting))
        return false;
    return openFile(platform::FileMode::atomicWrite);
}

// The pending error is tested before the name changes, so the object still names the file the
// error may be about.
bool FileSpecification::openNamedForReading(const vstring &path, bool binary)
{
    if (errorPending())
        return false;
    setFileName(path);
    return openForReading(binary);
}

bool FileSpecification::openNamedForWriting(const vstring &path, bool binary, bool allowExisting)
{
    if (errorPending())
        return false;
    setFileName(path);
    return openForWriting(binary, allowExisting);
}

bool FileSpecification::openNamedForAtomicWriting(const vstring &path, bool binary,
                                                  bool allowExisting)
{
    if (errorPending())
        return false;
    setFileName(path);
    return openForAtomicWriting(binary, allowExisting);
}

// Has an effect only when the latest open was an atomic one, so it has to be called after
// openForAtomicWriting and not before.
void FileSpecification::keepReplacedAs(const vstring &backupPath)
{
    if (atomic_)
        file_.keepReplacedAs(backupPath.view());
}

void FileSpecification::abandon()
{
    file_.abandon();
}

std::int64_t FileSpecification::tell()
{
    return errorPending() ? 0 : file_.tell();
}

// The file is closed before it is removed. A missing file or a failed removal gives just false:
// the reason in failure is dropped and no error is set.
bool FileSpecification::deleteFile()
{
    if (errorPending())
        return false;
    close();
    if (!platform::isExistingFile(fileName_.view()))
        return false;
    std::string failure;
    return platform::removeFile(fileName_.view(), failure);
}

// Called after the file operations; true means an error is pending. An earlier error comes first
// and closes the file, then a file that is not open, then a failure of the stream itself. Only for
// the last does kind choose the error code.
bool FileSpecification::checkError(CheckKind kind)
{
    if (errorPending()) {
        close();
        return true;
    }
    if (!file_.isOpen()) {
        setErrorWithText(errUnableToOpenFile, vstring(), fileName_);
        return true;
    }
    if (!file_.failed())
        return false;
    switch (kind) {
    case CheckKind::open:
        reportFailure(errUnableToOpenFile);
        return true;
    case CheckKind::read:
        reportFailure(errReadingFile);
        return true;
    case CheckKind::write:
        reportFailure(errWritingFile);
        return true;
    }
    unreachable();
}

void FileSpecification::reportUserBreak()
{
    // The break that stopped the write is the command's error; the flag is
    // lowered with it.
    if (pumpAndCheckBreak() == 0)
        setErrorCode(errUserBreak);
}

void FileSpecification::reportFailure(int code)
{
    if (file_.failureError() == ECANCELED) {
        reportUserBreak();
        close();
        return;
    }
    vstring detail = fileName_;
    if (!file_.failureReason().empty()) {
        detail.appendCString(": ");
        detail.appendText(file_.failureReason());
    }
    setErrorWithText(code, vstring(), detail);
    // Must follow the setting of the error: close() then finds it pending and abandons the file
    // instead of trying to complete it. The failure reason, too, is read before the file is
    // closed.
    close();
}

// ---- Text output -----------------------------------------------------------------------

void FileSpecification::writeText(std::string_view text)
{
    // The print methods other than printNumber12 come through here and so through write(), which
    // does nothing while an error is pending.
    write(text.data(), static_cast<std::int64_t>(text.size()));
}

void FileSpecification::printShort(std::int16_t value)
{
    writeText(formatted("%hd", value));
}

void FileSpecification::printLong(long value)
{
    writeText(formatted("%ld", value));
}

void FileSpecification::printUnsigned(unsigned long value)
{
    writeText(formatted("%lu", value));
}

void FileSpecification::printFloat(float value)
{
    writeText(formatted("%f", static_cast<double>(value)));
}

// %f writes six decimals whatever the size of the number: 2.5 gives 2.500000 and 1e-7 gives
// 0.000000. printNumber12 keeps small values.
void FileSpecification::printDouble(double value)
{
    writeText(formatted("%f", value));
}

// The length is given as 1, so a zero character is written like any other.
void FileSpecification::printChar(char value)
{
    writeText(std::string_view(&value, 1));
}

void FileSpecification::printText(const vstring &text)
{
    writeText(text.view());
}

void FileSpecification::printLine(const vstring &text)
{
    writeText(text.view());
    writeText("\n");
}

// Up to twelve significant digits without trailing zeros: 0.5 gives 0.5, a third gives
// 0.333333333333 and 1e15 gives 1e+15.
void FileSpecification::printNumber12(double value)
{
    if (file_.isOpen()) {
        const std::string text = formatted("%.12g", value);
        file_.write(text.data(), text.size());
    }
    checkError(CheckKind::write);
}

// ---- Text input ------------------------------------------------------------------------------

std::string FileSpecification::scanNumberText(bool floating)
{
    std::string text;
    // The text is gathered by looking one character ahead, so the first one that cannot belong to
    // the number stays unread. From " -12.5," this takes "-12.5" and leaves the comma; with
    // floating false it takes "-12" and leaves ".5,".
    if (errorPending() || !file_.isOpen())
        return text;
    while (isScanBlank(file_.peekChar()))
        file_.getChar();
    const auto take = [&] { text.push_back(static_cast<char>(file_.getChar())); };
    if (file_.peekChar() == '+' || file_.peekChar() == '-')
        take();
    bool digits = false;
    while (isDigit(file_.peekChar())) {
        take();
        digits = true;
    }
    // Digits on either side of the point are enough, so "5." and ".5" are numbers and a lone "."
    // is not.
    if (floating && file_.peekChar() == '.') {
        take();
        while (isDigit(file_.peekChar())) {
            take();
            digits = true;
        }
    }
    // The blanks, sign or point read so far are not put back; the next read goes on after them.
    if (!digits)
        return {};
    if (floating && (file_.peekChar() == 'e' || file_.peekChar() == 'E')) {
        const std::size_t mantissaLength = text.size();
        take();
        if (file_.peekChar() == '+' || file_.peekChar() == '-')
            take();
        bool exponentDigits = false;
        while (isDigit(file_.peekChar())) {
            take();
            exponentDigits = true;
        }
        // An 'e' without digits is dropped from the text but stays consumed: "1.5ex" gives "1.5"
        // and the next character is 'x'.
        if (!exponentDigits)
            text.resize(mantissaLength);
    }
    return text;
}

// The number is read as a long long first, so 40000 is refused by the range test instead of
// wrapping to a negative short. When the result is false, value is unchanged.
bool FileSpecification::scanShort(std::int16_t &value)
{
    long long parsed = 0;
    const std::string text = scanNumberText(false);
    checkError(CheckKind::read);
    if (!parseIntegerText(text, parsed) || parsed < std::numeric_limits<std::int16_t>::min() ||
        parsed > std::numeric_limits<std::int16_t>::max())
        return false;
    value = static_cast<std::int16_t>(parsed);
    return true;
}

// The range test matters where long has 32 bits; where it is as wide as long long,
// parseIntegerText has already refused what does not fit.
bool FileSpecification::scanLong(long &value)
{
    long long parsed = 0;
    const std::string text = scanNumberText(false);
    checkError(CheckKind::read);
    if (!parseIntegerText(text, parsed) || parsed < std::numeric_limits<long>::min() ||
        parsed > std::numeric_limits<long>::max())
        return false;
    value = static_cast<long>(parsed);
    return true;
}

// A negative number is refused, not wrapped around: "-1" gives false.
bool FileSpecification::scanUnsigned(unsigned long &value)
{
    long long parsed = 0;
    const std::string text = scanNumberText(false);
    checkError(CheckKind::read);
    if (!parseIntegerText(text, parsed) || parsed < 0)
        return false;
    value = static_cast<unsigned long>(parsed);
    return true;
}

bool FileSpecification::scanFloat(float &value)
{
    double parsed = 0.0;
    if (!scanDouble(parsed))
        return false;
    value = static_cast<float>(parsed);
    return true;
}

// A number too large, such as 1e999, succeeds and gives infinity; unlike parseNumberOrNA, nothing
// is turned into NA here.
bool FileSpecification::scanDouble(double &value)
{
    const std::string text = scanNumberText(true);
    checkError(CheckKind::read);
    double parsed = 0.0;
    if (text.empty() || !parseDoublePrefix(text, parsed))
        return false;
    value = parsed;
    return true;
}

// The character stays an int until the end of the file is ruled out, since a char could not tell
// the two apart. The end gives false without setting an error.
bool FileSpecification::scanChar(char &value)
{
    if (errorPending())
        return false;
    const int c = file_.isOpen() ? file_.getChar() : -1;
    if (checkError(CheckKind::read) || c < 0)
        return false;
    value = static_cast<char>(c);
    return true;
}

// c follows each character read: it is ',' on success and otherwise the last character before the
// end, or unchanged when there was none. From "ab,c" the next read gives 'c'.
bool FileSpecification::skipToComma(char &c)
{
    char next = 0;
    while (scanChar(next)) {
        c = next;
        if (next == ',')
            return true;
    }
    return false;
}

// A closed file answers -1, the same as a pending error, and sets no error of its own.
int FileSpecification::peekChar()
{
    if (errorPending() || !file_.isOpen())
        return -1;
    const int c = file_.peekChar();
    checkError(CheckKind::read);
    return c;
}

// A pending error or a closed file counts as the end, so a loop that reads until the end stops
// after a failure.
bool FileSpecification::atEndOfFile()
{
    if (errorPending() || !file_.isOpen())
        return true;
    const bool atEnd = file_.atEnd();
    checkError(CheckKind::read);
    return atEnd;
}

bool FileSpecification::readLine(vstring &line, bool endOfFileIsError)
{
    line.clear();
    if (errorPending())
        return false;
    if (!file_.isOpen()) {
        checkError(CheckKind::read);
        return false;
    }
    std::string text;
    // Tells an empty line from the end of the file: "a\n\n" gives "a", then an empty line with
    // true, then false. A last line without '\n' is still returned.
    bool readAny = false;
    for (int c = file_.getChar(); c >= 0; c = file_.getChar()) {
        readAny = true;
        if (c == '\n')
            break;
        text.push_back(static_cast<char>(c));
    }
    if (checkError(CheckKind::read))
        return false;
    if (!readAny) {
        if (endOfFileIsError)
            setErrorWithText(errUnexpectedEndOfFile, vstring(), fileName_);
        return false;
    }
    // Lines ending in "\r\n" lose the '\r' too, but only one, and only at the end; others in the
    // line stay.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    line = vstring(text);
    return true;
}

// ---- Numbers in text ----------------------------------------------------------------------------

bool parseNumberOrNA(const vstring &text, double &value)
{
    std::string_view rest = text.view();
    while (!rest.empty() && isScanBlank(static_cast<unsigned char>(rest.front())))
        rest.remove_prefix(1);
    double parsed = 0.0;
    if (parseDoublePrefix(rest, parsed)) {
        // The number only has to start the text, so "12abc" gives 12. from_chars also reads "inf"
        // and "nan", and these become NA like values out of range.
        value = std::isfinite(parsed) ? parsed : naValue;
        return true;
    }
    const std::string_view all = text.view();
    // Without a number at the start, the letters NA anywhere in the text are enough, in any case:
    // "n/a" does not match but "banana" does. Writing the bound as i + 1 keeps an empty text from
    // wrapping below zero.
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        if ((all[i] == 'N' || all[i] == 'n') && (all[i + 1] == 'A' || all[i + 1] == 'a')) {
            value = naValue;
            return true;
        }
    }
    return false;
}

} // namespace zolvin
