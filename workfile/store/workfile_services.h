// workfile_services.h: the answers the current workfile gives the object core and the samples,
// and the start-up call that installs them.
#pragma once

#include "core/dates/sample_services.h"
#include "core/objects/object_services.h"

namespace zolvin {

// The object core's services as far as the current workfile answers them:
// its lists, its built-in and internal series, its modified flag, its
// lookups and sample texts, and series data through the series layer. The
// layers above (program runner, windows, graphs, databases) derive from this
// class to add their own answers and install the result.
class WorkfileObjectServices : public ObjectServices {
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
    // The matching objects of the local objects, else the objects.
    void findWorkfileObjects(const vstring &pattern, objectList &found) override;
    // Through the series layer (`SeriesServices::takeSeriesData`).
    bool takeSeriesData(nobject &target, nobject &source) override;
    // `sample::formatText` of the sample (the current workfile's when null).
    vstring sampleDisplayText(const sample *smpl, const vstring *text) override;
    // The size probe (`serializedImageSize`): the bytes of the object's
    // one-object image (mode nonzero) or of its directory-object file (mode
    // 0); -1 with the error set.
    int serializedSize(nobject &obj, int mode) override;
    // The value of a scalar object; NA with error 500 for any other object.
    double scalarValue(const object &scalar) override;
};

// The current workfile as samples see it.
class WorkfileSampleContext : public SampleContext {
public:
    int observationCount() override;
    sample *currentSample() override;
    nobject *findObject(const vstring &name, int typeFilter) override;
    void markWorkfileModified() override;
};

// Installs the workfile's answers: the object services, the sample context
// and the unique-name maker of object names. Called once at start-up (the
// series layer's start-up call does it), and by tests.
void installWorkfileServices();

} // namespace zolvin
