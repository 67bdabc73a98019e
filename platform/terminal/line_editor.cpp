// line_editor.cpp: line editing over GNU readline.
#include "platform/terminal/line_editor.h"

#include "platform/fs/text_file.h"
#include "platform/ui/ui.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <string>
#include <unistd.h>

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

// Reads the next key for readline, in place of rl_getc (which retries a read
// that a signal interrupted, so a request to end would wait for the next key).
// A request to end (SIGTERM, SIGHUP) is end of input: the typed line is
// dropped and EOF makes readline return none. A break (Ctrl-C) throws the
// typed line away. The handled signals are blocked while the flags are
// checked and let in only by the wait itself, so one arriving just after the
// checks still ends the wait.
int readKeyUnlessEnding(FILE *stream)
{
    const int fd = fileno(stream);
    sigset_t handled;
    sigemptyset(&handled);
    sigaddset(&handled, SIGINT);
    sigaddset(&handled, SIGTERM);
    sigaddset(&handled, SIGHUP);
    for (;;) {
        sigset_t waiting;
        sigprocmask(SIG_BLOCK, &handled, &waiting);
        if (isTerminationRequested()) {
            sigprocmask(SIG_SETMASK, &waiting, nullptr);
            rl_replace_line("", 0);
            return EOF;
        }
        onInterruptedRead();
        pollfd key{fd, POLLIN, 0};
        const int ready = ppoll(&key, 1, nullptr, &waiting);
        sigprocmask(SIG_SETMASK, &waiting, nullptr);
        if (ready < 0 && errno == EINTR) {
            rl_check_signals(); // a resized window, caught by readline
            continue;
        }
        if (ready < 0)
            return EOF;
        unsigned char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got == 1)
            return c;
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return EOF; // end of input, or the terminal is gone
    }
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
    rl_getc_function = readKeyUnlessEnding;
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
