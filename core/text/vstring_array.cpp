// vstring_array.cpp: the owning array of strings.
#include "core/text/vstring_array.h"

#include "core/text/error_state.h"

#include <algorithm>
#include <string>

namespace zolvin {

// Sets error 119 with the index and the list size in the detail.
static void setIndexError(int index, int count)
{
    setErrorWithText(errIndexRange, vstring(),
                     vstring("(index " + std::to_string(index) + ", the list holds " +
                             std::to_string(count) + " strings)"));
}

vstringArray::vstringArray(int n)
{
    // With an error pending the list stays empty, so code that builds a list of n must not take
    // entry 0 for granted.
    if (!errorPending())
        resize(n);
}

int vstringArray::resize(int n)
{
    n = std::max(n, 0);
    if (n < count()) {
        // Dropping the pointers deletes the strings, so references to entries from n on dangle.
        strings_.resize(static_cast<std::size_t>(n));
        return n;
    }
    // Growing may move the vector's pointers but not the strings they point to.
    strings_.reserve(static_cast<std::size_t>(n));
    while (count() < n)
        strings_.push_back(std::make_unique<vstring>());
    return n;
}

vstring &vstringArray::at(int index)
{
    if (isIndex(index))
        return *strings_[static_cast<std::size_t>(index)];
    setIndexError(index, count());
    // One scratch string per thread takes stray writes. It is emptied before it is answered, so a
    // later caller never reads what an earlier one wrote.
    thread_local vstring discarded;
    discarded.clear();
    return discarded;
}

const vstring &vstringArray::at(int index) const
{
    if (isIndex(index))
        return *strings_[static_cast<std::size_t>(index)];
    setIndexError(index, count());
    static const vstring empty;
    return empty;
}

void vstringArray::append(const vstring &text)
{
    if (errorPending())
        return;
    strings_.push_back(std::make_unique<vstring>(text));
}

bool vstringArray::set(const vstring &text, int index)
{
    if (!isIndex(index)) {
        setIndexError(index, count());
        return false;
    }
    // The string object stays the same, so references to the entry remain good and show the new
    // text.
    strings_[static_cast<std::size_t>(index)]->assign(text);
    return true;
}

void vstringArray::removeAt(int index)
{
    if (isIndex(index))
        strings_.erase(strings_.begin() + index);
}

void vstringArray::deleteAll()
{
    strings_.clear();
}

int vstringArray::findKey(const vstring &key) const
{
    for (int index = 0; index < count(); ++index) {
        // Without ':' find gives npos, and substr then keeps the whole entry. Entry ":X" has the
        // empty key.
        const std::string_view entry = strings_[static_cast<std::size_t>(index)]->view();
        if (entry.substr(0, entry.find(':')) == key.view())
            return index;
    }
    return count();
}

} // namespace zolvin
