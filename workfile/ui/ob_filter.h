// ob_filter.h: the object filter of object holders (object types in six classes and name
// patterns) and the model of its dialog.
#pragma once

#include "core/text/command.h"
#include "core/text/vstring.h"

#include <array>
#include <cstdint>

namespace zolvin {

class object;

// Number of type flags: type codes 0 to 44.
inline constexpr int obFilterTypeCount = 45;
// Number of query columns of the database easy query.
inline constexpr int obFilterQueryColumnCount = 6;
// Longest first pattern.
inline constexpr int obFilterPatternLength = 24;

// The six classes of objects a user picks from, in the order of the dialog.
enum class ObjectClassKind : int {
    series,           // "&Series": 44
    groupsSamples,    // "&Groups - Samples": 1, 38
    graphsTablesText, // "G&raphs - Tables - Text": 4, 5, 6
    estimation,       // "&Estimation objects (i.e. equations, systems, ...)": 3, 9, 10, 12, 13, 14
    linearAlgebra,    // "&Linear algebra objects (i.e. matrices,scalars, ...)": 35, 40-43
    models,           // "&Models": 8
};
inline constexpr int objectClassCount = 6;

// Decides which objects an object holder shows or hands out: by type code and
// by blank-separated name patterns with the wildcards '*' and '?' (letter
// case ignored). Types of no class (programs, coefficient lists, variable
// lists ...) pass only while every class is chosen. The description pattern
// and the query columns belong to the database easy query and never affect
// `accepts`. Every workfile owns one; a plain value, copied freely.
class ObFilter {
public:
    // Every type passes, query columns 1, 0, 0, 0, 1, 0, both patterns "*".
    ObFilter();

    // Whether the object passes: every object when all pass; otherwise its
    // type flag must be set and its name match the first pattern or one of
    // the further patterns. Type codes outside 0-44 pass only with accept all.
    bool accepts(const object &obj) const;
    // Every type flag and accept all cleared; the patterns stay. The caller
    // then sets the flags it wants.
    void clearTypes();
    // Sets the flags of the type codes of a class (leaves accept all as it is).
    void setClassTypes(ObjectClassKind kind, bool pass);
    void setTypeFlag(int code, bool pass);
    // The flag of a type code; false outside 0-44.
    bool typeFlag(int code) const;

    // Takes a name pattern text: trimmed and upper-cased, "*" when empty; the
    // first word (cut to 24 characters) becomes the first pattern, the number
    // of words after it the further pattern count; accept all is recomputed.
    void setNamePatterns(const vstring &text);
    // Takes a description pattern the same way (trimmed, upper case, "*" when
    // empty); accept all is recomputed.
    void setDescriptionPattern(const vstring &text);

    // The filter in words, empty when every object passes; otherwise the
    // parts joined by " and ": name matches "x*" (the name patterns in lower
    // case), description matches "..." and, withTypes and unless every type
    // passes, the accepted types: (type=sample or type=group or type=series).
    vstring describe(bool withTypes) const;
    // The name pattern text, preceded by "- " unless the series, group,
    // equation, sample, system, model, graph, matrix and state-space types all pass.
    vstring displayText() const;

    bool acceptsAll() const { return acceptAll_ != 0; }
    const command &namePatterns() const { return namePatterns_; }
    const command &descriptionPattern() const { return descriptionPattern_; }
    const char *firstPattern() const { return firstPattern_.data(); }
    int furtherPatternCount() const { return furtherPatternCount_; }
    int queryColumn(int i) const { return queryColumns_[static_cast<std::size_t>(i)]; }
    void setQueryColumn(int i, int value) { queryColumns_[static_cast<std::size_t>(i)] = value; }

private:
    // accept all = every type passes and both patterns are "*".
    void updateAcceptAll();

    std::array<std::int32_t, obFilterTypeCount> typeFlags_{}; // 1: the type passes; [0]: all do
    std::array<std::int32_t, obFilterQueryColumnCount> queryColumns_{
        1, 0, 0, 0, 1, 0}; // frequency, start, end, last_update, description, label
    std::array<char, obFilterPatternLength + 1>
        firstPattern_{};                   // first word, at most 24 characters
    std::int32_t acceptAll_ = 1;           // 1: every object passes without further tests
    std::int32_t furtherPatternCount_ = 0; // words of the name patterns after the first
    command namePatterns_;                 // upper case, blank-separated; "*" when empty
    command descriptionPattern_;           // upper case; "*" when empty
};

// The transfer record of the OBJECTFILTER dialog: the six class check boxes
// (1140, 1148, 1144, 1141, 1145, 1147, in ObjectClassKind order), the six query
// column buttons (1156, 1157, 1158, 1159, 1160, 1155) and the two pattern edits
// (1146 names, 1149 description), each at most 255 characters and zero-terminated.
struct ObjectFilterTransfer {
    std::array<std::int32_t, objectClassCount> classChecks{};
    std::array<std::int32_t, obFilterQueryColumnCount> queryColumns{};
    std::array<char, 256> namePattern{};
    std::array<char, 256> descriptionPattern{};
};

// Fills the record from the filter: each class box shows the flag of its
// class's first code (44, 38, 4, 3, 41, 8), the query columns, the pattern
// texts in lower case.
void loadObjectFilterTransfer(const ObFilter &filter, ObjectFilterTransfer &record);
// Takes an OK'd record into the filter: with all six classes checked every
// type passes, otherwise only the checked classes' types; the query columns;
// the pattern texts (`setNamePatterns`, `setDescriptionPattern`).
void applyObjectFilterTransfer(const ObjectFilterTransfer &record, ObFilter &filter);

// Shows a dialog on a transfer record and answers the button chosen (1 OK, 2
// Cancel); the record holds the user's choices after OK. Installed by the
// shell; without one every dialog answers Cancel.
using ObjectFilterDialogRunner = int (*)(const char *resourceName, ObjectFilterTransfer &record);
// Installs the runner; null removes it.
void setObjectFilterDialogRunner(ObjectFilterDialogRunner runner);

// Runs the object filter dialog (resource "ObjectFilter" when resourceName is
// null; the database easy query passes its own) on the filter: 1 on OK with the
// filter set from the dialog, 0 on Cancel with the filter unchanged.
int runObjectFilterDialog(ObFilter &filter, const char *resourceName);

} // namespace zolvin
