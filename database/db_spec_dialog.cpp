// db_spec_dialog.cpp: the database specification dialog in its four modes, the database file
// dialog, the registry dialog and its browser, and the login dialogs.
#include "database/db_spec_dialog.h"

#include "command/command_interpreter.h"
#include "core/app/file_dialog.h"
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "database/db_registry.h"
#include "platform/dbase/database_library.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"

#include <algorithm>

namespace zolvin {

namespace {

using platform::ControlKind;
using platform::DialogTemplate;
using platform::Transfer;

// Passed to the file dialog to choose its list of file types; `chooseDatabaseFile` is its one
// user.
constexpr int databaseFilterId = 825;

platform::Window *specDialogParent()
{
    // The dialogs opened by free functions hang on the command window. Dialogs opened from a
    // button of another dialog can pass that dialog instead.
    return platform::shellWindows().commandWindow;
}

std::string captionOfMode(int mode)
{
    // Modes without a case of their own, `specOpenMode` among them, get the open caption.
    switch (mode) {
    case specNewMode:
        return "New Database";
    case specCopyMode:
        return "Copy Destination";
    case specRegistryMode:
        return "Database Registry Entry";
    default:
        return "Open Database";
    }
}

// The specification templates: the file and server ones alike, the link one
// with its own labels, the registry entry one without "Add to Registry".
DialogTemplate specTemplate(const std::string &name, bool link, bool registryEntry)
{
    // Rectangles are left, top, right, bottom. Labels share the id -1 because no code looks them
    // up, while each control that is read or written needs an id of its own.
    DialogTemplate made{name, "Database Specification", {300, 200}, {}};
    made.controls = {
        {ControlKind::staticText,
         -1,
         link ? "Cache name/path:" : "Database Alias or Path:",
         {6, 6, 200, 16}},
        {ControlKind::edit, specPathEdit, "", {6, 18, 216, 30}},
        {ControlKind::staticText, -1, "Server:", {6, 36, 108, 46}},
        {ControlKind::edit, specServerEdit, "", {6, 48, 108, 60}},
        {ControlKind::staticText, -1, "User:", {114, 36, 216, 46}},
        {ControlKind::edit, specUserEdit, "", {114, 48, 216, 60}},
        {ControlKind::staticText, -1, link ? "Local  &Password:" : "Password:", {6, 66, 108, 76}},
        {ControlKind::edit, specPasswordEdit, "", {6, 78, 108, 90}, true},
        {ControlKind::staticText, -1, "Alias (short name):", {114, 66, 216, 76}},
        {ControlKind::edit, specAliasEdit, "", {114, 78, 216, 90}},
        {ControlKind::check,
         specSearchCheck,
         "&Include database in auto search ",
         {6, 96, 216, 106}},
    };
    // The link rows fill the band from 112 to 136, which the other templates leave empty, so the
    // type list and the buttons below keep one position in every template.
    if (link) {
        made.controls.push_back({ControlKind::staticText, -1, "DRI Databank:", {6, 112, 108, 122}});
        made.controls.push_back({ControlKind::edit, specDatabankEdit, "", {6, 124, 108, 136}});
        made.controls.push_back(
            {ControlKind::staticText, -1, "Connection name:", {114, 112, 216, 122}});
        made.controls.push_back({ControlKind::edit, specConnectionEdit, "", {114, 124, 216, 136}});
    }
    made.controls.push_back(
        {ControlKind::staticText, -1, "Database/File Type:", {6, 142, 108, 152}});
    made.controls.push_back({ControlKind::dropDownList, specFormatCombo, "", {6, 154, 108, 230}});
    made.controls.push_back(
        {ControlKind::pushButton, specBrowseFiles, "Browse Files", {224, 18, 294, 32}});
    made.controls.push_back(
        {ControlKind::pushButton, specBrowseRegistry, "Browse Registry", {224, 36, 294, 50}});
    if (!registryEntry)
        made.controls.push_back(
            {ControlKind::pushButton, specAddToRegistry, "Add to Registry", {224, 54, 294, 68}});
    made.controls.push_back(
        {ControlKind::defaultButton, platform::buttonOk, "OK", {166, 178, 226, 194}});
    made.controls.push_back(
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {234, 178, 294, 194}});
    return made;
}

DialogTemplate registryTemplate()
{
    // The three radio buttons stand for the default database's positions 0, 1 and 2, in that
    // order; `runRegistryDialog` converts between the two.
    DialogTemplate made{"qzdbReg", "Database Registry", {340, 150}, {}};
    made.controls = {
        {ControlKind::check, registrySearchCheck, "Automatically &search", {6, 6, 108, 16}},
        {ControlKind::staticText,
         -1,
         "databases when a series is not found is the workfile",
         {110, 6, 338, 16}},
        {ControlKind::radio,
         registryAtStartRadio,
         "Include at start of search order",
         {16, 20, 200, 30}},
        {ControlKind::radio,
         registryAtEndRadio,
         "Include at end of search order",
         {16, 32, 200, 42}},
        {ControlKind::radio, registryNotSearched, "Do not include in search ", {16, 44, 200, 54}},
        {ControlKind::dropDownList, registryList, "", {6, 62, 236, 140}},
        {ControlKind::pushButton, registryAddButton, "&Add new entry", {242, 62, 338, 76}},
        {ControlKind::pushButton, registryEditEntry, "&Edit entry", {242, 78, 338, 92}},
        {ControlKind::pushButton, registryRemoveButton, "&Remove entry", {242, 94, 338, 108}},
        {ControlKind::pushButton, registryToggleSearch, "&Toggle Search", {242, 110, 338, 124}},
        {ControlKind::pushButton,
         registryMoveToTop,
         "&Move to top of Search",
         {242, 126, 338, 140}},
        {ControlKind::defaultButton, platform::buttonOk, "OK", {118, 128, 174, 144}},
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {180, 128, 236, 144}},
    };
    return made;
}

