// database_services.cpp: the database hook of the object core, the file layer's database hooks,
// and the database links of series.
#include "database/database_services.h"

#include "core/objects/database_hook.h"
#include "core/objects/nobject.h"
#include "core/settings/db_spec.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "database/alias_maps.h"
#include "database/database_object.h"
#include "database/db_commands.h"
#include "database/db_dialogs.h"
#include "database/db_io_specification.h"
#include "database/db_record_commands.h"
#include "database/db_registry.h"
#include "database/db_spec_dialog.h"
#include "database/store_fetch.h"
#include "numeric/matrix/vector.h"
#include "platform/dbase/database_library.h"
#include "series/series.h"
#include "workfile/convert/frequency_conversion.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/store_hooks.h"

#include <algorithm>
#include <memory>

namespace zolvin {

namespace {

constexpr const char *defaultDatabaseName = "_DEF_DB_";

// The registry, the search settings and the links, as the object core asks.
class DatabaseServices final : public DatabaseHook {
public:
    void initialiseLibrary(const DatabaseMessageHandlers &handlers) override
    {
        if (platform::databaseLibrary().qz_dbase_initialise() != 0)
            platform::databaseLibrary().clear_error();
    }
    // The databases still open close (their held locks and connections
    // released) before the library is cleaned up.
    void cleanupLibrary() override
    {
        closeAllOpenDatabases();
        platform::databaseLibrary().qz_dbase_cleanup();
    }
    void purgeTemporaryDatabaseSpecs() override
    {
        qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
    }
    bool hasRegistry() const override { return true; }
    LinkSearchSettings linkSearchSettings() const override
    {
        qzDBRegistry &registry = qzDBRegistry::instance();
        LinkSearchSettings settings;
        settings.searchOn = registry.searchSetting() == 1;
        settings.defaultDatabase = registry.defaultPosition() == 0 ? DefaultDatabaseTryKind::first
                                   : registry.defaultPosition() == 1
                                       ? DefaultDatabaseTryKind::last
                                       : DefaultDatabaseTryKind::never;
        settings.searchList = registry.searchList();
        return settings;
    }
    vstring resolveDatabaseName(const vstring &text) const override
    {
        return qzDBRegistry::instance().resolveDatabaseName(text);
    }
    bool linkToDatabaseObject(nobject &target, const vstring &link) override;
    // The object into the target ("DB::NAME" or a file path) as STORE stores
    // it; flags 1 overwrites without asking.
    bool deleteFromDatabase(const vstring &database, const vstring &name,
                            std::span<const vstring> options, int &answer) override
    {
        return deleteDatabaseRecords(database, name, options, answer);
    }
    bool copyWithDatabase(const vstring &source, const vstring &destination, bool overwrite,
                          std::span<const vstring> options) override
    {
        return copyWithDatabaseNames(source, destination, overwrite, options);
    }
    bool renameInDatabase(const vstring &database, const vstring &oldName, const vstring &newName,
                          std::span<const vstring> options) override
    {
        return renameDatabaseRecord(database, oldName, newName, options);
    }
    // The file of a system or model that SYS or SOLVE did not find in the
    // workfile: read as FETCH(I) reads it, without frequency conversion words.
    bool fetchIndividualFile(const vstring &path) override
    {
        const DBGrpStorageOption scope(0, 0, 1);
        return zolvin::fetchIndividualFile(path, 0);
    }
    bool storeObjects(std::span<const vstring> names) override
    {
        storeObjectNames(names);
        return !errorPending();
    }
    bool fetchObjects(std::span<const vstring> names) override
    {
        fetchObjectNamesAsCommand(names);
        return !errorPending();
    }
    // A store from a window: the settings' group storage and precision
    // (bit 0x100 of the storage options stores single precision), as STORE
    // without options does.
    bool storeToDatabase(nobject &obj, qzDatabase *, const vstring &name, int flags) override
    {
        const DBGrpStorageOption scope(1, 0, 0);
        const bool single = (zolvinIni().dbStorageOptions & 0x100) != 0;
        (void)storeObjectInDatabase(obj, name, (flags & 1) ? 160 : 102, single);
        return !errorPending();
    }
};

// The database part and the object name of a link text; an index suffix
// ("GDP(1)") is dropped from the name.
void splitLink(const vstring &link, vstring &database, vstring &name)
{
    const std::string_view text = link.view();
    const std::size_t split = text.find("::");
    database = split == std::string_view::npos ? vstring() : vstring(text.substr(0, split));
    vstring rest(split == std::string_view::npos ? text : text.substr(split + 2));
    rest.stripArguments();
    name.assignUpperCase(rest.trimmed().text());
}

bool DatabaseServices::linkToDatabaseObject(nobject &target, const vstring &link)
{
    if (errorPending())
        return false;
    vstring database;
    vstring name;
    splitLink(link, database, name);
    if (database.isEmpty())
        database = defaultDatabaseName;
    const DBSpec *entry = qzDBRegistry::instance().lookupDatabaseSpec(database);
    if (!entry || entry->path.isEmpty()) {
        setErrorWithText(errObjectNotFound, link, vstring());
        return false;
    }
    std::unique_ptr<HelperWF> holding = loadHelperWorkfileFromFile(name, database, vstring());
    if (!holding)
        return false;
    std::unique_ptr<series> converted(
        convertSeriesFromWorkfile(*holding, name, target.conversionWord()));
    if (!converted)
        return false;
    auto *into = dynamic_cast<Vector *>(&target);
    Vector *from = converted.get();
    if (!into || !from) {
        setErrorWithText(errNotASeries, vstring(name), vstring());
        return false;
    }
    const int count = std::min(into->length(), from->length());
    std::copy(from->storage(), from->storage() + count, into->storage());
    into->markModified();
    return true;
}

// The file layer's stream of a record of the named database.
std::unique_ptr<IOSpecification> openDatabaseRecord(const vstring &database)
{
    if (errorPending())
        return nullptr;
    auto stream = std::make_unique<DBIOSpecification>(database, -1);
    if (stream->entry().path.isEmpty()) {
        setErrorWithText(errDatabaseNotFound, vstring(), " " + database);
        return nullptr;
    }
    return stream;
}

vstring aliasOfDatabaseName(const vstring &database, const vstring &name)
{
    if (errorPending())
        return {};
    DBIOSpecification stream(database, -1);
    // The map is loaded with the database's first open.
    if (stream.openDatabase(false) < 0)
        return {};
    const vstring alias = workfileNameOf(stream, name);
    stream.close();
    return alias;
}

bool addDatabaseAlias(const vstring &database, const vstring &workfileName,
                      const vstring &databaseName)
{
    if (errorPending())
        return false;
    DBIOSpecification stream(database, -1);
    if (stream.openDatabase(false) < 0)
        return false;
    const bool added = addAliasMapping(stream, workfileName, databaseName);
    stream.close();
    return added;
}

} // namespace

void installDatabaseServices()
{
    static DatabaseServices services;
    installDatabaseHook(&services);
    installStoreFetchCommands();
    installDatabaseCommands();
    installDatabaseRegistry(&qzDBRegistry::instance());
    registerDatabaseDialogTemplates();
    registerDatabaseSpecTemplates();
    StoreHooks &hooks = storeHooks();
    hooks.openDatabaseRecord = openDatabaseRecord;
    hooks.aliasOfDatabaseName = aliasOfDatabaseName;
    hooks.addDatabaseAlias = addDatabaseAlias;
    // A legal name missing from the workfile becomes a link searched through
    // the registered databases when the registry's search is on.
    autoSeriesHooks().automaticSearch = [] {
        return qzDBRegistry::instance().searchSetting() == 1;
    };
}

} // namespace zolvin
