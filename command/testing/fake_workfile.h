// fake_workfile.h: a workfile name lookup for the command tests: a fixed set of names
// with their type codes, installed while it lives.
#pragma once

#include "command/name_lookup.h"
#include "core/objects/type_codes.h"

#include <map>
#include <string>

namespace zolvin {

class FakeWorkfile final : public WorkfileNameLookup {
public:
    FakeWorkfile() { installWorkfileNameLookup(this); }
    ~FakeWorkfile() override { installWorkfileNameLookup(nullptr); }
    FakeWorkfile(const FakeWorkfile &) = delete;
    FakeWorkfile &operator=(const FakeWorkfile &) = delete;

    // Adds an object of the type under the upper-case name; found, when given,
    // stands for the object itself (its data members, for instance).
    void add(const std::string &name, int typeCode, bool rowVector = false, object *found = nullptr)
    {
        objects_[name] = NamedObjectInfo{found, typeCode, rowVector};
    }

    bool hasCurrentWorkfile() override { return open; }
    bool findObject(const vstring &name, NamedObjectInfo &info) override
    {
        const auto found = objects_.find(name.toStdString());
        if (found == objects_.end())
            return false;
        info = found->second;
        return true;
    }

    bool open = true; // whether the fake workfile counts as open

private:
    std::map<std::string, NamedObjectInfo> objects_;
};

} // namespace zolvin