DialogTemplate registryBrowseTemplate()
{
    // This template shares the id `registryList` with the registry dialog, which lets
    // `RegistryDialog` fill and read the list in both.
    DialogTemplate made{"qzdbRegBrowse", "Select Database from  Registry", {340, 60}, {}};
    made.controls = {
        {ControlKind::dropDownList, registryList, "", {6, 6, 242, 80}},
        {ControlKind::pushButton, registryEditButton, "&Edit Registry", {248, 6, 334, 20}},
        {ControlKind::defaultButton, registrySelectButton, "&Select", {124, 38, 180, 54}},
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {186, 38, 242, 54}},
    };
    return made;
}

DialogTemplate loginTemplate(const std::string &name, bool passwordOnly)
{
    DialogTemplate made{
        name, passwordOnly ? "Database Password" : "Database Login", {220, 110}, {}};
    // The caption starts empty but has an id, because its text depends on the database and is set
    // when `UserIDDialog` fills its controls.
    made.controls = {
        {ControlKind::staticText, loginCaptionStatic, "", {6, 6, 214, 16}},
        {ControlKind::staticText, -1, "&Password:", {6, 24, 70, 34}},
        {ControlKind::edit, loginPasswordEdit, "", {74, 22, 214, 34}, true},
    };
    if (!passwordOnly) {
        made.controls.push_back({ControlKind::staticText, -1, "&Username:", {6, 42, 70, 52}});
        made.controls.push_back({ControlKind::edit, loginUserEdit, "", {74, 40, 214, 52}});
    }
    made.controls.push_back(
        {ControlKind::defaultButton, platform::buttonOk, "OK", {90, 86, 146, 102}});
    made.controls.push_back(
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {156, 86, 212, 102}});
    return made;
}

// The registry dialog and its browser: the list of entries and, on
// "qzdbReg", the search setting, the position and the editing buttons.
struct RegistryTransfer {
    int search = 0;
    // At most one of these three is set. They stay 0 when the browser is opened, which has no such
    // buttons.
    int atStart = 0;
    int atEnd = 0;
    int notSearched = 0;
};

