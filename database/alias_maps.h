// alias_maps.h: the alias maps of databases: pairs of a workfile name and a database name that
// translate object names when records are read and written.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

class DBIOSpecification;

// The workfile name mapped to a database name; empty when the database has
// no map or no such pair.
vstring workfileNameOf(const DBIOSpecification &specification, const vstring &databaseName);
// The database name mapped to a workfile name; empty when none.
vstring databaseNameOf(const DBIOSpecification &specification, const vstring &workfileName);
// Replaces a workfile name in place by its database name when it has one.
void translateObjectName(const DBIOSpecification &specification, vstring &name);
// Adds the pair to the database's map and saves the map in obalias.ini;
// nothing when the database has no map. False with the error pending when
// the pair is refused or the file cannot be written.
bool addAliasMapping(const DBIOSpecification &specification, const vstring &workfileName,
                     const vstring &databaseName);

} // namespace zolvin
