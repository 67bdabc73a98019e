// ob_filter.cpp: the object filter, its text forms and its dialog's transfer record.
#include "workfile/ui/ob_filter.h"

#include "core/objects/object.h"
#include "core/objects/type_codes.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"
#include "workfile/ui/wildcard.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

namespace {

// One class of the dialog: the type code its check box shows and the codes it sets.
struct ObjectClassEntry {
    // One flag stands for the whole class in the dialog, so a class of which only some codes pass
    // still shows by this one. The groups and samples box follows typeGroup alone, though
    // typeSample is in its list too.
    int shownCode;                    // the flag the check box shows
    std::initializer_list<int> codes; // the type codes the class sets
};

// The enum value is used directly as the row index, with no range check, so the rows must stay in
// the order of ObjectClassKind and there must be a row for each kind.
const ObjectClassEntry &classEntry(ObjectClassKind kind)
{
    static const ObjectClassEntry entries[objectClassCount] = {
        {typeSeries, {typeSeries}},
        {typeGroup, {typeSample, typeGroup}},
        {typeGraph, {typeGraph, typeTable, typeText}},
        {typeEquation, {typeEquation, typeSystem, typeVar, typePool, typeSspace, typeLogl}},
        {typeMatrix, {typeScalar, typeSym, typeMatrix, typeVector, typeCoef}},
        {typeModel, {typeModel}},
    };
    return entries[static_cast<int>(kind)];
}

// The types that must all pass for the window's filter text to show no "- ".
constexpr int mainTypes[] = {typeSeries, typeGroup, typeEquation, typeSample, typeSystem,
                             typeModel,  typeGraph, typeMatrix,   typeSspace};

// A pattern text as the filter keeps it: trimmed, upper case, "*" when empty.
vstring normalizedPattern(const vstring &text)
{
    vstring pattern;
    pattern.assignUpperCase(text.trimmed().text());
    return pattern.isEmpty() ? vstring("*") : pattern;
}

// Copies a text into a zero-terminated field of 256 bytes, cut to 255
// characters, in lower case when asked.
void copyToField(std::string_view text, std::array<char, 256> &field, bool lowerCase)
{
    const std::size_t length = std::min(text.size(), field.size() - 1);
    for (std::size_t i = 0; i < length; ++i)
        field[i] = lowerCase ? asciiLower(text[i]) : text[i];
    field[length] = '\0';
}

// The text of a zero-terminated field.
vstring fieldText(const std::array<char, 256> &field)
{
    // Without a terminator the search stops at the end of the array and the text is all 256
    // characters, so the read stays inside the field.
    const auto end = std::find(field.begin(), field.end(), '\0');
    return vstring(std::string_view(field.data(), static_cast<std::size_t>(end - field.begin())));
}

// Shared by all filters of the process; null means no dialog can be shown, and
// runObjectFilterDialog then answers 0.
ObjectFilterDialogRunner installedRunner = nullptr;

} // namespace

ObFilter::ObFilter()
{
    // Fills entry 0 as well, which stands for "every type passes". Together with the two "*"
    // patterns this agrees with the initial acceptAll_ of 1, so updateAcceptAll need not run here.
    typeFlags_.fill(1);
    firstPattern_[0] = '*';
    namePatterns_ = "*";
    descriptionPattern_ = "*";
}

bool ObFilter::accepts(const object &obj) const
{
    // Tested before the type flag, so that even a code outside the flag table passes while the
    // filter is wide open.
    if (acceptAll_)
        return true;
    if (!typeFlag(obj.typeCode()))
        return false;
    const std::string_view name = obj.name();
    if (wildcardMatchNoCase(name, firstPattern_.data()))
        return true;
    if (furtherPatternCount_ == 0)
        return false;
    // The words are split again from the full text because only the first one is kept apart. The
    // loop starts at 1, since word 0 was already tried in its cut form: "A* B?" has a further
    // count of 1, so end is 2 and just "B?" is tried.
    const std::vector<std::string_view> words = splitBlankWords(namePatterns_.view());
    const std::size_t end = std::min(words.size(), std::size_t(furtherPatternCount_) + 1);
    for (std::size_t i = 1; i < end; ++i) {
        if (wildcardMatchNoCase(name, words[i]))
            return true;
    }
    return false;
}

void ObFilter::clearTypes()
{
    typeFlags_.fill(0);
    // Without this, accepts would return true before looking at the cleared flags.
    acceptAll_ = 0;
}

void ObFilter::setClassTypes(ObjectClassKind kind, bool pass)
{
    for (const int code : classEntry(kind).codes)
        setTypeFlag(code, pass);
}

// Codes outside the table are ignored. acceptAll_ is not recomputed here but in the pattern
// setters, so a caller changing both sets the flags first and the patterns after them.
void ObFilter::setTypeFlag(int code, bool pass)
{
    if (code >= 0 && code < obFilterTypeCount)
        typeFlags_[static_cast<std::size_t>(code)] = pass ? 1 : 0;
}

bool ObFilter::typeFlag(int code) const
{
    return code >= 0 && code < obFilterTypeCount && typeFlags_[static_cast<std::size_t>(code)];
}

