// group_spec.h: `group_spec`, the storage form of a group on its way between workfiles: the
// group's definition alone, rebuilt on the series of the workfile it moves into.
#pragma once

#include "series/var_list.h"

namespace zolvin {

class series_list;

// The definition of a group without its member series (the definition-only
// kind 2 of the group storage options): the member text, the member count
// and the label. It refers to no series, so a holding workfile can convert
// the members it holds beside it without leaving it pointing at a replaced
// series. Owned by the workfile list that holds it.
class group_spec final : public var_list {
public:
    // The definition of the group: its member texts (expressions included),
    // member count and a copy of its label.
    group_spec(const series_list &group, int kind);

    // The type code of the form that holds no group image.
    static constexpr int definitionTypeCode = 34;
    // `definitionTypeCode`: the definition-only form.
    int typeCode() const override;
    // Builds the group from the definition in the current workfile under this
    // object's name (`makeGroup`). An object of that name is first confirmed
    // (`confirmOverwriteOnFetch`; the update answer never replaces another
    // type) and then replaced, its window reopened on the new group. False
    // when declined or on an error (the new group deleted); the group_spec
    // itself stays where it is.
    bool fetchFromDatabase(HelperWF &holding) override;
    // A new unnamed group of the current workfile from the definition, with
    // the label; null with the error pending.
    series_list *makeGroup() const;

    const vstring &definition() const { return definition_; }
    int kind() const { return kind_; }

private:
    vstring definition_;  // the member texts, blank-separated
    int memberCount_ = 0; // members of the group it was made from
    int kind_ = 2;        // the storage kind; 2: definition only
};

} // namespace zolvin