// One class serves both templates, so it registers the commands of both; those whose buttons a
// template lacks do not arise there. The editing commands change the program's registry in memory
// at once, and `runRegistryDialog` decides at the end whether the changes are written or dropped.
class RegistryDialog final : public platform::Dialog {
public:
    RegistryDialog(platform::Window *parent, const std::string &templateName, int &selected,
                   RegistryTransfer &transfer)
        : Dialog(parent, templateName), selected_(selected), transfer_(transfer)
    {
        addCommand(registryAddButton, [this] { addEntry(); });
        addCommand(registryEditEntry, [this] { editEntry(); });
        addCommand(registryRemoveButton, [this] { removeEntry(); });
        addCommand(registryToggleSearch, [this] { toggleSearch(); });
        addCommand(registryMoveToTop, [this] { moveToTop(); });
        // The browser does not open the registry dialog itself. It ends with this id, and
        // `DBSpecDialog::browseRegistry` runs the dialog and then shows a new browser.
        addCommand(registryEditButton, [this] { EndDialog(registryEditButton); });
        // The selection is read before the dialog ends, since the caller uses `selected_` as soon
        // as it sees this answer.
        addCommand(registrySelectButton, [this] {
            takeSelection();
            EndDialog(registrySelectButton);
        });
        addCommand(registryList, [this] { takeSelection(); });
    }

protected:
    void exchange(Transfer &transfer) override
    {
        transfer.check(registrySearchCheck, transfer_.search);
        transfer.radio(registryAtStartRadio, transfer_.atStart);
        transfer.radio(registryAtEndRadio, transfer_.atEnd);
        transfer.radio(registryNotSearched, transfer_.notSearched);
        // Filling the list also sets the selection, so the two directions must stay apart: reading
        // first would replace the caller's index with that of an empty list.
        if (transfer.direction() == Transfer::Direction::toControls)
            fillList();
        else
            takeSelection();
    }

private:
    platform::DropDownList *list() const
    {
        return dynamic_cast<platform::DropDownList *>(control(registryList));
    }
    void takeSelection()
    {
        // With nothing selected the old index stays, so the caller's starting position is not
        // lost.
        if (platform::DropDownList *shown = list(); shown && shown->selected() >= 0)
            selected_ = shown->selected();
    }
    // The selected entry's index; -1 when the registry is empty.
    int current() const
    {
        // The index is checked against the registry on each use, because `fillList` sets
        // `selected_` to 0 even for an empty registry and a removal can leave it past the end.
        const int count = static_cast<int>(qzDBRegistry::instance().entries().size());
        return selected_ >= 0 && selected_ < count ? selected_ : -1;
    }
    void fillList()
    {
        platform::DropDownList *shown = list();
        if (!shown)
            return;
        shown->clear();
        // Rows are added in registry order with none left out, so a row number is also an index
        // into the entries. The editing methods rely on this; sorting or filtering the list would
        // make them change the wrong entry.
        const auto &entries = qzDBRegistry::instance().entries();
        for (const auto &entry : entries)
            shown->addItem(registryEntryText(*entry));
        // After the last of three entries is removed, the index 2 no longer fits the two left and
        // the selection goes back to the first.
        if (selected_ < 0 || selected_ >= static_cast<int>(entries.size()))
            selected_ = 0;
        (void)shown->select(entries.empty() ? -1 : selected_);
    }
    void addEntry()
    {
        DBSpecRecord record;
        if (editDatabaseSpec(record, specRegistryMode) == platform::buttonOk) {
            DBSpec entry;
            DBSpec::fromRecord(record, entry);
            // A new entry is taken to be the last one, so the selection moves there. When it is
            // refused the selection stays and the pending error is shown.
            if (qzDBRegistry::instance().addEntry(entry))
                selected_ = static_cast<int>(qzDBRegistry::instance().entries().size()) - 1;
            showPendingError();
        }
        fillList();
    }
    void editEntry()
    {
        const int index = current();
        if (index < 0)
            return;
        DBSpecRecord record;
        DBSpec::toRecord(*qzDBRegistry::instance().entries()[static_cast<std::size_t>(index)],
                         record);
        // The editor works on a copy, so Cancel leaves the entry alone. `replaceEntry` shows its
        // own error and keeps the old values on failure, which is why its result is not needed
        // here.
        if (editDatabaseSpec(record, specRegistryMode) == platform::buttonOk) {
            DBSpec entry;
            DBSpec::fromRecord(record, entry);
            (void)qzDBRegistry::instance().replaceEntry(index, entry);
        }
        fillList();
    }
    void removeEntry()
    {
        const int index = current();
        if (index < 0)
            return;
        // The line is built before the question and the removal, while the entry still exists. It
        // is the same text the list shows.
        const std::string line =
            registryEntryText(*qzDBRegistry::instance().entries()[static_cast<std::size_t>(index)]);
        if (showQuestionDialogOver(this, "YNQuestion",
                                   vstring("Remove " + line + " from registry?"), 0) != answerYes)
            return;
        qzDBRegistry::instance().removeEntry(index);
        fillList();
    }
    void toggleSearch()
    {
        if (const int index = current(); index >= 0)
            qzDBRegistry::instance().toggleSearch(index);
        fillList();
    }
    void moveToTop()
    {
        if (const int index = current(); index >= 0) {
            qzDBRegistry::instance().moveToTop(index);
            // The selection follows the moved entry, so pressing the button twice does not move a
            // second one.
            selected_ = 0;
        }
        fillList();
    }

