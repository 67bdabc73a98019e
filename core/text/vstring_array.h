// vstring_array.h: the owning array of strings used wherever the system holds a list of texts.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <vector>

namespace zolvin {

// A list of strings that owns them: removing, shrinking and destroying delete
// them. Each string keeps its address while the array grows, so a reference to
// an entry stays good until that entry is removed. Indexes are 0-based. Not
// copyable (the list is handed on by moving).
class vstringArray {
public:
    vstringArray() = default;
    // n empty strings; none when an error is pending.
    explicit vstringArray(int n);
    vstringArray(const vstringArray &) = delete;
    vstringArray &operator=(const vstringArray &) = delete;
    vstringArray(vstringArray &&) noexcept = default;
    vstringArray &operator=(vstringArray &&) noexcept = default;
    ~vstringArray() = default;

    // Appends empty strings up to n, or deletes the strings beyond n (n < 0
    // counts as 0); answers the new count.
    int resize(int n);
    // The string at an index. An index outside 0..count-1 sets error 119 and
    // answers an empty string that belongs to no entry: the shared empty string
    // for reading, a scratch string (emptied on each such call) for writing.
    vstring &at(int index);
    const vstring &at(int index) const;
    vstring &item(int index) { return at(index); }
    const vstring &item(int index) const { return at(index); }
    int count() const { return static_cast<int>(strings_.size()); }
    // Appends a new copy; does nothing while an error is pending.
    void append(const vstring &text);
    // Copies text into an entry; an index outside 0..count-1 sets error 119 and
    // leaves the array unchanged (false).
    [[nodiscard]] bool set(const vstring &text, int index);
    // Deletes the string and closes the gap; an index out of range is ignored.
    void removeAt(int index);
    // Deletes every string.
    void deleteAll();
    // Index of the first entry whose text before its first ':' (the whole entry
    // without ':') equals key, case-sensitive; count() when there is none.
    int findKey(const vstring &key) const;

private:
    bool isIndex(int index) const { return index >= 0 && index < count(); }

    std::vector<std::unique_ptr<vstring>> strings_; // never holds null
};

} // namespace zolvin
