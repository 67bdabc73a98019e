// holder_copy.h: copying named objects from one open workfile into the current workfile through
// a holding workfile, converting series to the current workfile's frequency.
#pragma once

#include "core/text/vstring.h"

#include <span>

namespace zolvin {

class workfile;

// Copies the objects of the source workfile that the names give (names
// without an object are skipped) into the current workfile: each object and,
// for a group, the series its members refer to go into a holding workfile of
// the source's range (groups as their definition, `group_spec`), whose
// series are then converted by their own conversion settings (or the
// default) and moved (`HelperWF::copyIntoCurrentWorkfile`), series before the
// groups rebuilt on them. The overwrite question's remembered answer is
// "ask" before and after. Errors stay pending for the caller to show; a
// failed conversion leaves the current workfile unchanged.
void copyBetweenWorkfiles(workfile &source, std::span<const vstring> names);

} // namespace zolvin
