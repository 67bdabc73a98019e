// reader_registry.h: the readers of foreign files by file kind: each kind's name, extensions,
// type options, the sniff of its first bytes and the reader's entry, looked up by READ and WRITE.
#pragma once

#include "foreign/transfer/transfer_info.h"

#include <span>
#include <string_view>

namespace zolvin {

class IOSpecification;
class nvMatrix;

// A reader's whole transfer of the target over the open stream once the info
// is complete (runTransfer's work for one kind). Failures stay in the error state.
using ForeignTransferEntry = void (*)(nvMatrix &target, FileInfo &info, IOSpecification &stream,
                                      bool namesGiven);

// One file kind with its reader. The table is static: an entry lives as long as the program.
struct ForeignReader {
    const char *kindName;                         // the kind's name: "text", "lotus", ...
    ForeignFileKind kind;                         // FileInfo::kind of the files it reads
    std::span<const std::string_view> extensions; // upper case with the dot: ".WK1"
    std::span<const std::string_view> typeWords;  // the words of the option T= naming it
    std::string_view byObservationLetters;        // type options choosing it, series in columns
    std::string_view bySeriesLetters;             // type options choosing it, series in rows
    // Whether the first bytes of a file (as many as it has, up to
    // foreignBufferBytes) can be of the kind. Reads no byte past the view.
    bool (*sniff)(std::string_view head);
    // The reader; null when this version does not read the kind (error 950
    // naming unavailableName).
    ForeignTransferEntry transfer;
    const char *unavailableName; // the feature error 950 names; null when transfer is set
    // The fuzz target that feeds the reader arbitrary bytes (NAME for
    // foreign/NAME.cpp); every reader with a transfer has one.
    const char *fuzzTarget;
};

// Every kind, text first.
std::span<const ForeignReader> foreignReaders();

// The reader of the kind (every kind has one).
const ForeignReader &readerOfKind(ForeignFileKind kind);

// The reader named by a file name's extension (the text after the last dot,
// at most three characters, in any letter case, with no folder separator
// after the dot): .WK3 Lotus 3, .WK1 and .WKS Lotus, .XLS and .XLW Excel;
// the text reader for any other name.
const ForeignReader &readerForFileName(const vstring &fileName);

// The reader of a word of the option T= (in upper case); null when no kind has the word.
const ForeignReader *readerOfTypeWord(std::string_view word);

// The reader of a type option letter (upper case), with whether it means
// series in rows; null when no kind has the letter.
const ForeignReader *readerOfTypeLetter(char letter, bool &bySeries);

// The kind the first bytes of a file show: the kinds with a signature
// (compound file, Excel record stream, Lotus) first, then text (no NUL byte
// among the first foreignBufferBytes); null when none accepts the bytes.
const ForeignReader *readerBySniff(std::string_view head);

// The text reader's sniff: no NUL byte among the first foreignBufferBytes.
bool looksLikeText(std::string_view head);

} // namespace zolvin