    int &selected_;
    RegistryTransfer &transfer_;
};

// The login dialog: the password, then the user name.
class UserIDDialog final : public platform::Dialog {
public:
    UserIDDialog(platform::Window *parent, bool passwordOnly, std::string caption,
                 std::string &password, std::string &user)
        : Dialog(parent, passwordOnly ? "PasswordDlg" : "UserIDDlg"), caption_(std::move(caption)),
          password_(password), user_(user)
    {
    }

protected:
    void exchange(Transfer &transfer) override
    {
        if (transfer.direction() == Transfer::Direction::toControls)
            if (auto *shown = dynamic_cast<platform::StaticText *>(control(loginCaptionStatic)))
                shown->setText(caption_);
        // Both fields are limited to 32 when they are exchanged, whichever of the two login
        // templates is shown.
        transfer.edit(loginPasswordEdit, password_, 32);
        transfer.edit(loginUserEdit, user_, 32);
    }

private:
    std::string caption_;
    std::string &password_;
    std::string &user_;
};

std::string baseNameOf(const std::string &path)
{
    // Both kinds of slash count, so "/d/Data/Macro.zdb" gives "Macro.zdb". A path without a slash
    // is returned whole, and one that ends in a slash gives an empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Asks the password again for a new one; 1 when it matches, 2 on Cancel,
// 0 when it differs (error 803 shown).
int verifyPassword(const DBSpecRecord &record)
{
    std::string typed;
    // The dialog needs a string it may write to, and the record is constant here, so it gets a
    // copy that is dropped afterwards.
    std::string user = record.user;
    const int answer = executeDialog([&] {
        UserIDDialog dialog(specDialogParent(), true,
                            "Please verify the password for " + baseNameOf(record.path), typed,
                            user);
        return dialog.Execute();
    });
    if (answer != platform::buttonOk)
        return platform::buttonCancel;
    // The comparison is exact, letter case included.
    if (typed == record.password)
        return 1;
    setErrorCode(errPasswordsDiffer);
    showPendingError();
    return 0;
}

} // namespace

const std::vector<int> &databaseFormatOrder()
{
    // The order in which the type list offers the formats. The first one is also the fallback in
    // `DBSpecDialog::exchange` when a record's format is not offered, so it must be one that
    // `formatsFor` keeps in every mode.
    static const std::vector<int> order = {1, 3, 15, 10, 2, 11, 4, 7, 5, 6, 8, 12};
    return order;
}

