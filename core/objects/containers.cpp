// containers.cpp: the out-of-line parts of the containers.
#include "core/objects/containers.h"

namespace zolvin {

void ptrArray::deleteAll()
{
    for (int i = 0; i < count(); ++i) {
        if (at(i))
            destroy(at(i));
    }
    detachAll();
}

} // namespace zolvin
