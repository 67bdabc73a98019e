// workfile_services.cpp: the current workfile's answers to the object core and the samples.
#include "workfile/store/workfile_services.h"

#include "core/dates/sample.h"
#include "core/objects/object_list.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/vector.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"

namespace zolvin {

namespace {

// The two answering objects hold no data of their own. Their methods ask currentWorkfile() anew on
// each call, so they are installed once and still answer correctly after another workfile becomes
// current or none is left.
WorkfileObjectServices currentWorkfileAnswers;
WorkfileSampleContext sampleContextOfWorkfile;

// The first free name of the current workfile formed from base.
vstring uniqueNameInCurrentWorkfile(const vstring &base)
{
    if (workfile *wf = currentWorkfile())
        return wf->makeUniqueName(base);
    // Without a current workfile an empty list makes the name, so no existing object can take a
    // name away from the result.
    const objectList none;
    vstring prefix = base;
    return none.makeUniqueName(prefix, nullptr);
}

} // namespace

bool WorkfileObjectServices::hasCurrentWorkfile()
{
    return currentWorkfile() != nullptr;
}

bool WorkfileObjectServices::isCurrentWorkfileList(const objectList &list)
{
    workfile *wf = currentWorkfile();
    return wf && wf->objects() == &list;
}

void WorkfileObjectServices::markCurrentWorkfileModified()
{
    if (workfile *wf = currentWorkfile())
        wf->setModified(true);
}

bool WorkfileObjectServices::isBuiltInObject(const nobject &obj)
{
    workfile *wf = currentWorkfile();
    return wf && wf->isBuiltInObject(obj);
}

objectList *WorkfileObjectServices::workfileObjectList()
{
    workfile *wf = currentWorkfile();
    return wf ? wf->objects() : nullptr;
}

objectList *WorkfileObjectServices::activeLocalList()
{
    workfile *wf = currentWorkfile();
    return wf ? wf->localObjects() : nullptr;
}

nobject *WorkfileObjectServices::currentWorkfileObject()
{
    return currentWorkfile();
}

object *WorkfileObjectServices::findWorkfileObject(const vstring &name)
{
    workfile *wf = currentWorkfile();
    return wf ? wf->findObject(name, 0, false) : nullptr;
}

bool WorkfileObjectServices::isWorkfileInternalSeries(const nobject &obj)
{
    workfile *wf = currentWorkfile();
    return wf && wf->isInternalSeries(obj);
}

bool WorkfileObjectServices::isScratchSeries(const nobject &obj)
{
    workfile *wf = currentWorkfile();
    // The question is one of identity, not of name: both sides are brought to base-class pointers
    // and compared. Testing scratchSeries() first keeps a workfile without a scratch series from
    // answering yes.
    return wf && wf->scratchSeries() &&
           static_cast<const object *>(&obj) == seriesServices().asVector(wf->scratchSeries());
}

objectList *WorkfileObjectServices::placeholderList(bool make)
{
    workfile *wf = currentWorkfile();
    return wf ? wf->placeholders(make) : nullptr;
}

void WorkfileObjectServices::findWorkfileObjects(const vstring &pattern, objectList &found)
{
    workfile *wf = currentWorkfile();
    if (!wf)
        return;
    // Local objects replace the workfile's list here and are not searched before it: when they are
    // set and hold no match, nothing is found, even if the workfile has matching objects.
    const objectList *list = wf->localObjects() ? wf->localObjects() : wf->objects();
    if (list)
        list->addMatching(found, pattern);
}

vstring WorkfileObjectServices::sampleDisplayText(const sample *smpl, const vstring *text)
{
    workfile *wf = currentWorkfile();
    // A given sample wins over the workfile's own. With neither, the caller's text comes back
    // unchanged, or an empty text when there is none, so this works before a workfile is made.
    const sample *shown = smpl ? smpl : (wf ? wf->currentSample() : nullptr);
    if (!shown)
        return text ? *text : vstring();
    return sample::formatText(*shown, zolvinIni().outputLowerCase ? 1 : 0, text);
}

int WorkfileObjectServices::serializedSize(nobject &obj, int mode)
{
    return serializedImageSize(obj, mode != 0);
}

int WorkfileSampleContext::observationCount()
{
    workfile *wf = currentWorkfile();
    // No workfile counts as zero observations, which raises no error.
    return wf ? wf->obsCount() : 0;
}

sample *WorkfileSampleContext::currentSample()
{
    workfile *wf = currentWorkfile();
    return wf ? wf->currentSample() : nullptr;
}

nobject *WorkfileSampleContext::findObject(const vstring &name, int typeFilter)
{
    workfile *wf = currentWorkfile();
    return wf ? asNamedObject(wf->findObject(name, typeFilter, false)) : nullptr;
}

void WorkfileSampleContext::markWorkfileModified()
{
    if (workfile *wf = currentWorkfile())
        wf->setModified(true);
}

void installWorkfileServices()
{
    // The hooks receive the addresses of the file's static objects, so those stay valid while the
    // program runs. Calling this again installs the same answers, which lets a test that has set
    // the hooks to null put them back.
    installCurrentWorkfileHook(&currentWorkfileAnswers);
    installSampleContext(&sampleContextOfWorkfile);
    setUniqueNameMaker(uniqueNameInCurrentWorkfile);
}

} // namespace zolvin
