// workfile_services.h: the answers the current workfile gives the object core and the samples,
// and the workfile layer's start-up call that installs them.
#pragma once

#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"

namespace zolvin {

// The object core's questions about the current workfile: its lists, its
// built-in and internal series, its modified flag, its lookups, its sample
// texts and the size of an object's image in the workfile file format.
class WorkfileObjectServices final : public CurrentWorkfileHook {
public:
    bool hasCurrentWorkfile() override;
    bool isCurrentWorkfileList(const objectList &list) override;
    void markCurrentWorkfileModified() override;
    bool isBuiltInObject(const nobject &obj) override;
    objectList *workfileObjectList() override;
    objectList *activeLocalList() override;
    nobject *currentWorkfileObject() override;
    // `workfile::findObject` with no type filter, without reporting.
    object *findWorkfileObject(const vstring &name) override;
    bool isWorkfileInternalSeries(const nobject &obj) override;
    bool isScratchSeries(const nobject &obj) override;
    objectList *placeholderList(bool make) override;
    // The matching objects of the local objects, else the objects.
    void findWorkfileObjects(const vstring &pattern, objectList &found) override;
    // `sample::formatText` of the sample (the current workfile's when null).
    vstring sampleDisplayText(const sample *smpl, const vstring *text) override;
    // The size probe (`serializedImageSize`).
    int serializedSize(nobject &obj, int mode) override;
};

// The current workfile as samples see it.
class WorkfileSampleContext : public SampleContext {
public:
    int observationCount() override;
    sample *currentSample() override;
    nobject *findObject(const vstring &name, int typeFilter) override;
    void markWorkfileModified() override;
};

// The workfile layer's start-up call: installs its answers to the layers
// below (the object core's current-workfile hook, the sample context and the
// unique-name maker of object names). Called once at start-up, and by tests.
void installWorkfileServices();

} // namespace zolvin