int databaseFormatKind(int format)
{
    // These two formats are answered here without asking the library.
    if (format == 10 || format == 11)
        return 1;
    std::string shortName;
    std::string extension;
    int kind = 0;
    if (platform::databaseLibrary().get_format_attributes(format, shortName, extension, kind) !=
        0) {
        // A format the library cannot describe counts as kind 0, which leads to the file template.
        // The library's error is cleared so that a mere question about a format leaves none
        // behind.
        platform::databaseLibrary().clear_error();
        return 0;
    }
    return kind;
}

// The template is chosen from the parameters, because the base class is built before `record_` and
// `mode_` are set. The dialog keeps a reference to the caller's record, and that is how the fields
// survive when `editDatabaseSpec` replaces one dialog with another.
DBSpecDialog::DBSpecDialog(platform::Window *parent, DBSpecRecord &record, int mode)
    : Dialog(parent, templateFor(mode, record.format)), record_(record), mode_(mode),
      formats_(formatsFor(mode))
{
    addCommand(specFormatCombo, [this] { formatChosen(); });
    addCommand(specBrowseFiles, [this] { browseFiles(); });
    addCommand(specBrowseRegistry, [this] { browseRegistry(); });
    addCommand(specAddToRegistry, [this] { addToRegistry(); });
}

std::string DBSpecDialog::templateFor(int mode, int format)
{
    if (mode == specRegistryMode)
        return "qzdbRegEntry";
    // The registry entry mode has one template for all formats. Elsewhere the kind decides: 1
    // shows the server template, 2 the link one and anything else the file one.
    switch (databaseFormatKind(format)) {
    case 1:
        return "NewDBServer";
    case 2:
        return "NewLink";
    default:
        return "NewDBFile";
    }
}

std::vector<int> DBSpecDialog::formatsFor(int mode)
{
    std::vector<int> formats;
    // Format 3 is left out when a database is to be made or copied to, and offered in the other
    // modes.
    for (const int format : databaseFormatOrder())
        if (!(format == 3 && (mode == specNewMode || mode == specCopyMode)))
            formats.push_back(format);
    return formats;
}

int DBSpecDialog::essentialField(std::string &prompt) const
{
    // For the copy mode and the path /d/m.zdb the prompt reads "Copy Destination: Database Alias
    // or Path: [/d/m.zdb] ". The open mode has no leading caption, and an empty path has no
    // brackets. The result is the id of the field the prompt asks for.
    prompt = mode_ == specOpenMode ? std::string() : captionOfMode(mode_) + ": ";
    prompt += "Database Alias or Path:";
    if (!record_.path.empty())
        prompt += " [" + record_.path + "]";
    prompt += " ";
    return specPathEdit;
}

bool DBSpecDialog::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    // The caption and the enabled fields are set only after the base class has set up the window,
    // and not at all when that fails.
    setCaption(captionOfMode(mode_));
    enableFields();
    return true;
}

