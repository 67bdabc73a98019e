// transfer_arguments.h: the arguments of READ and WRITE made into a `FileInfo`: the file name,
// the series text, the file kind and the option keywords.
#pragma once

#include "foreign/transfer/transfer_info.h"

namespace zolvin {

class IOSpecification;
class nvMatrix;

// The info reset and filled from the command: the file name is the first
// word of the text (a quoted name whole, without its quotes; case kept), the
// series text the rest; the option slots (as typed) are kept; the target's
// type code and the direction are set.
void parseTransferCommand(const nvMatrix &target, FileInfo &info, const vstring &text,
                          const vstring *options, bool isWrite);

// The type options (O, C, S, R, W, X, Y, Z, E, F, T=...), looked up in the
// reader registry (reader_registry.h): the first one found sets the kind
// (for the default extension) and, for S, R, X, Z, F, series in rows.
void parseFileTypeOption(FileInfo &info);

// The option keywords, in any letter case (values of NA=, CUSTOM=, COMMENT=,
// CURRENCY= and S= keep theirs). Errors: 267 a negative SKIPROW or SKIPCOL,
// 276 NAMES, NONAMES and LABEL= disagreeing, 277 names for a matrix or a
// pool. namesGiven tells whether one of them was there.
[[nodiscard]] bool parseTransferOptions(FileInfo &info, bool &namesGiven);

// The delimiter scan of a text read: a comma anywhere (the scan stops at the
// first) turns the comma delimiter on; else a tab the tab delimiter; else a
// blank the blank delimiter with many as one. The stream is read from its
// start; a failing read leaves the options as they were (its error stays).
void scanDelimiters(IOSpecification &stream, AsciiOptions &options);

} // namespace zolvin
