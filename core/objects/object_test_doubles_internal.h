// object_test_doubles_internal.h: objects and services that the object tests use in place of the
// higher layers.
#pragma once

#include "core/app/program_state.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/database_hook.h"
#include "core/objects/expression_hook.h"
#include "core/objects/graph_hook.h"
#include "core/objects/model_hook.h"
#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/objects/program_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/objects/table_hook.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_object.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zolvin::object_testing {

// A named object of a chosen type code that records its destruction in a log.
class LoggedObject : public nobject {
public:
    LoggedObject(const char *name, int type, std::vector<std::string> *log = nullptr)
        : type_(type), log_(log)
    {
        if (name[0] != '\0')
            (void)setName(name, false);
        tag_ = name;
    }
    ~LoggedObject() override
    {
        if (log_)
            log_->push_back(tag_);
    }
    int typeCode() const override { return type_; }

private:
    int type_;
    std::vector<std::string> *log_;
    std::string tag_; // the name given when made (kept after the name is cleared)
};

// A view that counts its destruction.
class CountedView : public viewObject {
public:
    explicit CountedView(int *destroyed = nullptr, int type = 0)
        : destroyed_(destroyed), type_(type)
    {
    }
    ~CountedView() override
    {
        if (destroyed_)
            ++*destroyed_;
    }
    int typeCode() const override { return type_; }

private:
    int *destroyed_;
    int type_;
};

// A graph-attribute record that counts its destruction.
class CountedGraphAttributes : public GraphAttributeRecord {
public:
    explicit CountedGraphAttributes(int *destroyed) : destroyed_(destroyed) {}
    ~CountedGraphAttributes() override { ++*destroyed_; }

private:
    int *destroyed_;
};

