// allocator.cpp: provisional malloc-backed allocators (replaced by the pooled ones).
#include "core/memory/allocator.h"

#include <cstdlib>
#include <cstring>

namespace zolvin {

namespace {

class MallocAllocator final : public Allocator {
public:
    explicit MallocAllocator(const char* name) : name_(name) {}
    void* allocate(std::size_t n) override
    {
        if (n == 0)
            return nullptr;
        auto* block = static_cast<char*>(std::malloc(n + 8));
        if (!block)
            return nullptr;
        std::memcpy(block, &n, 8);
        return block + 8;
    }
    void* reallocate(void* p, std::size_t n) override
    {
        void* fresh = allocate(n);
        if (p && fresh) {
            const std::size_t old = blockRequestedSize(p);
            std::memcpy(fresh, p, old < n ? old : n);
        }
        free(p);
        return fresh;
    }
    void free(void* p) override
    {
        if (p)
            std::free(static_cast<char*>(p) - 8);
    }
    const char* name() const override { return name_; }

private:
    const char* name_;
};

} // namespace

std::size_t blockRequestedSize(const void* p)
{
    std::size_t n = 0;
    std::memcpy(&n, static_cast<const char*>(p) - 8, 8);
    return n;
}

Allocator& stringAllocator()
{
    static MallocAllocator instance("String");
    return instance;
}

Allocator& objectAllocator()
{
    static MallocAllocator instance("Object");
    return instance;
}

} // namespace zolvin
