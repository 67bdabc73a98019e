// program_file_fuzz.cpp: libFuzzer target feeding arbitrary bytes to the program-file reader
// (plain or scrambled) and cutting the text it gives into statements.
#include "command/program/program_file.h"
#include "command/program/statement_reader.h"
#include "core/text/error_state.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zolvin;
    clearError();
    {
        Program program;
        program.takeFileBytes(std::string(reinterpret_cast<const char *>(data), size),
                              vstring("fuzz.prg"));
        StatementReader reader(program.text());
        ReadStatement statement;
        while (reader.nextStatement(statement)) {
        }
    }
    clearError();
    return 0;
}
