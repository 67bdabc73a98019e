// model_hook.h: what the object core asks of the model layer (a model made from a text),
// installed by that layer at start-up.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class nobject;

// The models as the object core sees them. The model layer installs its
// implementation; the defaults answer as a program without models.
class ModelHook {
public:
    virtual ~ModelHook() = default;

    // A new, unnamed model built from a text: the text object when given,
    // else the one line. The caller keeps the text object. Null when no
    // model is made (error set). Default: error 950 "Models", null.
    virtual nobject *makeModelFromText(nobject *textObject, const vstring &line);
};

// The installed hook (the defaults until the model layer installs its own).
ModelHook &modelHook();
// Installs the hook; the caller keeps it alive while installed. Null restores
// the defaults.
void installModelHook(ModelHook *hook);

} // namespace zolvin
