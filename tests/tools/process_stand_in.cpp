// process_stand_in.cpp: a stand-in outside program for the tests of platform/process. Its
// arguments are steps taken in order:
//
//   --stderr=TEXT      writes TEXT and a newline to standard error
//   --stderr-bytes=N   writes N bytes ('a' to 'z' over and over) to standard error
//   --cwd              writes the working folder and a newline to standard output
//   --env=NAME         writes the variable's value (empty when unset) and a newline
//   --copy-input       copies standard input to standard output
//   --touch=FILE       makes an empty FILE (so that a test knows the steps before it are taken)
//   --ignore-term      ignores SIGTERM from here on
//   --hang             sleeps for ever
//   --exit=N           exits with status N
//
// With no step left it exits with status 0; an unknown step exits with status 100.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The text after the prefix when the argument starts with it, else null.
const char *valueAfter(const char *argument, const char *prefix)
{
    const std::size_t length = std::strlen(prefix);
    return std::strncmp(argument, prefix, length) == 0 ? argument + length : nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    for (int index = 1; index < argc; ++index) {
        const char *argument = argv[index];
        if (const char *text = valueAfter(argument, "--stderr=")) {
            std::fprintf(stderr, "%s\n", text);
        } else if (const char *count = valueAfter(argument, "--stderr-bytes=")) {
            const long bytes = std::atol(count);
            std::string text;
            for (long at = 0; at < bytes; ++at)
                text.push_back(static_cast<char>('a' + at % 26));
            std::fwrite(text.data(), 1, text.size(), stderr);
        } else if (std::strcmp(argument, "--cwd") == 0) {
            char folder[4096];
            std::printf("%s\n", getcwd(folder, sizeof folder) ? folder : "?");
        } else if (const char *name = valueAfter(argument, "--env=")) {
            const char *value = std::getenv(name);
            std::printf("%s\n", value ? value : "");
        } else if (std::strcmp(argument, "--copy-input") == 0) {
            int character;
            while ((character = std::getchar()) != EOF)
                std::putchar(character);
        } else if (const char *file = valueAfter(argument, "--touch=")) {
            if (std::FILE *made = std::fopen(file, "w"))
                std::fclose(made);
        } else if (std::strcmp(argument, "--ignore-term") == 0) {
            std::signal(SIGTERM, SIG_IGN);
        } else if (std::strcmp(argument, "--hang") == 0) {
            std::fflush(nullptr);
            for (;;)
                pause();
        } else if (const char *status = valueAfter(argument, "--exit=")) {
            std::fflush(nullptr);
            return std::atoi(status);
        } else {
            std::fprintf(stderr, "process_stand_in: unknown step %s\n", argument);
            return 100;
        }
    }
    return 0;
}
