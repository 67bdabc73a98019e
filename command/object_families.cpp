// object_families.cpp: the registry of object families.
#include "command/object_families.h"

#include <vector>

namespace zolvin {

namespace {

std::vector<const ObjectFamily *> &families()
{
    static std::vector<const ObjectFamily *> registered;
    return registered;
}

} // namespace

void registerObjectFamily(const ObjectFamily &family)
{
    unregisterObjectFamily(family.typeCode);
    families().push_back(&family);
    if (family.writeRecord)
        registerRecordWriter(family.typeCode, family.writeRecord);
    if (family.readRecord)
        registerRecordReader(family.recordType, family.readRecord);
    if (family.declare && family.declaration != DeclarationKind::none)
        installDeclarer(family.declaration, family.declare);
}

void unregisterObjectFamily(int typeCode)
{
    std::erase_if(families(),
                  [typeCode](const ObjectFamily *f) { return f->typeCode == typeCode; });
}

const ObjectFamily *findObjectFamily(int typeCode)
{
    for (const ObjectFamily *family : families())
        if (family->typeCode == typeCode)
            return family;
    return nullptr;
}

const FamilyMenuItem *findViewItem(const ObjectFamily &family, int code)
{
    for (const FamilyMenuItem &item : family.viewItems)
        if (item.code == code)
            return &item;
    return nullptr;
}

} // namespace zolvin
