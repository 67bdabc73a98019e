// object_test_doubles_internal.h: objects and services that the object tests use in place of the
// higher layers.
#pragma once

#include "core/app/program_state.h"
#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/objects/object_services.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"

#include <gtest/gtest.h>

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

// Services of a pretend workfile: records what the core asks of them.
class RecordingServices : public ObjectServices {
public:
    bool hasCurrentWorkfile() override { return workfile; }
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
        commandInProgressWhenShown = programState().commandInProgress;
        return nullptr;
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
        return ObjectServices::evaluateIntegerExpression(text);
    }
    double scalarValue(const object &scalar) override { return 2.5; }

    bool workfile = false;              // whether a workfile is current
    objectList *workfileList = nullptr; // the current workfile's object list
    object *aliasTarget = nullptr;      // what every alias stands for
    int modifiedMarks = 0;
    bool commandInProgressWhenShown = false;
    std::vector<std::string> dropped, laterReleased, shown, closed, synced;
};

// Installs recording services and clears the error state around each test.
class ObjectServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installObjectServices(&services);
    }
    void TearDown() override
    {
        installObjectServices(nullptr);
        programState() = ProgramState{};
        clearError();
    }

    RecordingServices services;
};

} // namespace zolvin::object_testing
