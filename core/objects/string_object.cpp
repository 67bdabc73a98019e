// string_object.cpp: the string object.
#include "core/objects/string_object.h"

#include "core/objects/type_codes.h"

namespace zolvin {

int StringObject::typeCode() const
{
    return typeString;
}

} // namespace zolvin
