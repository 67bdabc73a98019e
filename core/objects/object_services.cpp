// object_services.cpp: the default object services of a program without the higher layers.
#include "core/objects/object_services.h"

#include "core/objects/graph_attributes.h"
#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <charconv>

namespace zolvin {

namespace {

// Base-class answers for a program in which no layer has installed services, plus the pointer that
// selects between them and an installed object. The choice is made at each objectServices() call,
// so a new installation takes effect at the next call, while a reference kept from before still
// refers to the old object. Plain queries answer false, null or -1 quietly. Requests whose result
// cannot be made here set an error first, so callers can tell a missing service from an empty
// answer.
ObjectServices defaultServices;
ObjectServices *installedServices = nullptr;

// Magnitude from which an integer argument is refused (2^22).
constexpr long integerArgumentLimit = 1L << 22;

// Sets error 500 naming the service that no layer has installed.
void reportMissingService(const char *service)
{
    setErrorWithCStrings(errInternal, nullptr, service);
}

} // namespace

ObjectServices &objectServices()
{
    return installedServices ? *installedServices : defaultServices;
}

void installObjectServices(ObjectServices *services)
{
    // The earlier pointer is overwritten, neither deleted nor chained, so a second installation
    // replaces the first entirely.
    installedServices = services;
}

bool ObjectServices::hasCurrentWorkfile()
{
    return false;
}

bool ObjectServices::isCurrentWorkfileList(const objectList &list)
{
    return false;
}

void ObjectServices::markCurrentWorkfileModified() {}

bool ObjectServices::isBuiltInObject(const nobject &obj)
{
    return false;
}

void ObjectServices::removeFromWorkfile(nobject &obj) {}

objectList *ObjectServices::workfileObjectList()
{
    return nullptr;
}

objectList *ObjectServices::activeLocalList()
{
    return nullptr;
}

nobject *ObjectServices::currentWorkfileObject()
{
    return nullptr;
}

object *ObjectServices::findWorkfileObject(const vstring &name)
{
    // Both list calls are virtual, so a derived class that overrides just those two gets this
    // lookup as well. The fallback depends on a null list, not on a failed search: while a local
    // list is active, a name absent from it is not looked up in the workfile's list.
    objectList *list = activeLocalList();
    if (!list)
        list = workfileObjectList();
    return list ? list->findByName(name, 0, false) : nullptr;
}

int ObjectServices::placeholderType(const vstring &name)
{
    return -1;
}

bool ObjectServices::isWorkfileInternalSeries(const nobject &obj)
{
    return false;
}

void ObjectServices::refreshWorkfileWindows() {}

void ObjectServices::findWorkfileObjects(const vstring &pattern, objectList &found) {}

object *ObjectServices::resolveObjectAlias(object *alias)
{
    return nullptr;
}

void ObjectServices::dropObjectReferences(object &obj) {}

void ObjectServices::releaseObjectLater(object *obj)
{
    // The object is gone when this returns, so the caller must not touch it afterwards.
    delete obj;
}

bool ObjectServices::takeSeriesData(nobject &target, nobject &source)
{
    return false;
}

vstring ObjectServices::sampleDisplayText(const sample *smpl, const vstring *text)
{
    // The sample is ignored here; only a given text can make the result non-empty.
    return text ? *text : vstring();
}

ObjectWindow *ObjectServices::showObject(nobject &obj, viewObject *view, int flag)
{
    return nullptr;
}

void ObjectServices::closeObjectWindow(nobject &obj) {}

viewObject *ObjectServices::makeLabelView(nobject &obj)
{
    return nullptr;
}

ButtonBar *ObjectServices::labelButtonBar()
{
    return nullptr;
}

nobject *ObjectServices::makeModelFromText(nobject *textObject, const vstring &line)
{
    reportMissingService("models are not available");
    return nullptr;
}

std::unique_ptr<GraphAttributeRecord> ObjectServices::makeDefaultGraphAttributes()
{
    return nullptr;
}

int ObjectServices::writeGraphAttributes(nobject &obj, IOSpecification &stream)
{
    return 0;
}

void ObjectServices::syncGraphView(viewObject &graph, nobject &owner) {}

bool ObjectServices::storeToDatabase(nobject &obj, qzDatabase *database, const vstring &name,
                                     int flags)
{
    reportMissingService("databases are not available");
    return false;
}

int ObjectServices::serializedSize(nobject &obj, int mode)
{
    reportMissingService("byte streams are not available");
    return -1;
}

bool ObjectServices::fetchFromDatabase(nobject &obj, HelperWF &holding)
{
    reportMissingService("databases are not available");
    return false;
}

long ObjectServices::evaluateIntegerExpression(const vstring &text)
{
    // A pending error is left as it is, so the first failure is the one reported. An empty text is
    // a quiet 0, but a text of blanks alone passes this test and is refused below.
    if (errorPending() || text.isEmpty())
        return 0;
    std::string_view digits = text.view();
    // The cast keeps bytes above 127 from comparing as negative where char is signed, which would
    // skip them as blanks. Tabs and other control characters do count as blanks.
    while (!digits.empty() && static_cast<unsigned char>(digits.front()) <= ' ')
        digits.remove_prefix(1);
    // std::from_chars accepts a leading minus but not a plus, so the plus is removed first.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    long value = 0;
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must use up the whole text: "12" passes, while "12x" stops at the x and is
    // refused as an expression.
    if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size()) {
        reportMissingService("expressions are not available");
        return 0;
    }
    // Both ends are exclusive: 4194303 and -4194303 are accepted, 4194304 and -4194304 are
    // refused.
    if (value >= integerArgumentLimit || value <= -integerArgumentLimit) {
        setErrorCode(errIntegerOverflow);
        return 0;
    }
    return value;
}

double ObjectServices::scalarValue(const object &scalar)
{
    reportMissingService("scalar objects are not available");
    return naValue;
}

} // namespace zolvin
