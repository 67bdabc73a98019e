// solve_sheet_internal.h: the templates and scenario pages shared by the model's sheets.
#pragma once

namespace zolvin {

class Model;

namespace platform {
class PropertyPage;
}

// Registers the templates of the solve pages, the scenario pages and
// dialogs and the merge dialog (once).
void registerSolveDialogTemplates();

// The scenario pages; alternate: the page works on the alternate scenario.
platform::PropertyPage *makeScenarioSelectPage(Model &model);
platform::PropertyPage *makeScenarioOverridePage(Model &model, bool alternate);
platform::PropertyPage *makeScenarioAliasPage(Model &model, bool alternate);

} // namespace zolvin