void ObFilter::setNamePatterns(const vstring &text)
{
    namePatterns_ = normalizedPattern(text);
    const std::vector<std::string_view> words = splitBlankWords(namePatterns_.view());
    const std::string_view first = words.empty() ? std::string_view("*") : words.front();
    // The array has one character more than the limit, which leaves room for the terminator
    // written below even when the word is cut.
    const std::size_t length = std::min<std::size_t>(first.size(), obFilterPatternLength);
    std::copy_n(first.begin(), length, firstPattern_.begin());
    firstPattern_[length] = '\0';
    furtherPatternCount_ = words.empty() ? 0 : static_cast<std::int32_t>(words.size() - 1);
    updateAcceptAll();
}

void ObFilter::setDescriptionPattern(const vstring &text)
{
    descriptionPattern_ = normalizedPattern(text);
    // A description other than "*" switches accept all off although accepts doesn't test it;
    // objects are then judged by type flag and name.
    updateAcceptAll();
}

vstring ObFilter::describe(bool withTypes) const
{
    if (acceptAll_)
        return {};
    std::vector<std::string> parts;
    if (namePatterns_ != "*")
        parts.push_back("name matches \"" + asciiLowerCopy(namePatterns_.view()) + "\"");
    if (descriptionPattern_ != "*")
        parts.push_back("description matches \"" + descriptionPattern_.toStdString() + "\"");
    // Entry 0 set means every type passes, so there is nothing to list.
    if (withTypes && !typeFlags_[0]) {
        std::vector<std::string> types;
        // Starts after the entry that stands for all types and goes up by code, so sample (1)
        // comes before group (38) and series (44). Codes without a name text are left out.
        for (int code = 1; code < obFilterTypeCount; ++code) {
            if (typeFlag(code) && typeNameText(code)[0] != '\0')
                types.push_back("type=" + asciiLowerCopy(typeNameText(code)));
        }
        std::string joined;
        for (const std::string &type : types)
            joined += (joined.empty() ? "" : " or ") + type;
        // The types are joined by "or" but the parts by "and", so two or more types need
        // parentheses to stay one condition.
        if (types.size() > 1)
            joined = "(" + joined + ")";
        if (!joined.empty())
            parts.push_back(joined);
    }
    std::string text;
    for (const std::string &part : parts)
        text += (text.empty() ? "" : " and ") + part;
    return vstring(text);
}

vstring ObFilter::displayText() const
{
    // Looks at the flags themselves and not at acceptAll_, so a narrowed name pattern alone brings
    // no "- ".
    const bool mainTypesPass = std::all_of(std::begin(mainTypes), std::end(mainTypes),
                                           [this](int code) { return typeFlag(code); });
    return mainTypesPass ? vstring(namePatterns_) : "- " + namePatterns_;
}

void ObFilter::updateAcceptAll()
{
    // Entry 0 speaks for all the type flags; the others are not looked at. Clearing a single other
    // flag therefore doesn't switch accept all off.
    acceptAll_ = typeFlags_[0] && namePatterns_ == "*" && descriptionPattern_ == "*" ? 1 : 0;
}

void loadObjectFilterTransfer(const ObFilter &filter, ObjectFilterTransfer &record)
{
    for (int i = 0; i < objectClassCount; ++i)
        record.classChecks[static_cast<std::size_t>(i)] =
            filter.typeFlag(classEntry(static_cast<ObjectClassKind>(i)).shownCode) ? 1 : 0;
    for (int i = 0; i < obFilterQueryColumnCount; ++i)
        record.queryColumns[static_cast<std::size_t>(i)] = filter.queryColumn(i);
    copyToField(filter.namePatterns().view(), record.namePattern, true);
    copyToField(filter.descriptionPattern().view(), record.descriptionPattern, true);
}

void applyObjectFilterTransfer(const ObjectFilterTransfer &record, ObFilter &filter)
{
    const bool allClasses = std::all_of(record.classChecks.begin(), record.classChecks.end(),
                                        [](std::int32_t checked) { return checked != 0; });
    // The old flags must go first, since the loops below only switch flags on.
    filter.clearTypes();
    // Runs over every code from 0, which sets the "every type" entry and also the types that
    // belong to no class. Setting the six classes one by one would reach neither.
    for (int code = 0; code < obFilterTypeCount && allClasses; ++code)
        filter.setTypeFlag(code, true);
    for (int i = 0; i < objectClassCount && !allClasses; ++i) {
        if (record.classChecks[static_cast<std::size_t>(i)])
            filter.setClassTypes(static_cast<ObjectClassKind>(i), true);
    }
    for (int i = 0; i < obFilterQueryColumnCount; ++i)
        filter.setQueryColumn(i, record.queryColumns[static_cast<std::size_t>(i)]);
    // The patterns come last because their setters recompute acceptAll_ from the flags set above;
    // clearTypes left it at 0.
    filter.setNamePatterns(fieldText(record.namePattern));
    filter.setDescriptionPattern(fieldText(record.descriptionPattern));
}

void setObjectFilterDialogRunner(ObjectFilterDialogRunner runner)
{
    installedRunner = runner;
}

int runObjectFilterDialog(ObFilter &filter, const char *resourceName)
{
    if (!installedRunner)
        return 0;
    // The dialog edits this copy, so any answer other than 1 leaves the filter as it was.
    ObjectFilterTransfer record;
    loadObjectFilterTransfer(filter, record);
    const int button = installedRunner(resourceName ? resourceName : "ObjectFilter", record);
    if (button != 1)
        return 0;
    applyObjectFilterTransfer(record, filter);
    return 1;
}

} // namespace zolvin
