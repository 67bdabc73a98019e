// command_interpreter.cpp: the keyword dispatcher and the option, dialog and prompt services.
#include "command/command_interpreter.h"

#include "command/command_table.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/database_hook.h"
#include "core/objects/object.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/option_words.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"
#include "platform/ui/busy.h"
#include "workfile/convert/frequency_conversion.h"
#include "workfile/store/file_names.h"

#include <cfenv>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <utility>

namespace zolvin {

namespace {

// The records of the commands being dispatched, innermost last.
CommandInterpreter *innermostRecord = nullptr;

// Goes up by one for each error shown and is not reset in this code, so callers compare two
// readings rather than test for a particular number.
unsigned shownErrors = 0;
// The code of the error showCommandError showed last; 0 before the first.
int lastShownCode = errNone;

ArgumentPrompt &installedPrompt()
{
    // Built at the first call, so a prompt can be installed before any command runs. The caller
    // gets a reference, which installArgumentPrompt uses to overwrite it.
    static ArgumentPrompt prompt;
    return prompt;
}

// Makes a record the innermost one for its dispatch.
class ActiveRecord {
public:
    // Each guard remembers the record that was innermost before it, so nested commands form a
    // stack without a container. Guards must end in the reverse order of their creation, which
    // scoped locals ensure.
    explicit ActiveRecord(CommandInterpreter &record) : outer_(innermostRecord)
    {
        innermostRecord = &record;
    }
    ~ActiveRecord() { innermostRecord = outer_; }
    ActiveRecord(const ActiveRecord &) = delete;
    ActiveRecord &operator=(const ActiveRecord &) = delete;

private:
    CommandInterpreter *outer_;
};

// The first word of a command text, as typed, and where it ends (0-based).
std::string_view firstWord(std::string_view text, std::size_t &end)
{
    // With "  show x" the start stops at 2 and end at 6, giving "show". A blank text gives an
    // empty word with end at the text's length. The result is a view into the text, so it must not
    // outlive it.
    std::size_t start = 0;
    while (start < text.size() && isBlankChar(text[start]))
        ++start;
    end = start;
    while (end < text.size() && !isBlankChar(text[end]))
        ++end;
    return text.substr(start, end - start);
}

// The keyword of a first word: its "(...)" group cut off, upper case.
std::string keywordOf(std::string_view word)
{
    // Without a '(' find answers npos and substr keeps the whole word.
    std::string keyword(word.substr(0, word.find('(')));
    for (char &c : keyword)
        c = asciiUpper(c);
    return keyword;
}

// Splits the line into the record's keyword, options and arguments.
void fillRecord(CommandInterpreter &record)
{
    // The keyword keeps its "(...)" group until splitArguments has moved the items into
    // rawOptions, so it is upper-cased for the table lookup only after that call.
    vstring keyword = record.line.nextToken(' ');
    record.rawArguments = record.line.remainder();
    splitArguments(keyword, record.rawOptions, optionSlotCount);
    record.keyword = keyword.upperCased();
    // A fresh record's option slots are empty: only the items written are set.
    for (int slot = 0; slot < optionSlotCount; ++slot)
        if (!record.rawOptions[slot].isEmpty())
            record.options[slot] = record.rawOptions[slot].upperCased();
    // Cuts a single trailing newline, before the upper-case copy is made, so that arguments equals
    // the upper-cased rawArguments. argumentsWithDatabasesAsTyped relies on that equality.
    const int length = record.rawArguments.length();
    if (length > 0 && record.rawArguments[length - 1] == '\n')
        record.rawArguments = record.rawArguments.left(length - 1);
    record.arguments = record.rawArguments.upperCased();
}

// Finds the keyword's handler and runs it.
void runHandler(CommandInterpreter &record)
{
    const CommandTableEntry *entry = findCommandEntry(record.keyword.view());
    if (!entry) {
        reportUnknownCommand(record.keyword);
        return;
    }
    // Table entries of this handler with flag 1 all present themselves as DO, so the handler sees
    // one keyword whichever spelling was typed.
    if (entry->handler == CommandHandlerId::doProcedure && entry->flag == 1)
        record.keyword = "DO";
    const CommandHandler &handler = commandHandler(entry->handler);
    handler(record, entry->flag);
}

// Fills the record and runs its handler. An exception escaping either ends
// the command, not the session: std::bad_alloc is error 4 "Out of memory",
// any other the internal error naming it (an error already pending is kept).
void runCommand(CommandInterpreter &record)
{
    try {
        fillRecord(record);
        clearStatusLine();
        // Filling the record can itself fail, for example on too many option items. The handler
        // must then not run on a half-filled record.
        if (!errorPending())
            runHandler(record);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
    } catch (const std::exception &failure) {
        setErrorWithText(errInternal, vstring(),
                         vstring("unexpected exception in the command: ") + failure.what());
    }
}

// Sets a dialog flag for a scope and puts its old value back at the end,
// also when the dialog ends by an exception.
class FlagScope {
public:
    // The old value is read into outer_ before the flag is overwritten. Nested scopes therefore
    // work: an inner dialog that ends puts back true, not false, while the outer one still runs.
    FlagScope(bool &flag, bool value) : flag_(flag), outer_(flag) { flag_ = value; }
    ~FlagScope() { flag_ = outer_; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &flag_; // the flag set for the scope
    bool outer_; // its value before
};

} // namespace

// ---- CommandInterpreter ------------------------------------------------------------------

bool CommandInterpreter::hasOption(std::string_view word) const
{
    return hasOptionWord(word, options);
}

vstring CommandInterpreter::getOptionValue(char letter) const
{
    return getOptionValueOfLetter(letter, options);
}

bool CommandInterpreter::takeOption(std::string_view word)
{
    // Only the first match is emptied, so with the options M and M a second call succeeds as well.
    // rawOptions keeps the item.
    for (vstring &option : options)
        if (option.view() == word) {
            option.clear();
            return true;
        }
    return false;
}

vstring *CommandInterpreter::firstWordOptions()
{
    // Filling the record has already read past the first word, so reading goes back to the start
    // of the line before the word is taken again.
    line.setPosition(0);
    vstring word = line.nextToken(' ');
    return splitArguments(word);
}

int CommandInterpreter::getConversionOption() const
{
    // An empty value, as in "C=", counts as no C option here, and the method words below decide
    // instead.
    const vstring letters = getOptionValue('C');
    if (!letters.isEmpty()) {
        const int word = parseFrequencyConversionLetters(letters);
        // The error is set again with the same subject, adding the option as the user wrote it in
        // upper case. The parsed word is still answered, cut to its low 16 bits, so callers must
        // look at the pending error too.
        if (errorCode() == errFrequencyOption)
            setErrorWithText(errFrequencyOption, errorSubject(), "C=" + letters);
        return word & 0xFFFF;
    }
    // A method word among the first four options, the last one counting.
    int method = 0;
    // Only the first four slots are looked at, whereas the C= search above covers all 20. With A
    // in slot 1 and S in slot 2 the answer is 2; with S in slot 5 instead it is 1.
    const OptionWords words(std::span(options, 4));
    for (const OptionWords::Option &option : words.given()) {
        // An item with a value is some other option that happens to share the letter, so "S=..."
        // does not select method 2.
        if (option.hasValue)
            continue;
        const std::string_view item = option.word.view();
        if (item == "A" || item == "AVERAGE")
            method = 1;
        else if (item == "S" || item == "SUM")
            method = 2;
        else if (item == "F" || item == "FIRST")
            method = 3;
        else if (item == "L" || item == "LAST")
            method = 4;
    }
    return method;
}

bool CommandInterpreter::programRunning() const
{
    return programState().programRunning;
}

vstring CommandInterpreter::argumentsWithDatabasesAsTyped() const
{
    const std::string_view typed = rawArguments.view();
    std::string text(arguments.view());
    // A mismatch means arguments was replaced after the split, for instance by askForArguments,
    // which leaves rawArguments alone. The typed text then no longer lines up with it position by
    // position.
    if (vstring(typed).upperCased().view() != text)
        return vstring(std::string_view(text));
    // Words are separated by blanks outside double quotes, so that a quoted
    // path may hold blanks.
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        const std::size_t start = at;
        bool quoted = false;
        while (at < text.size() && (quoted || text[at] != ' ')) {
            if (text[at] == '"')
                quoted = !quoted;
            ++at;
        }
        // For "t/Macro.zdb::gdp x" the first word spans 0 to 16 and colons is 11, so characters 0
        // to 10 are taken as typed. A "::" found at or beyond the word's end belongs to a later
        // word. Each replacement has the length of what it replaces, so offsets into both texts
        // stay equal.
        const std::size_t colons = text.find("::", start);
        if (colons != std::string::npos && colons < at)
            text.replace(start, colons - start, typed.substr(start, colons - start));
    }
    return vstring(std::string_view(text));
}

// ---- Dispatch --------------------------------------------------------------------------

namespace {

// The wait cursor for one command: pushed for its run, popped however the run ends.
class BusyCursorScope {
public:
    BusyCursorScope() { platform::busyCursor().pushBusy(); }
    ~BusyCursorScope() { platform::busyCursor().popBusy(); }
    BusyCursorScope(const BusyCursorScope &) = delete;
    BusyCursorScope &operator=(const BusyCursorScope &) = delete;
};

} // namespace

bool dispatchCommand(const vstring &text, object *contextObject, ObjectWindow *contextWindow)
{
    if (errorPending() || text.isEmpty()) {
        // Read before the error is shown, so that the answer does not depend on what showing does
        // to the pending error.
        const bool failed = errorPending();
        showCommandError();
        return !failed;
    }
    // Floating-point exception flags are sticky, so those raised by earlier work are cleared
    // before this command computes anything.
    std::feclearexcept(FE_ALL_EXCEPT);
    databaseHook().purgeTemporaryDatabaseSpecs();
    ProgramState &state = programState();
    // A handler may dispatch another command. Putting back the saved value instead of false keeps
    // the outer command marked as in progress, which shouldShowDialog depends on.
    const bool outerCommandInProgress = state.commandInProgress;
    state.commandInProgress = true;
    const BusyCursorScope busy;

    CommandInterpreter record;
    // Declared after the record, so it is destroyed first and the innermost pointer does not
    // outlast the record it points to.
    const ActiveRecord active(record);
    record.line = text;
    // A workfile is dropped here and the field stays null, so handlers can take a non-null context
    // object to be something other than a workfile.
    if (contextObject && contextObject->typeCode() != typeWorkfile)
        record.contextObject = contextObject;
    record.contextWindow = contextWindow;
    runCommand(record);
    // Comes before the error test below, so that a break during the command counts as its failure
    // and is shown with it.
    checkBreakAfterCommand();

    const bool failed = errorPending();
    if (failed) {
        // A context that is already set is kept, as it may come from a command further in. Secrets
        // are hidden before the text is stored, since the context is displayed with the error.
        if (state.programRunning && errorContext().isEmpty())
            setErrorContext(redactSecrets(record.line).upperCased());
        showCommandError();
    }
    state.commandInProgress = outerCommandInProgress;
    return !failed;
}

bool runNestedCommand(const vstring &text)
{
    if (errorPending())
        return false;
    if (text.isEmpty())
        return true;
    ProgramState &state = programState();
    const bool outerCommandInProgress = state.commandInProgress;
    state.commandInProgress = true;
    // The new record has no context object or window, even when the enclosing command had them.
    // The busy cursor, the clearing of floating-point flags, the purge of temporary databases and
    // the break check are left to the enclosing dispatch.
    CommandInterpreter record;
    const ActiveRecord active(record);
    record.line = text;
    runCommand(record);
    state.commandInProgress = outerCommandInProgress;
    return !errorPending();
}

bool executeCommandText(const vstring &text)
{
    return dispatchCommand(text, nullptr, nullptr);
}

bool executeCommandInContext(const vstring &text, object *contextObject)
{
    return dispatchCommand(text, contextObject, nullptr);
}

CommandInterpreter *activeCommandInterpreter()
{
    return innermostRecord;
}

void reportUnknownCommand(const vstring &keyword)
{
    setErrorWithText(errIllegalCommand, keyword, vstring());
}

void showCommandError()
{
    if (!errorPending())
        return;
    ++shownErrors;
    // The code is taken while the error is still pending, before it is handed over for display.
    lastShownCode = errorCode();
    showPendingError();
}

unsigned shownCommandErrorCount()
{
    return shownErrors;
}

int lastShownCommandErrorCode()
{
    return lastShownCode;
}

namespace {

// Where the values of a password option (W=) of a CBOC command lie in the
// text: [start, end) pairs, first to last; none for other commands.
std::vector<std::pair<std::size_t, std::size_t>> passwordOptionValues(std::string_view text)
{
    std::vector<std::pair<std::size_t, std::size_t>> values;
    std::size_t end = 0;
    const std::string_view word = firstWord(text, end);
    const std::size_t group = word.find('(');
    if (group == std::string_view::npos || keywordOf(word) != "CBOC")
        return values;
    // The word is a view into the text, so the pointer difference is its offset there. The scan
    // runs over the whole text, not just the word, so a blank inside the group does not end it.
    std::size_t at = static_cast<std::size_t>(word.data() - text.data()) + group + 1;
    while (at < text.size() && text[at] != ')') {
        std::size_t itemEnd = at;
        while (itemEnd < text.size() && text[itemEnd] != ',' && text[itemEnd] != ')')
            ++itemEnd;
        std::size_t letter = at;
        while (letter < itemEnd && isBlankChar(text[letter]))
            ++letter;
        std::size_t equals = letter + 1;
        while (equals < itemEnd && isBlankChar(text[equals]))
            ++equals;
        // For "cboc(w=abc,q) x" the group opens at 4, the first item spans 5 to 10 and '=' is at
        // 6, so the pair is 7 and 10. Blanks around the letter are allowed, but a longer name
        // starting with W does not match.
        if (letter < itemEnd && asciiUpper(text[letter]) == 'W' && equals < itemEnd &&
            text[equals] == '=')
            values.emplace_back(equals + 1, itemEnd);
        // Steps over a comma to the next item, but stays on ')' or at the text's end so that the
        // outer loop stops.
        at = itemEnd < text.size() && text[itemEnd] == ',' ? itemEnd + 1 : itemEnd;
    }
    return values;
}

} // namespace

bool carriesSecret(std::string_view text)
{
    std::size_t end = 0;
    const CommandTableEntry *entry = findCommandEntry(keywordOf(firstWord(text, end)));
    return entry && (entry->carriesSecret || !passwordOptionValues(text).empty());
}

vstring redactSecrets(const vstring &text)
{
    if (!carriesSecret(text.view()))
        return text;
    const auto passwords = passwordOptionValues(text.view());
    if (!passwords.empty()) {
        // Only the password's value is hidden: the rest of the line stays readable.
        std::string shown = text.toStdString();
        // Goes from last to first because "****" may differ in length from the value: replacing a
        // later one leaves the offsets of the earlier ones valid. "cboc(w=abc,q) x" becomes
        // "cboc(w=****,q) x".
        for (auto value = passwords.rbegin(); value != passwords.rend(); ++value)
            shown.replace(value->first, value->second - value->first, "****");
        return vstring(shown);
    }
    std::size_t end = 0;
    firstWord(text.view(), end);
    vstring redacted(text.view().substr(0, end));
    // The stars are added only when something other than blanks follows the first word, so a
    // command typed without arguments does not look as if it had some.
    if (!vstring(text.view().substr(end)).trimmed().isEmpty())
        redacted.appendCString(" ****");
    return redacted;
}

// ---- Options ---------------------------------------------------------------------------

bool hasOptionWord(std::string_view word, const vstring *options)
{
    if (!options)
        return false;
    // The comparison is exact and case-sensitive. An empty word equals any unused slot.
    for (int slot = 0; slot < optionSlotCount; ++slot)
        if (options[slot].view() == word)
            return true;
    return false;
}

bool hasOptionLetter(char letter, const vstring *options)
{
    if (!options)
        return false;
    for (int slot = 0; slot < optionSlotCount; ++slot)
        if (!options[slot].isEmpty() && options[slot][0] == letter)
            return true;
    return false;
}

vstring getOptionValueOfLetter(char letter, const vstring *options)
{
    if (!options)
        return {};
    for (int slot = 0; slot < optionSlotCount; ++slot) {
        const vstring &option = options[slot];
        const int equals = option.findChar('=');
        // Only the first character is compared, so "C=AF" and "CONV=AF" both give "AF" for C. A
        // plain "C" is passed over and the search goes on, but "C=" ends it with an empty value.
        if (!option.isEmpty() && option[0] == letter && equals > 0)
            return option.mid(equals + 1).trimmed();
    }
    return {};
}

int optionLetterSign(char letter, const vstring *options)
{
    if (!options)
        return 0;
    for (int slot = 0; slot < optionSlotCount; ++slot) {
        const vstring &option = options[slot];
        int pos = 0;
        int sign = 1;
        // The signs are accepted in this order only: "+-D" gives -1 for D, while in "-+D" the '+'
        // is compared with the letter and the slot does not match.
        if (option[pos] == '+')
            ++pos;
        if (option[pos] == '-') {
            sign = -1;
            ++pos;
        }
        while (option[pos] != '\0' && static_cast<unsigned char>(option[pos]) < ' ')
            ++pos;
        // The '\0' test keeps an empty slot, or one holding only signs, from matching. The first
        // matching slot decides, so D followed by -D gives +1.
        if (option[pos] != '\0' && option[pos] == letter)
            return sign;
    }
    return 0;
}

// ---- Dialogs and prompts ---------------------------------------------------------------

DialogState &dialogState()
{
    static DialogState state;
    return state;
}

bool shouldShowDialog()
{
    const DialogState &dialogs = dialogState();
    const ProgramState &state = programState();
    return state.commandInProgress && !dialogs.refreshInProgress && !state.programRunning &&
           dialogs.dialogsAvailable;
}

bool mayReplaceFile(const vstring &path)
{
    if (errorPending())
        return false;
    // The user is asked only when a dialog may be shown, because || skips confirmOverwrite
    // otherwise.
    return !shouldShowDialog() || confirmOverwrite(path);
}

int executeDialog(const std::function<int()> &dialog)
{
    // The test for an empty function matters because calling one would throw
    // std::bad_function_call.
    if (errorPending() || !dialog)
        return answerCancel;
    const FlagScope active(dialogState().dialogActive, true);
    return dialog();
}

void installArgumentPrompt(ArgumentPrompt prompt)
{
    installedPrompt() = std::move(prompt);
}

int askForArguments(CommandInterpreter &interpreter, const char *templateName, int limit,
                    const vstring &initialText)
{
    vstring answer = initialText;
    int result = answerCancel;
    // The prompt edits answer in place through the reference. Without a prompt the result stays
    // Cancel, so the initial text is not accepted on its own.
    if (installedPrompt())
        result = executeDialog([&] { return installedPrompt()(templateName, limit, answer); });
    if (result == answerOk && answer.trimmed().isEmpty())
        result = answerCancel;
    if (result == answerOk) {
        // Blanks around the answer are kept, as trimming served only the emptiness test.
        // rawArguments still holds what was typed on the command line, so a handler that reads it
        // does not see the answer.
        interpreter.arguments = answer.upperCased();
        return answerOk;
    }
    // Makes the command end as failed, so a handler that gets anything but OK can simply return.
    setErrorCode(errSilent);
    return result;
}

} // namespace zolvin
