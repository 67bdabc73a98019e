// line_editor.cpp: line editing over GNU readline.
#include "platform/terminal/line_editor.h"

#include "platform/fs/text_file.h"
#include "platform/ui/ui.h"

#include <cstdio>
#include <cstdlib>
#include <readline/history.h>
#include <readline/readline.h>
#include <string>

namespace zolvin::platform {

namespace {

constexpr int historyLimit = 1000;

// Called by readline when a read is interrupted by a signal: a user break at
// the prompt throws the typed line away and shows the prompt again.
int onInterruptedRead()
{
    if (!takeBreakRequest())
        return 0;
    rl_replace_line("", 0);
    rl_crlf();
    rl_on_new_line();
    rl_redisplay();
    return 0;
}

// Reads the next key for readline. A break that arrived while readline was
// busy with earlier keys (not waiting in a read) is honoured here, before the
// keys typed after it are taken.
int readKeyAfterBreakCheck(FILE* stream)
{
    onInterruptedRead();
    return rl_getc(stream);
}

void setUpReadline()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    rl_catch_signals = 0;  // the program's own SIGINT handler stays in charge
    rl_catch_sigwinch = 1;
    rl_signal_event_hook = onInterruptedRead;
    rl_getc_function = readKeyAfterBreakCheck;
    stifle_history(historyLimit);
}

} // namespace

bool readEditedLine(const std::string& prompt, std::string& line)
{
    setUpReadline();
    char* text = readline(prompt.c_str());
    if (!text)
        return false;
    line = text;
    std::free(text);
    return true;
}

void addHistoryLine(const std::string& line)
{
    if (line.find_first_not_of(" \t") == std::string::npos)
        return;
    HIST_ENTRY* last = history_length > 0 ? history_get(history_base + history_length - 1)
                                          : nullptr;
    if (last && line == last->line)
        return;
    add_history(line.c_str());
}

void loadHistory(const std::string& path)
{
    setUpReadline();
    read_history(path.c_str());
}

void saveHistory(const std::string& path)
{
    // The last historyLimit lines, one per line as readline reads them back,
    // replacing the old file only once all are written.
    std::string text;
    const int first = history_length > historyLimit ? history_length - historyLimit : 0;
    for (int i = first; i < history_length; ++i) {
        const HIST_ENTRY *entry = history_get(history_base + i);
        if (!entry || !entry->line)
            continue;
        text += entry->line;
        text += '\n';
    }
    std::string failure;
    if (!saveTextAtomically(path, text, failure))
        std::fprintf(stderr, "command history not saved: %s\n", failure.c_str());
}

} // namespace zolvin::platform
