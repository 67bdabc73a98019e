// containers.h: arrays and lists kept in the data block of a buffer object: Array, List, PtrList
// and ptrArray.
#pragma once

#include "core/objects/object.h"
#include "core/text/error_state.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>

namespace zolvin {

// Elements of a plain type T stored from the start of a buffer object's block;
// the capacity is the block size / the size of T. The array owns its block,
// never what its elements point to.
template <class T> class Array : public bufferObject {
    static_assert(std::is_trivially_copyable_v<T>, "array elements are copied as bytes");

public:
    // Room for n elements (n <= 0: no block). The elements are zero.
    explicit Array(int n = 0);

    // Elements the block holds.
    int capacity() const { return byteSize() / static_cast<int>(sizeof(T)); }
    T *elements() { return reinterpret_cast<T *>(data()); }
    const T *elements() const { return reinterpret_cast<const T *>(data()); }
    T &operator[](int i) { return elements()[i]; }
    const T &operator[](int i) const { return elements()[i]; }

    // Sets every element of the block to value (nothing without a block) and
    // answers the address just past the last element (null without a block).
    T *fill(const T &value);
    // Exchanges elements i and j.
    void swap(int i, int j) { std::swap(elements()[i], elements()[j]); }

protected:
    // Regrows the block to n elements, keeping the first ones and zeroing the
    // new ones; false (error 4 pending, block unchanged) when memory runs out.
    [[nodiscard]] bool resizeTo(int n);
};

// An array with a count of elements in use; the rest of the block is spare
// room, kept zero. Elements that leave the list go through `releaseItem`,
// which does nothing here.
template <class T> class List : public Array<T> {
public:
    // Room for n elements, count 0.
    explicit List(int n = 0) : Array<T>(n) {}

    int count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    T &at(int i) { return this->elements()[i]; }
    const T &at(int i) const { return this->elements()[i]; }

    // Called for every element that leaves the list; nothing here.
    virtual void releaseItem(T &element) {}

    // Count + 1; a full block first grows to max(count + 30, count * 4 / 3)
    // elements. False when memory runs out (error 4 pending, count unchanged).
    [[nodiscard]] bool extendByOne();
    // Appends an element (growing as `extendByOne`).
    [[nodiscard]] bool append(const T &value);
    // For 0 <= i < count: releases element i, moves the later elements down
    // and lowers the count. Any other index sets error 500 and changes nothing.
    bool removeAt(int i);
    // Index of the first element equal to v; -1 when absent.
    int indexOfValue(const T &v) const;
    // Index of an element; -1 when absent, and with report (no error pending)
    // error 6 with the subject "Object".
    int indexOfPointer(const T &p, bool report) const;
    // The slot of an element, or null (with report: error 6 as above).
    T *findPointer(const T &p, bool report);
    // Removes the first element equal to p (true); false when absent (with
    // report: error 6 as above).
    bool removePointer(const T &p, bool report);
    // Removes the zero (null) elements, keeping the order of the rest.
    void compact();
    // Keeps only the elements that also occur in other, in their order; the
    // others leave through `releaseItem`.
    void intersectWith(const List &other);
    // Keeps the first occurrence of every element and removes later ones; a
    // zero element right after a removed occurrence goes too. Removed elements
    // are not released (their first occurrence stays).
    void removeRepeats();

protected:
    // Removes element i without releasing it (0 <= i < count).
    void detachAt(int i);
    // Inserts value at index i (0 <= i <= count), growing as `extendByOne`.
    [[nodiscard]] bool insertAt(int i, const T &value);
    // Room for at least n elements: a block too small grows to
    // max(count + 30, count * 4 / 3, n) elements.
    [[nodiscard]] bool ensureRoom(int n);
    void setCount(int n) { count_ = n; }

private:
    int count_ = 0; // elements in use, 0 <= count <= capacity
};

// A list of pointers. When the owns flag is set, the list owns its elements
// and destroys them (through its deleter) when they leave it and when the list
// is destroyed. The deleter is typed: a list of T pointers deletes T; a list of
// untyped pointers must be given a deleter before it may own its elements.
template <class T> class PtrList : public List<T *> {
public:
    using Deleter = void (*)(T *);
    using Comparator = int (*)(T *a, T *b);

    // Room for n elements, all null; not owning.
    explicit PtrList(int n = 0, Deleter deleter = defaultDeleter())
        : List<T *>(n), deleter_(deleter)
    {
    }
    // When owning, destroys every non-null element, last first.
    ~PtrList() override;

    bool owns() const { return owns_; }
    // Owning needs a deleter.
    void setOwns(bool owns)
    {
        assert((!owns || deleter_) && "an owning pointer list needs a deleter");
        owns_ = owns && deleter_;
    }
    Deleter deleter() const { return deleter_; }

    // Destroys the element when the list owns it.
    void releaseItem(T *&element) override;
    // The comparison used by `sort`; none here.
    virtual Comparator comparator() const { return nullptr; }

    // Owning: destroys every non-null element (last first); then every slot
    // null and count 0.
    void clear();
    // Every slot null and count 0; destroys nothing.
    void detachAll();
    // Destroys every non-null element, owning or not (last first), and leaves
    // the list empty with null slots.
    void deleteAll();
    // Elements from n on leave the list: destroyed when owned, else only
    // nulled; then the count becomes n, with room ensured as by `extendByOne`.
    [[nodiscard]] bool truncate(int n);
    // `truncate` (n), then `detachAll`.
    [[nodiscard]] bool truncateAndDetach(int n);
    // `removeAt` (i) with the element destroyed even when not owned.
    bool removeAndRelease(int i);
    // The same for the first element equal to p; false when absent.
    bool removeAndReleasePointer(T *p);
    // `truncate` to the other list's count, then (without an error pending)
    // the other list's pointers copied over.
    [[nodiscard]] bool assign(const PtrList &other);
    // With a comparator, sorts the elements and answers true; without one
    // changes nothing and answers false.
    bool sort();

protected:
    // Destroys one element through the deleter.
    void destroy(T *element)
    {
        assert(deleter_ && "destroying through a pointer list without a deleter");
        deleter_(element);
    }

private:
    static Deleter defaultDeleter()
    {
        if constexpr (std::is_void_v<T>)
            return nullptr;
        else
            return [](T *element) { delete element; };
    }

    Deleter deleter_;   // how elements are destroyed; null: the list cannot own them
    bool owns_ = false; // the list destroys elements that leave it
};

// The general pointer array: untyped pointers with room for 10 at the start.
// It destroys elements only through the deleter it was given.
class ptrArray : public PtrList<void> {
public:
    explicit ptrArray(Deleter deleter = nullptr) : PtrList<void>(10, deleter) {}
    // Destroys every non-null element through the deleter, first to last, and
    // empties the array.
    void deleteAll();
};

// ---- Array -------------------------------------------------------------------

template <class T> Array<T>::Array(int n)
{
    if (n <= 0)
        return;
    if (char *block = allocateBuffer(static_cast<std::size_t>(n) * sizeof(T)))
        std::memset(block, 0, static_cast<std::size_t>(n) * sizeof(T));
}

template <class T> T *Array<T>::fill(const T &value)
{
    if (!data())
        return nullptr;
    const int n = capacity();
    std::fill(elements(), elements() + n, value);
    return elements() + n;
}

template <class T> bool Array<T>::resizeTo(int n)
{
    const int old = data() ? capacity() : 0;
    if (!reallocateBuffer(static_cast<std::size_t>(n) * sizeof(T)))
        return n == 0;
    if (n > old)
        std::memset(static_cast<void *>(elements() + old), 0, (n - old) * sizeof(T));
    return true;
}

// ---- List --------------------------------------------------------------------

template <class T> bool List<T>::ensureRoom(int n)
{
    if (n <= this->capacity())
        return true;
    return this->resizeTo(std::max({count_ + 30, count_ * 4 / 3, n}));
}

template <class T> bool List<T>::extendByOne()
{
    if (!ensureRoom(count_ + 1))
        return false;
    ++count_;
    return true;
}

template <class T> bool List<T>::append(const T &value)
{
    if (!extendByOne())
        return false;
    at(count_ - 1) = value;
    return true;
}

template <class T> bool List<T>::insertAt(int i, const T &value)
{
    if (!extendByOne())
        return false;
    T *slots = this->elements();
    std::memmove(static_cast<void *>(slots + i + 1), slots + i, (count_ - 1 - i) * sizeof(T));
    slots[i] = value;
    return true;
}

template <class T> void List<T>::detachAt(int i)
{
    T *slots = this->elements();
    std::memmove(static_cast<void *>(slots + i), slots + i + 1, (count_ - 1 - i) * sizeof(T));
    --count_;
    slots[count_] = T{};
}

template <class T> bool List<T>::removeAt(int i)
{
    if (i < 0 || i >= count_) {
        setErrorCode(errInternal);
        return false;
    }
    releaseItem(at(i));
    detachAt(i);
    return true;
}

template <class T> int List<T>::indexOfValue(const T &v) const
{
    for (int i = 0; i < count_; ++i) {
        if (at(i) == v)
            return i;
    }
    return -1;
}

template <class T> int List<T>::indexOfPointer(const T &p, bool report) const
{
    const int i = indexOfValue(p);
    if (i < 0 && report && !errorPending())
        setErrorWithCStrings(errNotDefined, "Object", nullptr);
    return i;
}

template <class T> T *List<T>::findPointer(const T &p, bool report)
{
    const int i = indexOfPointer(p, report);
    return i < 0 ? nullptr : &at(i);
}

template <class T> bool List<T>::removePointer(const T &p, bool report)
{
    const int i = indexOfPointer(p, report);
    return i >= 0 && removeAt(i);
}

template <class T> void List<T>::compact()
{
    for (int i = count_ - 1; i >= 0; --i) {
        if (at(i) == T{})
            detachAt(i);
    }
}

template <class T> void List<T>::intersectWith(const List &other)
{
    for (int i = count_ - 1; i >= 0; --i) {
        if (other.indexOfValue(at(i)) < 0)
            removeAt(i);
    }
}

template <class T> void List<T>::removeRepeats()
{
    for (int i = 1; i < count_;) {
        bool repeat = false;
        for (int earlier = 0; earlier < i && !repeat; ++earlier)
            repeat = at(earlier) == at(i);
        if (!repeat) {
            ++i;
            continue;
        }
        detachAt(i);
        if (i < count_ && at(i) == T{})
            detachAt(i);
    }
}

// ---- PtrList -----------------------------------------------------------------

template <class T> PtrList<T>::~PtrList()
{
    if (!owns_)
        return;
    for (int i = this->count() - 1; i >= 0; --i) {
        if (this->at(i))
            destroy(this->at(i));
    }
}

template <class T> void PtrList<T>::releaseItem(T *&element)
{
    if (owns_ && element)
        destroy(element);
}

template <class T> void PtrList<T>::detachAll()
{
    if (this->data())
        std::memset(this->data(), 0, static_cast<std::size_t>(this->capacity()) * sizeof(T *));
    this->setCount(0);
}

template <class T> void PtrList<T>::clear()
{
    if (owns_) {
        for (int i = this->count() - 1; i >= 0; --i) {
            if (this->at(i))
                destroy(this->at(i));
        }
    }
    detachAll();
}

template <class T> void PtrList<T>::deleteAll()
{
    for (int i = this->count() - 1; i >= 0; --i) {
        if (this->at(i))
            destroy(this->at(i));
    }
    detachAll();
}

template <class T> bool PtrList<T>::truncate(int n)
{
    n = std::max(n, 0);
    for (int i = n; i < this->count(); ++i) {
        if (owns_ && this->at(i))
            destroy(this->at(i));
        this->at(i) = nullptr;
    }
    if (n > this->count() && !this->ensureRoom(n))
        return false;
    this->setCount(n);
    return true;
}

template <class T> bool PtrList<T>::truncateAndDetach(int n)
{
    const bool done = truncate(n);
    detachAll();
    return done;
}

template <class T> bool PtrList<T>::removeAndRelease(int i)
{
    if (i < 0 || i >= this->count()) {
        setErrorCode(errInternal);
        return false;
    }
    T *element = this->at(i);
    this->detachAt(i);
    if (element)
        destroy(element);
    return true;
}

template <class T> bool PtrList<T>::removeAndReleasePointer(T *p)
{
    const int i = this->indexOfValue(p);
    return i >= 0 && removeAndRelease(i);
}

template <class T> bool PtrList<T>::assign(const PtrList &other)
{
    if (&other == this)
        return true;
    if (!truncate(other.count()) || errorPending())
        return false;
    for (int i = 0; i < other.count(); ++i)
        this->at(i) = other.at(i);
    return true;
}

template <class T> bool PtrList<T>::sort()
{
    const Comparator compare = comparator();
    if (!compare)
        return false;
    T **first = this->elements();
    if (first)
        std::sort(first, first + this->count(),
                  [compare](T *a, T *b) { return compare(a, b) < 0; });
    return true;
}

} // namespace zolvin
