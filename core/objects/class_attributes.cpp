// class_attributes.cpp: the attribute records of the object classes.
#include "core/objects/class_attributes.h"

#include "core/objects/button_bar.h"

#include <array>

namespace zolvin {

namespace {

// Keeps one process-wide registry, created on first use, with an attribute record per class kind,
// the untitled-window pointers and the view bars. Lookups hand out references into it;
// registration and release assign over the records in place, so those references stay valid while
// the contents change. Keyword tables arrive through a lookup or a registration and are carried
// across both operations.
constexpr auto classCount = static_cast<std::size_t>(AttributeClassKind::count);
constexpr auto cellCount = static_cast<std::size_t>(UntitledWindowKind::count);

// The registry's storage: records at fixed addresses, so that classes may keep
// references to them across registration and release.
struct ClassRegistry {
    std::array<NobAttr, classCount> records;
    std::array<ObjectWindow *, cellCount> untitledCells{};
    std::vector<std::shared_ptr<ButtonBar>> viewBars;
    bool registered = false;
};

ClassRegistry &registry()
{
    static ClassRegistry instance;
    return instance;
}

} // namespace

NobAttr &classAttributes(AttributeClassKind kind, const KeywordEntry *keywords)
{
    NobAttr &record = registry().records[static_cast<std::size_t>(kind)];
    if (keywords)
        record.keywords = keywords;
    return record;
}

NobAttr &databaseAttributes(int storageKind)
{
    const bool cached = storageKind == 1 || storageKind == 2;
    return classAttributes(cached ? AttributeClassKind::cachedDatabase
                                  : AttributeClassKind::database);
}

void registerClassAttributes(AttributeClassKind kind, NobAttr record)
{
    NobAttr &slot = registry().records[static_cast<std::size_t>(kind)];
    // Has to precede the assignment, which would otherwise replace the slot's table with null.
    if (!record.keywords)
        record.keywords = slot.keywords;
    slot = std::move(record);
    registry().registered = true;
}

bool areClassAttributesRegistered()
{
    return registry().registered;
}

ObjectWindow *&untitledWindowCell(UntitledWindowKind kind)
{
    return registry().untitledCells[static_cast<std::size_t>(kind)];
}

void registerViewButtonBars(std::vector<std::shared_ptr<ButtonBar>> bars)
{
    registry().viewBars = std::move(bars);
}

const std::vector<std::shared_ptr<ButtonBar>> &viewButtonBars()
{
    return registry().viewBars;
}

// Searches in registration order, so the first of two bars with one label id wins. The raw pointer
// does not keep the bar alive.
ButtonBar *viewButtonBar(int labelStringId)
{
    for (const auto &bar : registry().viewBars)
        if (bar && bar->labelStringId() == labelStringId)
            return bar.get();
    return nullptr;
}

void releaseClassAttributes()
{
    ClassRegistry &all = registry();
    for (NobAttr &record : all.records) {
        // Saved first because the fresh record below would drop it.
        const KeywordEntry *keywords = record.keywords;
        record = NobAttr();
        record.keywords = keywords;
    }
    // Only forgets the windows; none is destroyed here.
    all.untitledCells.fill(nullptr);
    all.viewBars.clear();
    all.registered = false;
}

} // namespace zolvin