void DBSpecDialog::exchange(Transfer &transfer)
{
    transfer.edit(specPathEdit, record_.path, DBSpecRecord::pathSize);
    transfer.edit(specServerEdit, record_.server, DBSpecRecord::serverSize);
    transfer.edit(specUserEdit, record_.user, DBSpecRecord::userSize);
    transfer.edit(specPasswordEdit, record_.password, DBSpecRecord::passwordSize);
    transfer.edit(specAliasEdit, record_.alias, DBSpecRecord::aliasSize);
    transfer.check(specSearchCheck, record_.searchFlag);
    transfer.edit(specDatabankEdit, record_.databank, DBSpecRecord::databankSize);
    transfer.edit(specConnectionEdit, record_.connection, DBSpecRecord::connectionSize);
    // The text fields above are exchanged even when the template has no format list; without one
    // the record's format stays as it is.
    auto *list = dynamic_cast<platform::DropDownList *>(control(specFormatCombo));
    if (!list)
        return;
    if (transfer.direction() == Transfer::Direction::toControls) {
        list->clear();
        for (const int format : formats_)
            list->addItem(formatShortName(format));
        const auto found = std::find(formats_.begin(), formats_.end(), record_.format);
        const int index = found == formats_.end() ? 0 : static_cast<int>(found - formats_.begin());
        (void)list->select(index);
        // A format that is not offered turns into the first one in the record too, so the record
        // agrees with what the list shows. Format 3 in the new database mode, for example, becomes
        // 1.
        if (index == 0)
            record_.format = formats_.front();
        return;
    }
    // With no row selected the record keeps its format. Rows match `formats_` by position, not
    // `databaseFormatOrder`, as one format may be left out.
    if (list->selected() >= 0 && list->selected() < static_cast<int>(formats_.size()))
        record_.format = formats_[static_cast<std::size_t>(list->selected())];
}

void DBSpecDialog::takeFields()
{
    // Brings the record up to date while the dialog is still open. The buttons below call it
    // before they change the record or end the dialog, otherwise text typed so far would be lost.
    Transfer transfer(*this, Transfer::Direction::fromControls);
    exchange(transfer);
}

void DBSpecDialog::enableFields()
{
    const int kind = databaseFormatKind(record_.format);
    const bool link = record_.format == 15;
    // A server can be typed only for formats whose kind is not 0. The user name follows the same
    // rule, except that a link's user is closed in the registry entry mode.
    enableControls(*this, {specServerEdit}, kind != 0);
    enableControls(*this, {specUserEdit}, kind != 0 && !(link && mode_ == specRegistryMode));
    enableControls(*this, {specPasswordEdit}, kind != 0 || (link && mode_ != specRegistryMode));
}

void DBSpecDialog::formatChosen()
{
    // The old kind must be read first, since `takeFields` overwrites the record's format with the
    // new choice.
    const int oldKind = databaseFormatKind(record_.format);
    takeFields();
    if (databaseFormatKind(record_.format) != oldKind) {
        // A new kind needs another template, which a running dialog cannot take on. Ending with
        // this id makes `editDatabaseSpec` open a new dialog from the same record. A change within
        // one kind only needs the fields enabled again.
        EndDialog(specFormatCombo);
        return;
    }
    enableFields();
}

void DBSpecDialog::browseFiles()
{
    int format = 0;
    const vstring chosen = chooseDatabaseFile(format, this);
    if (chosen.isEmpty())
        return;
    // The typed fields are taken first and the chosen file is written over them; the other way
    // round, the old path in the edit field would replace the choice. The alias and the search
    // flag stay as typed, while server, user and password are cleared because they belonged to the
    // former database.
    takeFields();
    record_.path = chosen.toStdString();
    record_.format = format;
    record_.server.clear();
    record_.user.clear();
    record_.password.clear();
    EndDialog(specFormatCombo);
}

void DBSpecDialog::browseRegistry()
{
    int selected = 0;
    // Runs until an entry is selected or the browser is left. Editing the registry comes back here
    // with the index the registry dialog ended on, so the next browser opens at that entry.
    for (;;) {
        RegistryTransfer transfer;
        const int answer = executeDialog([&] {
            RegistryDialog dialog(this, "qzdbRegBrowse", selected, transfer);
            return dialog.Execute();
        });
        if (answer == registryEditButton) {
            selected = runRegistryDialog(selected);
            continue;
        }
        const auto &entries = qzDBRegistry::instance().entries();
        // The index is checked again because Select can be pressed on an empty registry. Leaving
        // here does not touch the record.
        if (answer != registrySelectButton || selected < 0 ||
            selected >= static_cast<int>(entries.size()))
            return;
        takeFields();
        // The path keeps its case: another case names another file here.
        DBSpec::toRecord(*entries[static_cast<std::size_t>(selected)], record_);
        EndDialog(specFormatCombo);
        return;
    }
}

