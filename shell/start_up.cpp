// start_up.cpp: every layer's start-up installation, in layer order.
#include "shell/start_up.h"

#include "command/group_commands.h"
#include "command/object_declarations.h"
#include "command/program/run_command.h"
#include "command/program/subroutines.h"
#include "command/read_write_command.h"
#include "command/resample_dialog.h"
#include "command/series_generation_commands.h"
#include "command/workfile_commands.h"
#include "core/settings/zolvin_ini.h"
#include "database/database_services.h"
#include "equation/equation_services.h"
#include "expr/expression_services.h"
#include "foreign/dri/dri_commands.h"
#include "foreign/haver/haver_commands.h"
#include "foreign/foreign_transfer.h"
#include "foreign/cboc/cboc_command.h"
#include "foreign/tsd/tsd_commands.h"
#include "graph/graph_services.h"
#include "model/model_services.h"
#include "numeric/matrix/scalar.h"
#include "output/output_services.h"
#include "output/screen_font.h"
#include "seasonal/seasonal_adjustment.h"
#include "series/series_services.h"
#include "shell/frame_window.h"
#include "shell/nob_window.h"
#include "shell/print_setup_dialog.h"
#include "shell/program_window.h"
#include "shell/random_command.h"
#include "shell/table_window.h"
#include "shell/text_edit_window.h"
#include "shell/view_window.h"
#include "shell/db_window.h"
#include "shell/workfile_name_lookup.h"
#include "statespace/state_space_family.h"
#include "stats/category/one_way_tabulation.h"
#include "stats/distributions/edf_procedure.h"
#include "stats/filters/filter_procedures.h"
#include "stats/independence/bds_test_view.h"
#include "stats/multivariate/multivariate_views.h"
#include "stats/nonparametric/distribution_plots.h"
#include "stats/nonparametric/kernel_density_view.h"
#include "stats/nonparametric/nonparametric_fit_views.h"
#include "stats/unitroot/tables/unit_root_table_image.h"
#include "stats/unitroot/unit_root_procedure.h"
#include "stats/unitroot/unit_root_values.h"
#include "system/system_services.h"
#include "var/var_services.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile_services.h"

namespace zolvin {

void installLayerServices()
{
    // numeric/: scalar objects for the samples and the object core.
    installScalarServices();
    // workfile/: the current workfile for the object core and the samples; the
    // settings' working folder, against which relative file names are completed.
    installWorkfileServices();
    storeHooks().defaultDirectory = [] { return zolvinIni().currentFolder; };
    // series/: series for the object core, the workfile and the matrix conversions.
    installSeriesServices();
    // expr/: the compiler behind sample IF conditions and integer arguments.
    installExpressionServices();
    // command/: the workfile, sample and range commands; GENR, DATA and PARAM; the
    // declarations, DELETE, COPY, RENAME, MTOS and STOM; RUN; READ and WRITE.
    installWorkfileCommands();
    installGroupCommands();
    installObjectCommands();
    installSeriesGenerationCommands();
    installProgramEngine();
    installRunCommand();
    installResampleDialogForm();
    installReadWriteCommand();
    // output/: the text record, FREMEM's text view, and text measured over the
    // fixed font table.
    installOutputServices();
    installScreenFontHook(&fixedFontTableMeasure());
    // equation/: the ARMA terms of bracketed formula parts.
    installEquationServices();
    // model/: the record of text-specified equation sets.
    installModelServices();
    // system/: the system record and the SYSTEM declaration.
    installSystemServices();
    // var/: the VAR record with its owned records.
    installVarServices();
    // statespace/: the SSPACE and STATESPACE declaration and the object's family.
    installStateSpaceServices();
    // stats/category: the tabulation views of series (view 13) and their dialogs.
    installCategoryServices();
    // stats/: the series filters HPF and SMOOTH.
    installFilterProcedures();
    installSeasonalProcedures();
    // stats/: the group views of the pairwise Granger causality tests and the
    // principal components.
    installMultivariateViews();
    // stats/unitroot/: the series' unit-root view (UROOT, ADF), and the table of its
    // p-values and critical values linked into the program.
    installUnitRootViews();
    installBuiltInUnitRootTable(unitRootTableImage(), unitRootTableImageSha256());
    // stats/: the EDF test view of series.
    installEdfTestView();
    // stats/independence: the BDS independence test of series (BDSTEST).
    installBdsTestView();
    // stats/nonparametric: the kernel density view of series (KDENSITY).
    installKernelDensityView();
    // stats/nonparametric: the QQ and distribution plot views of series and groups.
    installDistributionPlotViews();
    // stats/nonparametric: the fitted-curve views of groups (NNFIT, LINEFIT, KERFIT).
    installNonparametricFitViews();
    // graph/: the default graph attribute record and the graph hook of the object core.
    installGraphServices();
    // database/: the registry, the database links of series and the file layer's
    // database records.
    installDatabaseServices();
    // foreign/: the READ and WRITE driver behind the matrices and groups.
    installForeignServices();
    // foreign/tsd: TSDLOAD, TSDSAVE, TSDFETCH and TSDSTORE.
    installTSDCommands();
    installCBOCCommand();
    // foreign/dri: CFETCH, CLABEL, CCOPY and DRICONVERT.
    installDRICommands();
    // foreign/haver: HFETCH, HLABEL and HCONVERT over the access library HaverLibrary names.
    installHaverCommands();
    // shell/: the workfile's names for the command language, RNDSEED, EXIT, and
    // the program windows with the status texts of running programs.
    installWorkfileNameLookupOfWorkfile();
    installRandomSeedCommand();
    installExitCommand();
    installProgramWindows();
    // shell/: views shown in windows of their own, printed on the terminal as they are
    // shown; the windows of workfile objects.
    installViewWindows();
    installDatabaseWindows();
    installObjectWindows();
    installTableWindows();
    // shell/: EDIT and the text file windows of OPEN.
    installTextEditWindows();
    // shell/: the print setup and the print options that window prints ask for.
    installPrintSetup();
}

} // namespace zolvin
