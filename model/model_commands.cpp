// model_commands.cpp: what the model layer installs at start-up: the model's object family
// (MODEL declaration, record 35, menu items) and the hook that makes models from texts.
#include "model/model_commands.h"
#include "model/model_series_dialog.h"

#include "command/command_interpreter.h"
#include "command/object_families.h"
#include "core/objects/model_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "model/model_object.h"
#include "model/model_record.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/workfile.h"

#include <memory>

namespace zolvin {

namespace {

// The View menu's items in menu order, and the Procs menu's (Solve Model...
// is the window's own command).
constexpr FamilyMenuItem viewItems[] = {
    {modelViewEquations, false}, {modelViewVariables, false},    {modelViewText, false},
    {modelViewBlocks, false},    {modelViewSolveOptions, false}, {modelViewScenarios, false},
    {modelViewMessages, false},  {modelViewTrace, false},        {modelViewLabel, false},
};
constexpr FamilyMenuItem procedureItems[] = {
    {modelViewControl, false},
    {modelViewUpdate, false},
    {modelViewBreakLinks, false},
    {modelViewAddFactorAssign, false},
    {modelViewAddFactorOverrides, false},
    {modelViewAddFactorSet, false},
    {modelViewStoreSeries, false},
    {modelViewFetchSeries, false},
    {modelViewDeleteSeries, false},
    {modelViewMakeGroup, false},
    {modelViewMakeGraph, false},
};

// MODEL NAME [LINKS]: a new model, linking the objects the arguments name;
// an existing model of the name is taken as it is. Untitled, it is shown.
void declareModel(CommandInterpreter &interpreter, const vstring &name, bool shown)
{
    if (requireWorkfile() != 0)
        return;
    if (!name.isEmpty()) {
        if (object *found = currentWorkfile()->findObject(name, 0, false)) {
            if (found->typeCode() != typeModel) {
                setErrorWithText(errWrongType, name, vstring());
                return;
            }
            interpreter.contextObject = found;
            return;
        }
    }
    auto made = std::make_unique<Model>(0, interpreter.arguments.trimmed().upperCased());
    if (errorPending())
        return;
    if (name.isEmpty()) {
        if (made->show(nullptr, 0))
            (void)made.release(); // its window's
        return;
    }
    if (!made->rename(name, true, true))
        return;
    Model *model = made.release(); // the workfile's, by its name
    interpreter.contextObject = model;
    if (shown)
        (void)model->show(nullptr, 0);
}

// Models made from a text: a link line ":NAME" gives the model of that link;
// a text object is copied into the model's text.
class ModelLayerHook final : public ModelHook {
public:
    nobject *makeModelFromText(nobject *textObject, const vstring &line) override
    {
        if (errorPending())
            return nullptr;
        std::unique_ptr<Model> model;
        if (const auto *text = dynamic_cast<TextObject *>(textObject)) {
            model = std::make_unique<Model>(0);
            model->appendText(text);
        } else if (!line.isEmpty() && line.view().front() == ':') {
            model = std::make_unique<Model>(0, vstring(line.view().substr(1)));
        } else {
            model = std::make_unique<Model>(0);
            if (!line.isEmpty())
                model->appendLine(line);
        }
        if (errorPending())
            return nullptr;
        return model.release();
    }
};

} // namespace

const ObjectFamily &modelFamily()
{
    static const ObjectFamily family = [] {
        ObjectFamily made;
        made.typeCode = typeModel;
        made.declaration = DeclarationKind::model;
        made.keywords = modelKeywordTable();
        made.viewItems = viewItems;
        made.procedureItems = procedureItems;
        made.declare = declareModel;
        made.recordType = recordModel;
        made.readRecord = readModelRecord;
        made.writeRecord = writeModelRecord;
        return made;
    }();
    return family;
}

void installModelObject()
{
    static ModelLayerHook hook;
    registerObjectFamily(modelFamily());
    installModelHook(&hook);
    installModelResultDialogs();
}

} // namespace zolvin