void DBSpecDialog::addToRegistry()
{
    takeFields();
    if (record_.alias.empty()) {
        setErrorCode(errNoRegistryAlias);
        showPendingError();
        return;
    }
    qzDBRegistry &registry = qzDBRegistry::instance();
    DBSpec entry;
    DBSpec::fromRecord(record_, entry);
    // The alias is raised before the search, so the question below names it as the registry will
    // store it.
    entry.alias = entry.alias.upperCased();
    const auto &entries = registry.entries();
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto &known) {
        return equalsIgnoringCase(known->alias.view(), entry.alias.view());
    });
    bool changed = false;
    if (found == entries.end()) {
        changed = registry.addEntry(entry);
    } else {
        // An alias already registered is overwritten only after a yes. Any other answer leaves the
        // registry, its file and the dialog as they are, apart from the fields already taken into
        // the record.
        const std::string alias = entry.alias.toStdString();
        if (showQuestionDialogOver(this, "YNQuestion",
                                   vstring(alias +
                                           " is the Alias for a registered database.\r\n\r\nDo "
                                           "you want to overwrite " +
                                           alias + " in the database registry?"),
                                   0) != answerYes)
            return;
        changed = registry.replaceEntry(static_cast<int>(found - entries.begin()), entry);
    }
    if (changed) {
        // The registry may complete the path or change the alias while it takes the entry. The
        // result goes back to the record and the controls, so that a later OK does not use the
        // values from before.
        DBSpec::toRecord(entry, record_);
        Transfer transfer(*this, Transfer::Direction::toControls);
        exchange(transfer);
        (void)registry.save(registry.folder());
    }
    // Shows an error from either the change or the save; when both went well there is nothing to
    // show.
    showPendingError();
}

// The record is edited in place, and a change of format or a browse writes to it before OK is
// pressed. Callers should therefore use the record only when the answer is `buttonOk`.
int editDatabaseSpec(DBSpecRecord &record, int mode)
{
    // The format decides the first template, so an unset one is worked out from the path before
    // any dialog is built.
    if (record.format == 0)
        record.format =
            qzDBRegistry::instance().getDatabaseFormat(vstring(std::string_view(record.path)));
    if (mode == specRegistryMode && !record.path.empty() && record.alias.empty())
        record.alias = qzDBRegistry::instance()
                           .makeDatabaseAlias(vstring(std::string_view(record.path)), false, 4)
                           .toStdString();
    for (;;) {
        int answer = specFormatCombo;
        // The answer `specFormatCombo` means "show the dialog again", not a result: the format's
        // kind changed or a database was picked by browsing. The record already holds the new
        // values, so the next dialog opens with them.
        while (answer == specFormatCombo)
            answer = executeDialog([&] {
                DBSpecDialog dialog(specDialogParent(), record, mode);
                return dialog.Execute();
            });
        if (answer != platform::buttonOk)
            return answer;
        // Only the modes above `specOpenMode`, and only databases without a server, have the
        // password typed a second time. A mismatch goes back to the specification dialog with the
        // fields kept; Cancel ends the whole edit.
        if (!record.password.empty() && mode > specOpenMode && record.server.empty()) {
            const int verified = verifyPassword(record);
            if (verified == platform::buttonCancel)
                return platform::buttonCancel;
            if (verified == 0)
                continue;
        }
        // Set after each OK from the final format, so a record that was a link before and is now
        // another format does not keep the old value.
        record.linkType = record.format == 15 ? 1 : -1;
        return platform::buttonOk;
    }
}

