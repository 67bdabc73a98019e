// nobject_alias.cpp: the alias object and its resolution.
#include "command/program/nobject_alias.h"

#include "core/objects/type_codes.h"

namespace zolvin {

namespace {

// More steps than any chain of calls can build: a guard against a cycle.
constexpr int maxAliasSteps = 100000;

} // namespace

int NobjectAlias::typeCode() const
{
    return typeAlias;
}

object *resolveObjectAlias(object *obj)
{
    for (int step = 0; obj && obj->typeCode() == typeAlias; ++step) {
        const auto *alias = dynamic_cast<const NobjectAlias *>(obj);
        if (!alias || step == maxAliasSteps)
            return nullptr;
        obj = alias->target();
    }
    return obj;
}

} // namespace zolvin
