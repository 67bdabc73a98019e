// alias_maps.cpp: name translation through the alias map of an opened database.
#include "database/alias_maps.h"

#include "core/text/error_state.h"
#include "database/db_io_specification.h"
#include "database/db_registry.h"
#include "platform/dbase/database_library.h"

#include <string>

namespace zolvin {

// Translates object names in both directions through the alias map that a database's specification
// holds, and adds pairs to that map. Both lookups answer an empty name when there is no map node
// or when the library reports a nonzero result, and in the second case they clear the library's
// error, so a missing pair is an ordinary outcome here. translateObjectName builds on the lookup
// by left side, while addAliasMapping changes the map in memory and then writes it to the alias
// file.
vstring workfileNameOf(const DBIOSpecification &specification, const vstring &databaseName)
{
    const dbInitializer *node = specification.aliasMap();
    if (!node)
        return {};
    std::string found;
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    if (library.alias_map_lookup_entry_by_rhs(node->map, databaseName.toStdString(), found) != 0) {
        library.clear_error();
        return {};
    }
    return vstring(std::string_view(found));
}

vstring databaseNameOf(const DBIOSpecification &specification, const vstring &workfileName)
{
    const dbInitializer *node = specification.aliasMap();
    if (!node)
        return {};
    std::string found;
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    if (library.alias_map_lookup_entry_by_lhs(node->map, workfileName.toStdString(), found) != 0) {
        library.clear_error();
        return {};
    }
    return vstring(std::string_view(found));
}

void translateObjectName(const DBIOSpecification &specification, vstring &name)
{
    // An empty answer stands for "no translation", so a name without a pair stays exactly as the
    // caller passed it.
    const vstring mapped = databaseNameOf(specification, name);
    if (!mapped.isEmpty())
        name = mapped;
}

bool addAliasMapping(const DBIOSpecification &specification, const vstring &workfileName,
                     const vstring &databaseName)
{
    if (errorPending())
        return false;
    const dbInitializer *node = specification.aliasMap();
    if (!node)
        return true;
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    const std::string file = qzDBRegistry::instance().aliasFilePath().toStdString();
    // The order matters: the save runs only after the insert has succeeded, so a refused pair
    // never causes the file to be written.
    if (library.alias_map_insert_entry(node->map, workfileName.toStdString(),
                                       databaseName.toStdString()) != 0 ||
        library.alias_map_save(node->map, file, node->key.toStdString(), node->key.toStdString()) !=
            0) {
        // The message is taken before clear_error, because it becomes the text of the errDatabase
        // error raised below.
        const std::string message = library.get_errmsg();
        library.clear_error();
        setErrorWithText(errDatabase, vstring(), vstring(std::string_view(message)));
        return false;
    }
    return true;
}

} // namespace zolvin