vstring chooseDatabaseFile(int &format, platform::Window *parent)
{
    vstring type;
    const ChosenFiles chosen = runFileDialog(type, databaseFilterId, true, nullptr, parent, false);
    if (chosen.paths.empty())
        return {};
    vstring path = chosen.paths.front();
    qzDBRegistry &registry = qzDBRegistry::instance();
    // The type text from the file dialog is tried first: empty means format 2, a text that starts
    // with ";" is looked up as a type, and anything else leaves the format open.
    if (type.isEmpty())
        format = 2;
    else if (type.findChar(';') == 0)
        format = registry.getDatabaseFormat(type);
    else
        format = 0;
    // With the format still open the path itself is asked. If that gives nothing either, the file
    // is taken as format 1 and its path completed to match.
    if (format == 0)
        format = registry.getDatabaseFormat(path);
    if (format == 0) {
        format = 1;
        completeDatabasePath(path, 1);
    } else {
        completeDatabasePath(path, format);
    }
    return path;
}

std::string registryEntryText(const DBSpec &entry)
{
    // An entry with the alias macro, the server SRV, the path /d/m.zdb and the search flag gives
    // "MACRO = [srv]/d/m.zdb", then the format's short name in brackets when it has one, then "
    // [search]". The path keeps its case.
    std::string line = entry.alias.upperCased().toStdString() + " = ";
    if (!entry.server.isEmpty())
        line += "[" + asciiLowerCopy(entry.server.view()) + "]";
    line += entry.path.toStdString();
    if (const std::string name = formatShortName(entry.format); !name.empty())
        line += " (" + name + ")";
    if (entry.searchFlag)
        line += " [search]";
    return line;
}

int runRegistryDialog(int selected)
{
    qzDBRegistry &registry = qzDBRegistry::instance();
    RegistryTransfer transfer;
    transfer.search = registry.searchSetting();
    const int position = registry.defaultPosition();
    transfer.atStart = position == 0;
    transfer.atEnd = position == 1;
    transfer.notSearched = position == 2;
    const int answer = executeDialog([&] {
        RegistryDialog dialog(specDialogParent(), "qzdbReg", selected, transfer);
        return dialog.Execute();
    });
    // Only OK carries the search settings over and writes the file. A failed save is shown before
    // the reload below.
    if (answer == platform::buttonOk) {
        registry.setSearch(transfer.search, transfer.atStart ? 0 : transfer.atEnd ? 1 : 2);
        (void)registry.save(registry.folder());
        showPendingError();
    }
    // The edits were made in the live registry, so reading the file again is what makes Cancel
    // undo them. It runs after OK as well, which means that edits whose save failed are dropped
    // too.
    registry.load(registry.folder());
    // The index may lie past the end of the reloaded entries when a cancelled edit had added some;
    // `fillList` puts such an index back to 0.
    return selected;
}

int askDatabaseLogin(DBSpec &entry, bool passwordOnly)
{
    // The dialog works on copies, and the entry gets both values only after OK. Any other answer
    // is passed on and leaves the entry's password and user name as they were.
    std::string password = entry.password.toStdString();
    std::string user = entry.user.toStdString();
    const int answer = executeDialog([&] {
        UserIDDialog dialog(specDialogParent(), passwordOnly,
                            "Database: " + entry.path.toStdString(), password, user);
        return dialog.Execute();
    });
    if (answer != platform::buttonOk)
        return answer;
    entry.password = vstring(std::string_view(password));
    entry.user = vstring(std::string_view(user));
    return 1;
}

void registerDatabaseSpecTemplates()
{
    // The first template registered below serves as the mark that all are in place, so further
    // calls do nothing. The names must match those that `templateFor` and the dialog classes ask
    // for.
    if (platform::findDialogTemplate("NewDBFile"))
        return;
    platform::registerDialogTemplate(specTemplate("NewDBFile", false, false));
    platform::registerDialogTemplate(specTemplate("NewDBServer", false, false));
    platform::registerDialogTemplate(specTemplate("NewLink", true, false));
    platform::registerDialogTemplate(specTemplate("qzdbRegEntry", false, true));
    platform::registerDialogTemplate(registryTemplate());
    platform::registerDialogTemplate(registryBrowseTemplate());
    platform::registerDialogTemplate(loginTemplate("UserIDDlg", false));
    platform::registerDialogTemplate(loginTemplate("PasswordDlg", true));
}

} // namespace zolvin
