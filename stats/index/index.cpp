// index.cpp: the observation index: construction, sorting by a key, tie groups and the
// Siegel-Tukey order.
#include "stats/index/index.h"

#include "core/memory/allocator.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <algorithm>
#include <cstring>

namespace zolvin {

namespace {

// Equality with NA as a value equal only to itself.
bool keysEqual(double a, double b)
{
    if (isNA(a))
        return isNA(b);
    return !isNA(b) && a == b;
}

// A block of n values of T from the object allocator; null for n <= 0 or
// when memory runs out (error 4 then pending).
template <typename T> T *allocateArray(int n)
{
    if (n <= 0)
        return nullptr;
    return static_cast<T *>(objectAllocator().allocate(sizeof(T) * static_cast<std::size_t>(n)));
}

} // namespace

Index::Index(int n)
{
    if (n <= 0 || errorPending())
        return;
    positions_ = allocateArray<std::int32_t>(n);
    marks_ = allocateArray<std::int16_t>(n);
    if (positions_ == nullptr || marks_ == nullptr) {
        objectAllocator().free(positions_);
        objectAllocator().free(marks_);
        positions_ = nullptr;
        marks_ = nullptr;
        return;
    }
    for (int place = 0; place < n; ++place) {
        positions_[place] = place;
        marks_[place] = 0;
    }
    marks_[n - 1] = 1;
    count_ = n;
    groupCount_ = 1;
}

Index::Index(const Index &other)
{
    if (other.count_ == 0)
        return;
    positions_ = allocateArray<std::int32_t>(other.count_);
    marks_ = allocateArray<std::int16_t>(other.count_);
    if (positions_ == nullptr || marks_ == nullptr) {
        objectAllocator().free(positions_);
        objectAllocator().free(marks_);
        positions_ = nullptr;
        marks_ = nullptr;
        return;
    }
    std::memcpy(positions_, other.positions_, sizeof(std::int32_t) * other.count_);
    std::memcpy(marks_, other.marks_, sizeof(std::int16_t) * other.count_);
    count_ = other.count_;
    groupCount_ = other.groupCount_;
}

Index::~Index()
{
    objectAllocator().free(positions_);
    objectAllocator().free(marks_);
}

int Index::largestPosition() const
{
    if (count_ == 0)
        return -1;
    return *std::max_element(positions_, positions_ + count_);
}

void Index::sortGroup(int begin, int end, const double *keys)
{
    // NA keys to the front in their order; a stable sort of the rest keeps
    // equal keys in the order they had.
    std::int32_t *first = positions_ + begin;
    std::int32_t *last = positions_ + end;
    std::int32_t *numbers =
        std::stable_partition(first, last, [keys](std::int32_t p) { return isNA(keys[p]); });
    std::stable_sort(numbers, last,
                     [keys](std::int32_t a, std::int32_t b) { return keys[a] < keys[b]; });
}

void Index::markKeyChanges(const double *keys)
{
    for (int place = 0; place + 1 < count_; ++place) {
        if (marks_[place] != 0)
            continue;
        if (!keysEqual(keys[positions_[place]], keys[positions_[place + 1]])) {
            marks_[place] = 1;
            ++groupCount_;
        }
    }
}

void Index::sortByKey(const double *keys, bool descending, int mode, UniformSource uniform)
{
    if (errorPending())
        return;
    if (keys == nullptr || mode < 0 || mode > 2 || (mode == 2 && uniform == nullptr)) {
        setErrorCode(errInternal);
        return;
    }
    if (count_ == 0)
        return;
    for (int start = firstGroupStart(); start >= 0; start = nextGroupStart(start)) {
        int end = start;
        while (marks_[end] == 0)
            ++end;
        sortGroup(start, end + 1, keys);
        if (descending)
            std::reverse(positions_ + start, positions_ + end + 1);
    }
    markKeyChanges(keys);
    if (mode == 1) {
        for (int start = firstGroupStart(); start >= 0; start = nextGroupStart(start)) {
            int end = start;
            while (marks_[end] == 0)
                ++end;
            std::sort(positions_ + start, positions_ + end + 1);
        }
    }
    if (mode == 2)
        shuffleTies(uniform);
}

void Index::shuffleTies(UniformSource uniform)
{
    if (errorPending())
        return;
    if (uniform == nullptr) {
        setErrorCode(errInternal);
        return;
    }
    for (int start = firstGroupStart(); start >= 0; start = nextGroupStart(start)) {
        int end = start;
        while (marks_[end] == 0)
            ++end;
        for (int place = end; place > start; --place) {
            const int span = place - start + 1;
            int pick = start + static_cast<int>(uniform() * span);
            pick = std::clamp(pick, start, place); // guards a draw of exactly 1
            std::swap(positions_[place], positions_[pick]);
        }
    }
}

int Index::firstGroupStart() const
{
    return count_ > 0 ? 0 : -1;
}

int Index::nextGroupStart(int place) const
{
    if (place < 0)
        return -1;
    for (; place < count_; ++place) {
        if (marks_[place] != 0)
            return place + 1 < count_ ? place + 1 : -1;
    }
    return -1;
}

int Index::firstGroupEnd() const
{
    if (count_ == 0)
        return -1;
    int place = 0;
    while (marks_[place] == 0)
        ++place;
    return place;
}

int Index::nextGroupEnd(int endPlace) const
{
    if (endPlace < 0)
        return -1;
    for (int place = endPlace + 1; place < count_; ++place) {
        if (marks_[place] != 0)
            return place;
    }
    return -1;
}

void Index::siegelTukeyOrder(Index &target) const
{
    if (errorPending())
        return;
    if (target.count_ != count_) {
        setErrorCode(errInternal);
        return;
    }
    if (count_ == 0)
        return;
    int low = 0;
    int high = count_ - 1;
    int out = 0;
    target.positions_[out++] = positions_[low++];
    // Then two from the top, two from the bottom, alternately.
    bool fromTop = true;
    while (low <= high) {
        for (int taken = 0; taken < 2 && low <= high; ++taken)
            target.positions_[out++] = fromTop ? positions_[high--] : positions_[low++];
        fromTop = !fromTop;
    }
    for (int place = 0; place < count_; ++place)
        target.marks_[place] = 1;
    target.groupCount_ = count_;
}

} // namespace zolvin