// The higher layers in one pretend: a workfile, a program, windows, table
// views, models, graphs, expressions, scalars and series that record what the
// core asks of them. (A test double only: each real layer installs its own hook.)
class RecordingServices : public CurrentWorkfileHook,
                          public ProgramHook,
                          public WindowHook,
                          public TableHook,
                          public ModelHook,
                          public GraphHook,
                          public ExpressionHook,
                          public ScalarHook,
                          public SeriesDataHook {
public:
    bool hasCurrentWorkfile() override { return workfile; }
    objectList *workfileObjectList() override { return workfile ? workfileList : nullptr; }
    objectList *activeLocalList() override { return workfile ? localList : nullptr; }
    nobject *currentWorkfileObject() override { return workfile ? workfileObject : nullptr; }
    void removeFromWorkfile(nobject &obj) override { leftHolderWindow.push_back(obj.name()); }
    int placeholderType(const vstring &name) override
    {
        const auto found = placeholders.find(name.toStdString());
        return found == placeholders.end() ? -1 : found->second;
    }
    bool isWorkfileInternalSeries(const nobject &obj) override
    {
        return std::string_view(obj.name()) == "&&CONST";
    }
    void refreshWorkfileWindows() override
    {
        ++refreshes;
        errorPendingAtRefresh = errorPending();
    }
    void refreshObjectWindow(ObjectWindow &window, bool now) override
    {
        refreshedWindows.push_back({&window, now});
    }
    void stampObjectWindow(ObjectWindow &window) override { stampedWindows.push_back(&window); }
    bool takeSeriesData(nobject &target, nobject &source) override
    {
        if (!seriesTakeData || target.typeCode() != 44 || source.typeCode() != 44)
            return false;
        tookData.push_back(std::string(target.name()) + "<-" + source.name());
        return true;
    }
    vstring sampleDisplayText(const sample *smpl, const vstring *text) override
    {
        return text ? *text : vstring(sampleText);
    }
    viewObject *makeLabelView(nobject &obj) override
    {
        if (!labelViews)
            return nullptr;
        labelViewsMade.push_back(obj.name());
        return new CountedView;
    }
    ButtonBar *labelButtonBar() override { return labelBar; }
    nobject *makeModelFromText(nobject *textObject, const vstring &line) override
    {
        modelTexts.push_back(textObject ? "text object" : line.toStdString());
        return new LoggedObject("", typeModel, &modelsDestroyed);
    }
    std::unique_ptr<GraphAttributeRecord> makeDefaultGraphAttributes() override
    {
        ++graphRecordsMade;
        return std::make_unique<CountedGraphAttributes>(&graphRecordsDestroyed);
    }
    bool isCurrentWorkfileList(const objectList &list) override { return &list == workfileList; }
    void markCurrentWorkfileModified() override { ++modifiedMarks; }
    bool isBuiltInObject(const nobject &obj) override
    {
        return std::string_view(obj.name()) == "C" || std::string_view(obj.name()) == "RESID";
    }
    void findWorkfileObjects(const vstring &pattern, objectList &found) override
    {
        if (workfileList)
            workfileList->addMatching(found, pattern);
    }
    object *resolveObjectAlias(object *alias) override { return aliasTarget; }
    void dropObjectReferences(object &obj) override { dropped.push_back(obj.name()); }
    void releaseObjectLater(object *obj) override
    {
        laterReleased.push_back(obj->name());
        delete obj;
    }
    ObjectWindow *showObject(nobject &obj, viewObject *view, int flag) override
    {
        shown.push_back(obj.name());
        lastShown = &obj;
        commandInProgressWhenShown = programState().commandInProgress;
        return shownIn;
    }
    void closeObjectWindow(nobject &obj) override { closed.push_back(obj.name()); }
    void syncGraphView(viewObject &graph, nobject &owner) override
    {
        synced.push_back(owner.name());
    }
    long evaluateIntegerExpression(const vstring &text) override
    {
        if (text == "I+1")
            return 3;
        return ExpressionHook::evaluateIntegerExpression(text);
    }
    double scalarValue(const object &scalar) override { return 2.5; }

    bool workfile = false;                   // whether a workfile is current
    objectList *workfileList = nullptr;      // the current workfile's object list
    objectList *localList = nullptr;         // the running subroutine's local list
    nobject *workfileObject = nullptr;       // the current workfile as an object
    std::map<std::string, int> placeholders; // placeholder name -> expected type
    bool seriesTakeData = false;             // whether a series takes another's data
    const char *sampleText = "";             // the current sample's display text
    bool labelViews = false;                 // whether label views can be made
    ButtonBar *labelBar = nullptr;           // the label button bar
    nobject *lastShown = nullptr;            // the object last shown
    ObjectWindow *shownIn = nullptr;         // the window a shown object goes to; null: none takes it
    std::vector<std::string> modelsDestroyed; // one entry per destroyed model
    int refreshes = 0;
    bool errorPendingAtRefresh = false;
    std::vector<std::pair<ObjectWindow *, bool>> refreshedWindows; // window, at once
    std::vector<ObjectWindow *> stampedWindows;
    int graphRecordsMade = 0;
    int graphRecordsDestroyed = 0;
    std::vector<std::string> leftHolderWindow, tookData, labelViewsMade, modelTexts;
    object *aliasTarget = nullptr; // what every alias stands for
    int modifiedMarks = 0;
    bool commandInProgressWhenShown = false;
    std::vector<std::string> dropped, laterReleased, shown, closed, synced;
};

// Installs the recording services in every hook they answer (null: the
// defaults everywhere). The database hook keeps its defaults.
inline void installRecordingServices(RecordingServices *services)
{
    installCurrentWorkfileHook(services);
    installProgramHook(services);
    installWindowHook(services);
    installTableHook(services);
    installModelHook(services);
    installGraphHook(services);
    installExpressionHook(services);
    installScalarHook(services);
    installSeriesDataHook(services);
}

// Installs recording services and clears the error state around each test.
class RecordingHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installRecordingServices(&services);
    }
    void TearDown() override
    {
        installRecordingServices(nullptr);
        programState() = ProgramState{};
        clearError();
    }

    RecordingServices services;
};

} // namespace zolvin::object_testing
