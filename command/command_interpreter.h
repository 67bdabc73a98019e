// command_interpreter.h: the command record, the keyword dispatcher and the services handlers
// use on the record (options, dialogs, prompts).
#pragma once

#include "core/text/command.h"
#include "core/text/vstring.h"

#include <functional>
#include <string_view>

namespace zolvin {

class ObjectWindow;
class object;

// The number of option slots of a command.
inline constexpr int optionSlotCount = 20;

// One command being dispatched: its keyword, options and arguments as the
// handler reads them. Each dispatch fills a record of its own, so a handler
// that runs another command keeps its own record intact.
struct CommandInterpreter {
    // Whether the upper-case options hold the word exactly.
    bool hasOption(std::string_view word) const;
    // The trimmed text after '=' of the first upper-case option that starts
    // with the letter and holds '='; empty when none.
    vstring getOptionValue(char letter) const;
    // Empties the first upper-case option equal to the word; false when none.
    bool takeOption(std::string_view word);
    // The items of the "(...)" group of the line's first word, in the shared
    // 20 argument slots of splitArguments (error 216 for more items).
    vstring *firstWordOptions();
    // The frequency-conversion method of the options: the method word of a
    // "C=" option's letters (error 806 naming "C=" and the letters for a bad
    // one, answering what the letters gave), else 1 to 4 for the last of the
    // words A or AVERAGE, S or SUM, F or FIRST, L or LAST among the first four
    // options; 0 when none. FETCH, TSDFETCH and the foreign fetches share it.
    int getConversionOption() const;
    // Whether a program is running.
    bool programRunning() const;
    // The upper-case arguments with the database part of each word that
    // names "DB::NAME" as typed: an alias or a path keeps its letter case,
    // the name after "::" follows the name rules ("t/Macro.zdb::gdp x" gives
    // "t/Macro.zdb::GDP X"). Arguments replaced after the line was split
    // (by a prompt) come back as they are.
    vstring argumentsWithDatabasesAsTyped() const;

    vstring keyword;                     // the first word, upper case, its "(...)" group removed
    vstring options[optionSlotCount];    // the group's items, upper case; unused slots empty
    vstring rawOptions[optionSlotCount]; // the same items as typed
    command arguments;                   // the rest of the line, upper case, leading blanks removed
    command rawArguments;                // the same as typed (file names come from here)
    command line;                        // the whole command text as handed in
    vstring objectName;                  // object part of an object.procedure argument
    vstring methodName;                  // its procedure or view name, upper case
    int targetIsDatabase = 0;            // 1 when that object was a database name ending in "::"
    object *contextObject = nullptr;     // the object the command applies to; never a workfile
    ObjectWindow *contextWindow = nullptr; // the window the command came from, or null
    int startViewCode = 0;                 // view code the DATA handler gives the object it opens
};

// ---- Dispatch -------------------------------------------------------------------------

// Runs one command: splits the text into keyword, options and arguments,
// finds the keyword's handler and calls it; any error (a pending one on entry
// included) is shown once at the end, with the upper-case command text as
// its context while a program runs (secrets hidden). An empty text does
// nothing. Answers true when the command ran without an error. Unknown
// keywords are error 2 "Illegal command"; more than 20 option items error
// 216 before any handler runs; a user break during the command error 1.
// An exception escaping the handler fails the command, never the session:
// std::bad_alloc as error 4 "Out of memory", any other as error 500.
bool dispatchCommand(const vstring &text, object *contextObject = nullptr,
                     ObjectWindow *contextWindow = nullptr);
// Runs one command text from inside another command's handler (an object's
// procedure that builds a command): dispatched as dispatchCommand does, but
// an error stays pending for the caller to report. False with the error set.
bool runNestedCommand(const vstring &text);
// dispatchCommand without a context object.
bool executeCommandText(const vstring &text);
// dispatchCommand with a context object.
bool executeCommandInContext(const vstring &text, object *contextObject);

// The record of the innermost command being dispatched; null when none.
CommandInterpreter *activeCommandInterpreter();

// Error 2 "Illegal command" with the keyword as subject.
void reportUnknownCommand(const vstring &keyword);

// Shows the pending error (nothing when none) and counts it as a failure of
// the command level.
void showCommandError();
// The number of errors the command level has shown since the program started;
// a caller compares two readings to learn whether a line failed.
unsigned shownCommandErrorCount();
// The code of the error the command level showed last (999 included); 0
// before the first.
int lastShownCommandErrorCode();

// The command text with the arguments of a secret-bearing command (DBPASSWORD)
// replaced by "****", and of CBOC the value of its password option (W=)
// alone; other texts unchanged. Used wherever a command text is
// shown or kept: error contexts, the status line, logs and history.
vstring redactSecrets(const vstring &text);
// Whether the text's first word is a secret-bearing command, or CBOC with a
// password option.
bool carriesSecret(std::string_view text);

// ---- Options ------------------------------------------------------------------------------

// Whether a slot of the 20 equals the word exactly; false for null options.
bool hasOptionWord(std::string_view word, const vstring *options);
// Whether a slot's first character is the letter.
bool hasOptionLetter(char letter, const vstring *options);
// The trimmed text after the first '=' of the first slot that starts with the
// letter and holds '='; empty when none.
vstring getOptionValueOfLetter(char letter, const vstring *options);
// For the first slot whose character after one optional '+', one optional
// '-' and any control characters is the letter: -1 when the '-' was there,
// else +1; 0 when no slot has the letter.
int optionLetterSign(char letter, const vstring *options);

// ---- Dialogs and prompts ---------------------------------------------------------------

// The flags around dialogs that the command level reads.
struct DialogState {
    bool dialogActive = false;      // a modal dialog is running
    bool refreshInProgress = false; // the window layer is redrawing workfile windows
    bool dialogsAvailable = true;   // the user can answer dialogs (false in batch use)
};
DialogState &dialogState();

// Whether a handler may ask for missing input: a command is being
// dispatched, no refresh runs, no program runs, and dialogs can be answered.
// Where it is false a handler needing input fails with error 80.
bool shouldShowDialog();

// Whether an existing file at the path may be replaced: where a dialog may be
// shown the user is asked (No or Cancel answer false); elsewhere (a running
// program, batch input, -e commands) the file is replaced without asking, as
// a program does. False while an error is pending.
bool mayReplaceFile(const vstring &path);

// Runs a dialog modally (dialogActive set while it runs) and answers its
// result; 2 (Cancel) at once while an error is pending or without a dialog.
int executeDialog(const std::function<int()> &dialog);

// Asks for one line of input on a named template: answers the button (1 OK)
// and sets the answer text, as typed, into text.
using ArgumentPrompt = std::function<int(const char *templateName, int limit, vstring &text)>;
// Installs the prompt (the shell's terminal prompt, or a test's); null removes it.
void installArgumentPrompt(ArgumentPrompt prompt);

// The one-line prompt of a command: on OK with a non-empty answer the answer,
// upper case, becomes the record's arguments and 1 is answered; otherwise
// (cancel, an empty answer, no prompt installed) error 999 is set and the
// dialog's result (2 for an empty answer) is answered.
int askForArguments(CommandInterpreter &interpreter, const char *templateName, int limit,
                    const vstring &initialText);

} // namespace zolvin
