// output_services.cpp: the start-up installation of the tables-and-output layer.
#include "output/output_services.h"

#include "command/command_table.h"
#include "output/text_records.h"
#include "output/view_display.h"

namespace zolvin {

void installOutputServices()
{
    installTextRecords();
    installCommandHandler(CommandHandlerId::memoryReport,
                          [](CommandInterpreter &, int) { showMemoryReport(); });
}

} // namespace zolvin
