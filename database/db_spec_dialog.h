// db_spec_dialog.h: the dialogs that name, register and open databases: the database
// specification (open, new, copy destination, registry entry), the registry and its browser,
// and the login of a database that asks for a user or a password.
#pragma once

#include "core/settings/db_spec.h"
#include "core/text/vstring.h"
#include "platform/ui/dialog.h"

#include <string>
#include <vector>

namespace zolvin {

// Control ids of the specification, registry and login dialogs.
enum DatabaseSpecControl : int {
    specPathEdit = 340,          // path ("Cache name/path:" on the link template)
    specAddToRegistry = 1170,    // "Add to Registry"
    specDatabankEdit = 1171,     // "DRI Databank:"
    specAliasEdit = 1172,        // the alias
    specSearchCheck = 1173,      // "&Include database in auto search "
    specConnectionEdit = 1175,   // "Connection name:"
    specPasswordEdit = 1176,     // the password
    specFormatCombo = 1177,      // "Database/File Type:"; also the result that reopens the dialog
    specBrowseFiles = 1178,      // "Browse Files"
    specUserEdit = 1179,         // the user
    specServerEdit = 1180,       // the server
    specBrowseRegistry = 1182,   // "Browse Registry"
    registryEditButton = 1183,   // "&Edit Registry" of the browser
    registrySelectButton = 1184, // "&Select" of the browser
    loginPasswordEdit = 1300,    // "&Password:"
    loginUserEdit = 1301,        // "&Username:"
    loginCaptionStatic = 1302,   // what is logged in to
    registryAddButton = 1812,    // "&Add new entry"
    registryEditEntry = 1813,    // "&Edit entry"
    registryRemoveButton = 1814, // "&Remove entry"
    registryList = 1815,         // one line per entry
    registryToggleSearch = 1817, // "&Toggle Search"
    registrySearchCheck = 1818,  // "Automatically &search"
    registryMoveToTop = 1819,    // "&Move to top of Search"
    registryAtStartRadio = 1820, // "Include at start of search order"
    registryAtEndRadio = 1821,   // "Include at end of search order"
    registryNotSearched = 1822,  // "Do not include in search "
};

// The modes of the specification dialog.
enum DatabaseSpecMode : int {
    specOpenMode = 0,     // open a database
    specNewMode = 1,      // "New Database"
    specCopyMode = 2,     // "Copy Destination"
    specRegistryMode = 3, // "Database Registry Entry"
};

// The formats in the order the type list shows them.
const std::vector<int> &databaseFormatOrder();
// The library's short name of a format ("ZDB"); empty when it has none.
std::string formatShortName(int format);
// 0 file, 1 server, 2 link.
int databaseFormatKind(int format);

// The specification dialog over a record, on the template of the mode and
// the format's kind. It ends with 1 (OK), 2 (Cancel) or specFormatCombo when
// it must be shown again on another template (the kind changed, or a file or
// registry entry was taken); the record holds the fields then.
class DBSpecDialog final : public platform::Dialog {
public:
    DBSpecDialog(platform::Window *parent, DBSpecRecord &record, int mode);
    // "qzdbRegEntry" in mode 3, else by kind: "NewDBFile", "NewDBServer", "NewLink".
    static std::string templateFor(int mode, int format);
    // The formats the type list shows in the mode, in its order.
    static std::vector<int> formatsFor(int mode);
    int essentialField(std::string &prompt) const override;

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    void takeFields();
    void enableFields();
    void formatChosen();
    void browseFiles();
    void browseRegistry();
    void addToRegistry();

    DBSpecRecord &record_;
    int mode_;
    std::vector<int> formats_; // the type list's formats
};

// Shows the specification dialog until it ends otherwise than with a new
// template, then checks a new password by asking for it again. 1 on OK with
// the record filled (link type 1 for a link), else the dialog's result.
int editDatabaseSpec(DBSpecRecord &record, int mode);

// The file dialog with the database filters: the chosen path completed for
// its format (format out), or empty when cancelled.
vstring chooseDatabaseFile(int &format, platform::Window *parent);

// One line of the registry list: "MACRO = /dir/macro.zdb (ZDB) [search]"
// (the server in brackets before the path when there is one; the path's case
// kept).
std::string registryEntryText(const DBSpec &entry);

// The registry dialog ("qzdbReg"); answers the selected index. The registry
// is read from its file again afterwards, so Cancel drops every change.
int runRegistryDialog(int selected);

// The login of an open the library refused for want of a user (or, with
// passwordOnly, a password): "UserIDDlg" or "PasswordDlg" over the entry's
// path; 1 on OK with the user and password taken.
int askDatabaseLogin(DBSpec &entry, bool passwordOnly);

// Registers the templates of these dialogs (once).
void registerDatabaseSpecTemplates();

} // namespace zolvin
