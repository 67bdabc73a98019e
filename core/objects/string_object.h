// string_object.h: the string object (type code 11) that data members and string results hand out.
#pragma once

#include "core/objects/object.h"

namespace zolvin {

// A text as an object: what "@NAME" and other string results give their
// receiver, who owns and releases it. Not a buffer object: it is destroyed
// outright when released.
class StringObject : public object {
public:
    StringObject() = default;
    explicit StringObject(const vstring &text) : text_(text) {}

    int typeCode() const override; // 11 "STRING"

    const vstring &text() const { return text_; }
    vstring &text() { return text_; }

private:
    vstring text_; // the value
};

} // namespace zolvin
