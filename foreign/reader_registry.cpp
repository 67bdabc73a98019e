// reader_registry.cpp: the table of foreign file kinds and their readers, and its look-ups.
#include "foreign/reader_registry.h"

#include "core/text/text_case.h"
#include "foreign/excel_file.h"
#include "foreign/foreign_file.h"
#include "foreign/foreign_transfer.h"
#include "foreign/spreadsheet_file.h"

#include <array>
#include <string>

namespace zolvin {

namespace {

// Whether the head starts with the bytes.
bool startsWith(std::string_view head, std::string_view bytes)
{
    return head.size() >= bytes.size() && head.substr(0, bytes.size()) == bytes;
}

// Lotus 1-2-3 worksheets (WKS, WK1): a beginning-of-file record (opcode 0,
// length 2) whose version word is 0x0404 (WKS) to 0x0406 (WK1), little-endian.
bool looksLikeLotus(std::string_view head)
{
    using namespace std::string_view_literals;
    return startsWith(head, "\x00\x00\x02\x00"sv) && head.size() >= 6 && head[5] == '\x04' &&
           head[4] >= '\x04' && head[4] <= '\x06';
}

// Lotus 1-2-3 release 3 worksheets (WK3): a beginning-of-file record of length 26.
bool looksLikeLotus3(std::string_view head)
{
    using namespace std::string_view_literals;
    return startsWith(head, "\x00\x00\x1a\x00"sv);
}

// An Excel record stream: a BOF record (opcode 0x09, 0x209, 0x409 or 0x809) first.
bool looksLikeExcelStream(std::string_view head)
{
    if (head.size() < 4 || head[0] != '\x09')
        return false;
    return head[1] == '\x00' || head[1] == '\x02' || head[1] == '\x04' || head[1] == '\x08';
}

// A compound (OLE2) file: its eight-byte signature.
bool looksLikeCompoundFile(std::string_view head)
{
    using namespace std::string_view_literals;
    return startsWith(head, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"sv);
}

constexpr std::span<const std::string_view> none; // no extension or word
constexpr std::string_view textWords[] = {"TXT", "PRN", "DAT", "CSV"};
constexpr std::string_view lotusExtensions[] = {".WK1", ".WKS"};
constexpr std::string_view lotusWords[] = {"WKS", "WK1"};
constexpr std::string_view lotus3Extensions[] = {".WK3"};
constexpr std::string_view lotus3Words[] = {"WK3"};
constexpr std::string_view excelExtensions[] = {".XLS", ".XLW"};
constexpr std::string_view excelWords[] = {"XLS"};

// The table. Text has no extension of its own: it reads every name that no
// other kind claims. The compound Excel kind has none either: it is told by
// its content, its files named .XLS like the record streams.
const std::array<ForeignReader, 5> readers = {{
    {"text", ForeignFileKind::text, none, textWords, "OC", "SR", looksLikeText, transferTextFile,
     nullptr, "ascii_reader_fuzz"},
    {"lotus", ForeignFileKind::lotus, lotusExtensions, lotusWords, "W", "X", looksLikeLotus,
     transferLotusFile, nullptr, "lotus_reader_fuzz"},
    {"lotus3", ForeignFileKind::lotus3, lotus3Extensions, lotus3Words, "Y", "Z", looksLikeLotus3,
     transferLotus3File, nullptr, "lotus_reader_fuzz"},
    {"excel", ForeignFileKind::excel, excelExtensions, excelWords, "E", "F", looksLikeExcelStream,
     transferExcelFile, nullptr, "excel_reader_fuzz"},
    {"excel compound", ForeignFileKind::excelCompound, none, none, "", "", looksLikeCompoundFile,
     transferExcel5File, nullptr, "excel_reader_fuzz"},
}};

// The order readerBySniff asks the kinds in: the signatures before text.
constexpr ForeignFileKind sniffOrder[] = {ForeignFileKind::excelCompound, ForeignFileKind::excel,
                                          ForeignFileKind::lotus3, ForeignFileKind::lotus,
                                          ForeignFileKind::text};

// Whether the list holds the text.
bool holds(std::span<const std::string_view> list, std::string_view text)
{
    for (std::string_view entry : list)
        if (entry == text)
            return true;
    return false;
}

} // namespace

bool looksLikeText(std::string_view head)
{
    return head.substr(0, foreignBufferBytes).find('\0') == std::string_view::npos;
}

std::span<const ForeignReader> foreignReaders()
{
    return readers;
}

const ForeignReader &readerOfKind(ForeignFileKind kind)
{
    for (const ForeignReader &reader : readers)
        if (reader.kind == kind)
            return reader;
    return readers.front();
}

const ForeignReader &readerForFileName(const vstring &fileName)
{
    const std::string_view name = fileName.view();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.size() - dot > 4 ||
        name.find_first_of("/\\", dot) != std::string_view::npos)
        return readers.front();
    std::string extension(name.substr(dot));
    for (char &c : extension)
        c = asciiUpper(c);
    for (const ForeignReader &reader : readers)
        if (holds(reader.extensions, extension))
            return reader;
    return readers.front();
}

const ForeignReader *readerOfTypeWord(std::string_view word)
{
    for (const ForeignReader &reader : readers)
        if (holds(reader.typeWords, word))
            return &reader;
    return nullptr;
}

const ForeignReader *readerOfTypeLetter(char letter, bool &bySeries)
{
    if (letter == '\0')
        return nullptr;
    for (const ForeignReader &reader : readers) {
        if (reader.byObservationLetters.find(letter) != std::string_view::npos) {
            bySeries = false;
            return &reader;
        }
        if (reader.bySeriesLetters.find(letter) != std::string_view::npos) {
            bySeries = true;
            return &reader;
        }
    }
    return nullptr;
}

const ForeignReader *readerBySniff(std::string_view head)
{
    for (ForeignFileKind kind : sniffOrder) {
        const ForeignReader &reader = readerOfKind(kind);
        if (reader.sniff(head))
            return &reader;
    }
    return nullptr;
}

} // namespace zolvin
