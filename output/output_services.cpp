// output_services.cpp: the start-up installation of the tables-and-output layer.
#include "output/output_services.h"

#include "output/label_table.h"

#include "command/command_table.h"
#include "command/object_declarations.h"
#include "core/objects/output_routing.h"
#include "core/text/error_state.h"
#include "numeric/optim/trace_text.h"
#include "output/correlogram.h"
#include "output/correlogram_dialogs.h"
#include "output/dense_records.h"
#include "output/display_units_dialog.h"
#include "output/group_report.h"
#include "output/group_report_dialogs.h"
#include "output/matrix_views.h"
#include "output/print_options.h"
#include "output/series_view_builders.h"
#include "output/sheet_dialogs.h"
#include "output/table.h"
#include "output/table_edit_dialogs.h"
#include "output/table_statement_tables.h"
#include "output/text_object.h"
#include "output/text_records.h"
#include "output/trace_text_services.h"
#include "output/view_display.h"
#include "output/zolvin_printer.h"

#include <string>
#include <string_view>

namespace zolvin {

// Runs the install and register functions of the tables-and-output layer in turn, and supplies
// three functions of its own: one makes text objects, one prints views and one answers the memory
// report command. Those three capture nothing and do their work only when called later, so they
// see the error state and the current printer of that moment, not of start-up.
void installOutputServices()
{
    installTextRecords();
    installTableRecords();
    installTableStatementTables();
    installMatrixViews();
    installTraceTextServices(&textObjectTraceServices());
    installSeriesViewBuilders();
    installCorrelogramViews();
    installCorrelogramDialogs();
    installGroupReportDialogs();
    installGroupReportView();
    installSheetDialogs();
    installTableEditDialogs();
    installDisplayUnitsDialog();
    installLabelViews();
    installTextMaker([]() -> nobject * {
        // The error state is the only sign that construction failed, so an error already pending
        // before the call also gives null. The half-made object is deleted here because the caller
        // receives no pointer to it.
        auto *text = new TextObject(0);
        if (!errorPending())
            return text;
        delete text;
        return nullptr;
    });
    registerPrintingDialog();
    installPrinterOutput([](viewObject &view, const vstring &title) {
        // False means nothing was printed here; views other than tables and texts leave before any
        // settings are read.
        if (!dynamic_cast<Table *>(&view) && !dynamic_cast<TextObject *>(&view))
            return false;
        // Settings are read before the driver is looked at. On failure the answer is true with an
        // error set, so true does not mean that something was printed.
        if (!zolvinPrinter().readSettings()) {
            setErrorWithText(errPrinterDriver, vstring(), vstring());
            return true;
        }
        if (currentPrinter().driver == "TEXT")
            return false;
        // The document is named by the object printed (M.pdf for PRINT M), not the caption.
        vstring name = view.owner() ? view.owner()->nameText() : view.nameText();
        // Else the caption's name part ("TABLE: T1").
        if (name.isEmpty()) {
            // The last ": " counts: in "TABLE: T1" it is at 5, so the name starts at 7 and is
            // "T1". A caption without one is used whole.
            const std::string_view caption = title.view();
            const std::size_t colon = caption.rfind(": ");
            name = colon == std::string_view::npos
                       ? title
                       : vstring(std::string(caption.substr(colon + 2)).c_str());
        }
        view.print(name);
        return true;
    });
    installCommandHandler(CommandHandlerId::memoryReport,
                          [](CommandInterpreter &, int) { showMemoryReport(); });
}

} // namespace zolvin
