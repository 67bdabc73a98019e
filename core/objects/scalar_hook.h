// scalar_hook.h: what the object core asks of the matrix layer (the value of a scalar object),
// installed by that layer at start-up.
#pragma once

namespace zolvin {

class object;

// The scalar objects as the object core sees them: the matrix layer owns the
// class and installs its implementation; the defaults answer as a program
// without scalar objects.
class ScalarHook {
public:
    virtual ~ScalarHook() = default;

    // The value of a scalar object (type code 35). Default: error 950
    // "Scalars", NA.
    virtual double scalarValue(const object &scalar);
};

// The installed hook (the defaults until the matrix layer installs its own).
ScalarHook &scalarHook();
// Installs the hook; the caller keeps it alive while installed. Null restores
// the defaults.
void installScalarHook(ScalarHook *hook);

} // namespace zolvin
