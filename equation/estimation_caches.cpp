// estimation_caches.cpp: the store of the engine's caches, a small table by equation identity
// with the least recently used entry dropped when it is full.
#include "equation/estimation_caches.h"

#include "equation/estimation_engine.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace zolvin {

namespace {

struct CacheEntry {
    std::shared_ptr<EstimationCaches> caches;
    std::uint64_t lastUse = 0; // the store's use count at the last look-up
};

struct CacheStore {
    std::mutex guard;
    std::unordered_map<const Equation *, CacheEntry> entries;
    std::uint64_t uses = 0;
};

// The one store; never destroyed, so that equations going at exit find it.
CacheStore &store()
{
    static auto *made = new CacheStore();
    return *made;
}

// Drops the entry used least recently.
void dropOldest(CacheStore &held)
{
    auto oldest = held.entries.begin();
    for (auto at = held.entries.begin(); at != held.entries.end(); ++at)
        if (at->second.lastUse < oldest->second.lastUse)
            oldest = at;
    if (oldest != held.entries.end())
        held.entries.erase(oldest);
}

} // namespace

EstimationCaches::EstimationCaches() = default;
EstimationCaches::~EstimationCaches() = default;

std::shared_ptr<EstimationCaches> findEstimationCaches(const Equation &equation)
{
    CacheStore &held = store();
    const std::lock_guard<std::mutex> lock(held.guard);
    const auto found = held.entries.find(&equation);
    if (found == held.entries.end())
        return nullptr;
    found->second.lastUse = ++held.uses;
    return found->second.caches;
}

std::shared_ptr<EstimationCaches> estimationCachesFor(const Equation &equation)
{
    CacheStore &held = store();
    const std::lock_guard<std::mutex> lock(held.guard);
    if (const auto found = held.entries.find(&equation); found != held.entries.end()) {
        found->second.lastUse = ++held.uses;
        return found->second.caches;
    }
    if (held.entries.size() >= estimationCacheLimit)
        dropOldest(held);
    CacheEntry &made = held.entries[&equation];
    made.caches = std::make_shared<EstimationCaches>();
    made.lastUse = ++held.uses;
    return made.caches;
}

void dropEstimationCaches(const Equation &equation)
{
    CacheStore &held = store();
    std::shared_ptr<EstimationCaches> going;
    {
        const std::lock_guard<std::mutex> lock(held.guard);
        const auto found = held.entries.find(&equation);
        if (found == held.entries.end())
            return;
        going = std::move(found->second.caches);
        held.entries.erase(found);
    }
    // The records go outside the lock: their series and samples may be large.
}

std::size_t estimationCacheCount()
{
    CacheStore &held = store();
    const std::lock_guard<std::mutex> lock(held.guard);
    return held.entries.size();
}

} // namespace zolvin
