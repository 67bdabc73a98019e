// nobject_alias.h: `NobjectAlias`, the named object that stands for another object while a
// subroutine runs (its arguments, and C and RESID in a LOCAL routine).
#pragma once

#include "core/objects/nobject.h"

namespace zolvin {

// An alias (type code 25): a name a subroutine call gives to an object that
// lives elsewhere. The call's alias list owns it; it never owns its target,
// and lookups through the workfile answer the target (`resolveObjectAlias`).
class NobjectAlias final : public nobject {
public:
    explicit NobjectAlias(object *target) : target_(target) {}

    int typeCode() const override; // 25

    // The object stood for (itself possibly an alias); null once it is gone.
    object *target() const { return target_; }
    void setTarget(object *target) { target_ = target; }

private:
    object *target_ = nullptr; // not owned
};

// The object an alias stands for, following aliases of aliases; the object
// itself when it is no alias; null for null or an alias whose target is gone.
object *resolveObjectAlias(object *obj);

} // namespace zolvin
