// database_object.cpp: open databases, their queries run through the structured query reader,
// and their lists as text.
#include "database/database_object.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "database/alias_maps.h"
#include "database/alias_screen.h"
#include "database/db_commands.h"
#include "database/db_dialogs.h"
#include "database/db_query.h"
#include "database/db_record_commands.h"
#include "database/db_registry.h"
#include "database/db_spec_dialog.h"
#include "database/store_fetch.h"
#include "output/text_object.h"
#include "output/view_display.h"
#include "platform/dbase/database_library.h"
#include "platform/dbase/record_query.h"
#include "platform/ui/busy.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"
#include "workfile/ui/ob_filter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>

namespace zolvin {

namespace {

// The list lives inside a function so that it exists at its first use, whatever code runs first.
// It holds plain pointers: the constructor of a database adds itself and the destructor takes
// itself out, so an entry is valid as long as it is listed. closeOpenDatabase and
// closeAllOpenDatabases delete the objects, which must therefore come from new.
std::vector<qzDatabase *> &openList()
{
    static std::vector<qzDatabase *> list;
    return list;
}

// Sets error 477 for a query text the reader refused.
void setQueryError(const char *part, const platform::RecordQueryError &error)
{
    setErrorWithText(errDatabase, vstring(),
                     vstring(std::string_view(std::string(part) + ": " +
                                              platform::describeRecordQueryError(error))));
}

// A frequency's letter compared with "freq" (freq = "q") stands for the name
// the records keep ("Quarterly"); other values are compared as typed.
void spellFrequencyLetters(platform::RecordCondition &where)
{
    // The letters d and 5 give the same name. The typed letter is lowered before the search, so
    // freq = "Q" and freq = "q" both become "Quarterly".
    static const std::pair<char, const char *> names[] = {
        {'a', "Annual"}, {'s', "Semiannual"}, {'q', "Quarterly"}, {'m', "Monthly"},
        {'w', "Weekly"}, {'d', "Daily5"},     {'5', "Daily5"},    {'7', "Daily7"}};
    using Kind = platform::RecordClause::Kind;
    for (platform::RecordClause &clause : where.clauses) {
        // Only a one-character value under an equality or inequality test is replaced. A pattern
        // or an ordering test keeps its text, and so does a full name such as "Quarterly".
        if (clause.field != platform::RecordField::freq || clause.value.size() != 1 ||
            (clause.kind != Kind::equals && clause.kind != Kind::notEquals))
            continue;
        const char letter = asciiLowerCopy(clause.value)[0];
        for (const auto &[code, name] : names)
            if (code == letter) {
                clause.value = name;
                // The value is now a word, so the clause must be compared as text. Without this a
                // typed 5 or 7 that was read as a number would still be marked as one.
                clause.number = false;
            }
    }
    // Conditions nest, so the same replacement runs on each inner group; otherwise a letter within
    // a group would be compared as typed and miss the stored name.
    for (platform::RecordCondition &group : where.groups)
        spellFrequencyLetters(group);
}

// The query's fields ("freq" first, then the select list), condition and
// order; false with error 477 when a text is refused.
bool readQuery(const std::string &selectList, const std::string &condition,
               const std::string &order, std::vector<platform::RecordField> &fields,
               platform::RecordCondition &where, platform::RecordField &orderField,
               bool &descending)
{
    platform::RecordQueryError error;
    if (!platform::parseRecordColumns(selectList, fields, error)) {
        setQueryError("select", error);
        return false;
    }
    // The frequency goes in front of the caller's columns because refreshList has each row split
    // into frequency, name, type word and the rest. "name, type" is thus read as freq, name, type,
    // and a list that names freq itself gets it twice.
    fields.insert(fields.begin(), platform::RecordField::freq);
    if (!platform::parseRecordCondition(condition, where, error)) {
        setQueryError("where", error);
        return false;
    }
    // The names are put into the parsed condition only. The stored condition text keeps the letter
    // as it was typed, so the query shown to the user still reads as entered.
    spellFrequencyLetters(where);
    if (!platform::parseRecordOrder(order, orderField, descending, error)) {
        setQueryError("order by", error);
        return false;
    }
    return true;
}

// The record name of an entry: its workfile name translated through the
// database's alias map when it has one.
std::string translatedRecordName(DBIOSpecification &spec, const vstring &name)
{
    // An empty answer means that the map has no translation for the name, and the name then serves
    // as the record's own.
    const vstring mapped = databaseNameOf(spec, name);
    return (mapped.isEmpty() ? name : mapped).toStdString();
}

// Whether an entry name matches the pattern ("*", "?"), letter case ignored.
bool entryMatches(const vstring &name, const std::string &pattern)
{
    return platform::namePatternMatches(name.toStdString(), pattern);
}

// The class's one keyword: the procedure PACK.
constexpr KeywordEntry databaseKeywords[] = {{"PACK", databasePack, 0}, {nullptr, -1, 0}};

// A text view of the lines of a text (LF between lines).
TextObject *textViewOf(std::string_view all)
{
    // The view is made with new and not kept here, so it passes to the caller. A closing LF adds
    // no empty line: "a\nb\n" gives two lines, while "a\n\nb" gives three, the middle one empty.
    auto *view = new TextObject();
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = all.find('\n', start);
        view->appendLine(all.substr(start, end - start));
        // For the last line without an LF, find returns npos. The substr above then runs to the
        // end of the text, and this step moves start to the size, which ends the loop instead of
        // wrapping round to zero.
        start = end == std::string_view::npos ? all.size() : end + 1;
    }
    return view;
}

// "Label:" padded to the width of the longest caption, then the value.
std::string captionLine(const char *caption, const std::string &value)
{
    // The caption is padded to 16 characters, so the values line up. "Packable space:" has 15 and
    // leaves one blank before its value. The buffer takes up to 31 characters and snprintf cuts a
    // longer caption.
    char line[32];
    std::snprintf(line, sizeof line, "%-16s", caption);
    std::string text = line + value;
    // An empty value would leave the padding at the end of the line. Stripping it turns such a
    // line into the bare caption, for example "Label:".
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text + "\n";
}

// The "field: value" lines of the library's record information as a map.
std::map<std::string, std::string> recordFields(const std::string &info)
{
    // Lines end in CR LF, and the last may lack it. A line is split at its first ": ", so "label:
    // a: b" keeps "a: b" as its value. A line without that mark is skipped, and a repeated field
    // keeps its last value.
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start < info.size()) {
        std::size_t end = info.find("\r\n", start);
        if (end == std::string::npos)
            end = info.size();
        const std::string line = info.substr(start, end - start);
        if (const std::size_t colon = line.find(": "); colon != std::string::npos)
            fields[line.substr(0, colon)] = line.substr(colon + 2);
        start = end + 2;
    }
    return fields;
}

// Null until a hook is installed, and each use here tests it first, so databases also work with no
// windows at all. The hook is not owned: nothing here deletes it.
DatabaseWindowHook *installedWindowHook = nullptr;

// The parent of the database dialogs: the command window, when there is one.
platform::Window *dialogParent()
{
    return platform::shellWindows().commandWindow;
}

// The selected entries, in list order.
std::vector<const dbEntry *> selectedEntries(const std::vector<dbEntry> &entries)
{
    // The pointers lead into the caller's vector. They are good only until entries are added,
    // removed or sorted, so callers copy the names they need before they change the list.
    std::vector<const dbEntry *> chosen;
    for (const dbEntry &entry : entries)
        if (entry.selected)
            chosen.push_back(&entry);
    return chosen;
}

// The name of an entry's record in the database.
vstring recordNameOf(const dbEntry &entry)
{
    // colourEntry fills recordName only when the alias map gave the entry another shown name.
    // Deleting and renaming must go by this name, because the database does not know the shown
    // one.
    return entry.recordName.isEmpty() ? entry.name : entry.recordName;
}

// The name without a trailing argument list "(...)".
std::string withoutArguments(std::string name)
{
    // The cut is made only when the text ends in a closing bracket, so "GDP(-1)" becomes "GDP"
    // while "A(B" stays whole.
    if (!name.empty() && name.back() == ')')
        if (const std::size_t open = name.rfind('('); open != std::string::npos)
            name.erase(open);
    return name;
}

} // namespace

// The kinds come from colourEntry: 1 for a name that cannot be an object name, 2 for one that the
// alias map translates, 3 for an entry shown under its workfile name. The number holds red in its
// lowest byte, so red is 0x0000FF.
int dbEntry::colour() const
{
    switch (colourKind) {
    case 1:
        return 0x0000FF; // RGB(255, 0, 0)
    case 2:
        return 0x00C000; // RGB(0, 192, 0)
    case 3:
        return 0xFF0000; // RGB(0, 0, 255)
    default:
        return 0x000000;
    }
}

void installDatabaseWindowHook(DatabaseWindowHook *hook)
{
    installedWindowHook = hook;
}

DatabaseWindowHook *databaseWindowHook()
{
    return installedWindowHook;
}

// Building the object also announces it, in the list of open databases and in the registry. It
// does not open the file: the methods below open a connection when they need one and close it
// before they return.
qzDatabase::qzDatabase(const DBSpec &entry)
{
    spec_.assignSpec(entry, -1);
    openList().push_back(this);
    qzDBRegistry::instance().addOpenDatabaseEntry(entry);
}

qzDatabase::~qzDatabase()
{
    // The window hook is told first, while the alias, the path and the list can still be asked
    // for. The steps after it undo what the constructor did.
    if (installedWindowHook)
        installedWindowHook->databaseClosing(*this);
    spec_.close();
    releaseExclusive();
    std::erase(openList(), this);
    qzDBRegistry::instance().dropOpenDatabaseEntry(alias());
}

int qzDatabase::typeCode() const
{
    return typeDatabase;
}

const char *qzDatabase::name() const
{
    return alias().c_str();
}

vstring qzDatabase::nameText() const
{
    return alias();
}

NobAttr &qzDatabase::getAttributes()
{
    // One record serves all databases. It is built on the first call, and the keyword table it
    // points to is a constant, so the pointer stays good.
    static NobAttr attributes = [] {
        NobAttr record;
        record.keywords = databaseKeywords;
        return record;
    }();
    return attributes;
}

// A null result is not always a failure. The export, repair, record and registry commands do their
// work and return null because they have no view to show, so only the pending error tells the two
// apart. Most other codes return the database itself, which is its own list view.
viewObject *qzDatabase::makeView(int viewCode, int)
{
    if (errorPending())
        return nullptr;
    switch (viewCode) {
    case databaseSelectAll:
    case databaseDeselectAll:
        for (dbEntry &entry : entries_)
            entry.selected = viewCode == databaseSelectAll;
        notifyPanes();
        return this;
    case databaseEasyQuery:
        return easyQuery() ? this : nullptr;
    case databaseAdvancedQuery:
        return advancedQueryDialog() ? this : nullptr;
    case databaseAliases:
        return aliasMapView(*this);
    case databaseAllObjects:
        return showAllObjects() ? this : nullptr;
    case databasePack:
        if (!packDatabase(path()))
            return nullptr;
        // The list is read again only if a query had been made. With "No Query" the flag stays
        // false, and refreshList then returns true without touching the file.
        queryPending_ = queryText_.view() != "No Query";
        return refreshList() ? this : nullptr;
    case databaseCheck: {
        const vstring message = checkDatabase(path());
        if (errorPending())
            return nullptr;
        (void)showQuestionDialog("Exclamation", message);
        return this;
    }
    case databaseExport:
        (void)exportSelected();
        return nullptr;
    case 21:
        (void)repairDatabase(path());
        return nullptr;
    case databaseRecordInfo:
        (void)showObjectRecord();
        return nullptr;
    case databaseRegistryEntry:
        (void)qzDBRegistry::instance().editEntryFor(entry());
        return nullptr;
    case databaseRegistryDialog:
        (void)runRegistryDialog(0);
        showPendingError();
        return nullptr;
    case databaseStatistics: {
        const vstring text = statisticsText();
        // This is the one case here that builds a new text object rather than returning the
        // database.
        return errorPending() ? nullptr : textViewOf(text.view());
    }
    default:
        break;
    }
    if ((viewCode >= 0 && viewCode <= 7) || (viewCode >= 17 && viewCode <= 19) || viewCode == 23 ||
        viewCode == 24)
        return this;
    // Easy and advanced query, rename and copy without a name, the alias
    // map, link options and the registry open dialogs or windows.
    setErrorWithText(errNotAvailable, vstring("Database dialogs"), vstring());
    return nullptr;
}

// The code is passed by reference and is also a result. A successful pack changes it to
// databaseAllObjects, the view code that lists the records anew; a failed one leaves it as it
// came. Procedures other than PACK go to the common ones.
viewObject *qzDatabase::runCommand(int &code, std::span<const vstring> options,
                                   const vstring &arguments)
{
    if (code != databasePack)
        return runCommonProcedure(code, options, arguments);
    if (packDatabase(path()))
        code = databaseAllObjects;
    return nullptr;
}

vstring qzDatabase::textForm(bool forDisplay)
{
    const vstring text = listText();
    if (forDisplay || errorPending())
        return text;
    // Text that is not for display gets CR LF line ends: a CR is put before each LF.
    std::string ended;
    for (const char c : text.view()) {
        if (c == '\n')
            ended += '\r';
        ended += c;
    }
    return vstring(std::string_view(ended));
}

// The copy is the list's text at this moment, so it does not follow later queries or changes to
// the entries.
nobject *qzDatabase::freezeCopy()
{
    const vstring text = listText();
    return errorPending() ? nullptr : textViewOf(text.view());
}

// The file's record, page and free-page counts, read through a connection
// opened for them alone; false with the error pending when they cannot be read.
bool qzDatabase::readFileFigures(int &records, int &pages, int &freePages)
{
    const int handle = spec_.openDatabase(false);
    if (handle < 0)
        return false;
    // A failed count does not return at once. The library's error is taken over, the connection is
    // closed, and only then does the pending error decide the result.
    if (platform::databaseLibrary().get_record_file_stats(handle, records, pages, freePages) != 0)
        (void)spec_.checkLibraryError();
    spec_.close();
    return !errorPending();
}

vstring qzDatabase::statisticsText()
{
    if (errorPending())
        return {};
    int records = 0;
    int pages = 0;
    int freePages = 0;
    if (!readFileFigures(records, pages, freePages))
        return {};
    std::error_code failed;
    // This form of file_size reports a failure through the error code and does not throw. The size
    // then reads "unknown" and the other figures are still shown.
    const std::uintmax_t bytes = std::filesystem::file_size(path().toStdString(), failed);
    // The product is formed in 64 bits, since 100 times 30,000,000 free pages would not fit in an
    // int. The division rounds down, so 1 free page of 3 gives 33, and a count of zero pages gives
    // 0 without dividing.
    const int packable = pages > 0 ? static_cast<int>(100LL * freePages / pages) : 0;
    std::string text = captionLine("Database:", alias().toStdString());
    text += captionLine("Path:", path().toStdString());
    text += captionLine("Records:", std::to_string(records));
    text += captionLine("Pages:", std::to_string(pages));
    text += captionLine("Free pages:", std::to_string(freePages));
    text += captionLine("Packable space:", std::to_string(packable) + "%");
    text += captionLine("File size:",
                        failed ? std::string("unknown") : std::to_string(bytes) + " bytes");
    return vstring(std::string_view(text));
}

viewObject *qzDatabase::recordInformationView(const std::vector<vstring> &names)
{
    if (errorPending())
        return nullptr;
    if (names.empty()) {
        setErrorCode(errNoObjectSelected);
        return nullptr;
    }
    const vstring text = recordInformationText(names);
    return errorPending() ? nullptr : textViewOf(text.view());
}

// One connection serves the whole list of names, and the result is all or nothing: the first
// record that cannot be read ends the loop, and the text gathered so far is dropped. The names are
// workfile names, which are translated here.
vstring qzDatabase::recordInformationText(const std::vector<vstring> &names)
{
    if (errorPending())
        return {};
    const int handle = spec_.openDatabase(false);
    if (handle < 0)
        return {};
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    std::string text;
    for (const vstring &name : names) {
        std::string info;
        if (library.get_record_info_by_name(handle, translatedRecordName(spec_, name), info) != 0) {
            (void)spec_.checkLibraryError();
            break;
        }
        std::map<std::string, std::string> fields = recordFields(info);
        // Each record's block already ends in a line end, so one more leaves an empty line between
        // two records and none before the first.
        if (!text.empty())
            text += "\n";
        text += captionLine("Name:", fields["name"]);
        text += captionLine("Type:", fields["type"]);
        text += captionLine("Frequency:", fields["freq"]);
        // Looking up a field that is absent adds it as empty text, so its line shows the caption
        // alone. These references stay valid through the later lookups, because adding to a
        // std::map does not move its elements.
        const std::string &start = fields["start"];
        const std::string &end = fields["end"];
        text += captionLine("Range:",
                            start.empty() && end.empty() ? std::string() : start + " - " + end);
        text += captionLine("Observations:", fields["obs"]);
        text += captionLine("Label:", fields["label"]);
    }
    spec_.close();
    if (errorPending())
        return {};
    return vstring(std::string_view(text));
}

bool qzDatabase::exists()
{
    if (errorPending())
        return false;
    const bool opened = spec_.openDatabase(false) >= 0;
    spec_.close();
    return opened && !errorPending();
}

// The connection is opened only to make the file and is closed again at once. The entry's own
// format, path, server and login are used, and the other methods open their own connections later.
bool qzDatabase::create()
{
    if (errorPending())
        return false;
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    const DBSpec &entry = spec_.entry();
    platform::DatabaseHandle handle = platform::noDatabase;
    if (library.open_database_ex(handle, entry.format, entry.path.toStdString(), 1, 1, 3000,
                                 entry.server.toStdString(), entry.user.toStdString(),
                                 entry.password.toStdString()) != 0 ||
        handle < 0) {
        (void)spec_.checkLibraryError();
        // While a database is being made, "not found" would mislead the user, so it is replaced by
        // an error that says this path cannot be created.
        if (errorCode() == errObjectNotFound)
            setErrorWithText(errCannotCreateDatabase, entry.path, vstring());
        return false;
    }
    (void)library.close_database(handle);
    return true;
}

bool qzDatabase::holdExclusive()
{
    if (errorPending())
        return false;
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    if (library.hold_exclusive(path().toStdString()) != 0) {
        // The message is copied before clear_error drops the library's error, and is then raised
        // as the program's own error.
        const std::string message = library.get_errmsg();
        library.clear_error();
        setErrorWithText(errDatabase, vstring(), vstring(std::string_view(message)));
        return false;
    }
    exclusive_ = true;
    return true;
}

// The flag makes a second call do nothing, so the destructor can call this whether or not a hold
// was taken. The library finds the hold by path, not by a handle.
void qzDatabase::releaseExclusive()
{
    if (!exclusive_)
        return;
    (void)platform::databaseLibrary().release_exclusive(path().toStdString());
    exclusive_ = false;
}

// The registry drops entries by alias, so the old entry goes before the changed one is added. The
// entry is a copy, because assignSpec overwrites the one held in the specification.
void qzDatabase::movedTo(const vstring &path)
{
    DBSpec entry = spec_.entry();
    qzDBRegistry::instance().dropOpenDatabaseEntry(entry.alias);
    entry.path = path;
    spec_.assignSpec(entry, -1);
    qzDBRegistry::instance().addOpenDatabaseEntry(entry);
}

// The old alias must be dropped while it is still known, or its entry would stay in the registry.
// The panes are told because the window title contains the alias.
void qzDatabase::takeAlias(const vstring &alias)
{
    DBSpec entry = spec_.entry();
    qzDBRegistry::instance().dropOpenDatabaseEntry(entry.alias);
    entry.alias = alias;
    spec_.setAlias(alias);
    qzDBRegistry::instance().addOpenDatabaseEntry(entry);
    notifyPanes();
}

// Replaces whatever query was set before with the plain one, "Select name, type Order By name".
bool qzDatabase::showAllObjects()
{
    selectList_ = "name, type";
    condition_.clear();
    order_ = "name";
    detailColumns_ = false;
    queryKind_ = DatabaseQueryKind::allObjects;
    return finishQuery();
}

// Runs the query that the caller has just put into the select list, condition and order. The flag
// must be set first, or refreshList would return at once. The panes are told even when the run
// fails, since the query text and perhaps the entries have changed.
bool qzDatabase::finishQuery()
{
    queryPending_ = true;
    queryText_ = vstring(std::string_view(buildQueryText()));
    const bool done = refreshList();
    notifyPanes();
    return done;
}

bool qzDatabase::easyQuery()
{
    if (errorPending())
        return false;
    // The filter is made at the first use and kept, so the next dialog opens with the last
    // settings. The dialog works on a transfer record, and Cancel therefore leaves the filter
    // alone.
    if (!filter())
        setFilter(std::make_unique<ObFilter>());
    ObjectFilterTransfer record;
    loadObjectFilterTransfer(*filter(), record);
    const int answer = executeDialog([&] {
        EasyQueryDialog dialog(dialogParent(), record);
        return dialog.Execute();
    });
    // Cancel is not a failure: the result is true unless an error is pending.
    if (answer != platform::buttonOk)
        return !errorPending();
    applyObjectFilterTransfer(record, *filter());
    // A column's place here is the index given to queryColumn, so the order must follow the
    // filter's. With the first and the last chosen, the list becomes "name, type, freq, label".
    static constexpr const char *columns[obFilterQueryColumnCount] = {
        "freq", "start", "end", "last_update", "description", "label"};
    std::string list = "name, type";
    bool detail = false;
    for (int i = 0; i < obFilterQueryColumnCount; ++i) {
        if (!filter()->queryColumn(i))
            continue;
        list += std::string(", ") + columns[i];
        detail = true;
    }
    const std::string condition = filter()->describe(spec_.linkType() != 1).toStdString();
    // The condition is read before anything changes: a refused one keeps the query.
    std::vector<platform::RecordField> fields;
    // The parsed results are thrown away, and refreshList reads the stored texts again. The filter
    // has already taken the dialog's answers, so after a refusal the next dialog opens with them
    // and they can be corrected.
    platform::RecordCondition parsed;
    platform::RecordField orderField = platform::RecordField::name;
    bool descending = false;
    if (!readQuery(list, condition, "name", fields, parsed, orderField, descending))
        return false;
    selectList_ = list;
    condition_ = condition;
    order_ = "name";
    detailColumns_ = detail;
    queryKind_ = DatabaseQueryKind::easy;
    return finishQuery();
}

bool qzDatabase::advancedQueryDialog()
{
    if (errorPending())
        return false;
    AdvancedQueryRecord record;
    record.select = selectList_;
    record.condition = condition_;
    // The stored order is a field name, possibly followed by a blank and "desc". "name desc" gives
    // the field "name" and a descending sort; "name" alone has no blank, so the whole text is the
    // field.
    const std::size_t blank = order_.find(' ');
    record.sortField = order_.substr(0, blank);
    const bool descending =
        blank != std::string::npos && vstring(order_.substr(blank + 1)).trimmed().view() == "desc";
    record.descending = descending ? 1 : 0;
    record.ascending = descending ? 0 : 1;
    const int answer = executeDialog([&] {
        AdvQuery dialog(dialogParent(), record);
        return dialog.Execute();
    });
    if (answer != platform::buttonOk)
        return !errorPending();
    // The order text is put together again in the form that was split above, so that it can be
    // stored and taken apart the next time.
    std::string order = record.sortField;
    if (record.descending)
        order += " desc";
    return advancedQuery(vstring(std::string_view(record.select)),
                         vstring(std::string_view(record.condition)),
                         vstring(std::string_view(order)));
}

bool qzDatabase::advancedQuery(const vstring &select, const vstring &where, const vstring &order)
{
    if (errorPending())
        return false;
    bool detail = false;
    const std::string list = advancedSelectList(select.toStdString(), detail);
    const std::string condition = asciiLowerCopy(where.trimmed().toStdString());
    // The stored order must be in lower case, because advancedQueryDialog compares its second word
    // with "desc".
    const std::string orderText = asciiLowerCopy(order.trimmed().toStdString());
    // Checked before anything changes: a refused text leaves the query as it was.
    std::vector<platform::RecordField> fields;
    platform::RecordCondition parsed;
    platform::RecordField orderField = platform::RecordField::name;
    bool descending = false;
    if (!readQuery(list, condition, orderText.empty() ? "name" : orderText, fields, parsed,
                   orderField, descending))
        return false;
    selectList_ = list;
    condition_ = condition;
    order_ = orderText.empty() ? "name" : orderText;
    detailColumns_ = detail;
    queryKind_ = DatabaseQueryKind::advanced;
    return finishQuery();
}

// The text starts with "Select", which markQueryOutOfDate relies on to know a real query from its
// other texts. The Where part is left out when there is no condition.
std::string qzDatabase::buildQueryText() const
{
    std::string text = "Select " + selectList_;
    if (!condition_.empty())
        text += " Where " + condition_;
    return text + " Order By " + order_;
}

// Reads the rows anew only when the query is marked as pending; otherwise the present list counts
// as current and the result is true.
bool qzDatabase::refreshList()
{
    if (errorPending())
        return false;
    if (!queryPending_)
        return true;
    // The mark is cleared before the work, so a run that fails is not repeated at each later call.
    // Something must set it again first, as show and finishQuery do.
    queryPending_ = false;
    std::vector<platform::RecordField> fields;
    platform::RecordCondition where;
    platform::RecordField orderField = platform::RecordField::name;
    bool descending = false;
    // The texts are read before the database is opened and before the list is emptied, so a
    // refused query leaves the old entries in place.
    if (!readQuery(selectList_, condition_, order_, fields, where, orderField, descending))
        return false;
    queryText_ = vstring(std::string_view(buildQueryText()));
    const int handle = spec_.openDatabase(false);
    if (handle < 0)
        return false;
    entries_.clear();
    // The codes come from the select list alone, without the frequency that readQuery puts in
    // front, because they describe only the columns after the fixed ones.
    columnCodes_ = selectColumnCodes(selectList_);
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    if (library.select_record_by_search(handle, fields, where, orderField, descending) != 0) {
        (void)spec_.checkLibraryError();
        spec_.close();
        return false;
    }
    std::string row;
    bool aborted = false;
    bool readFailed = false;
    for (;;) {
        int count = 0;
        if (library.read_record(handle, count, row, ',') != 0) {
            (void)spec_.checkLibraryError();
            // Remembered so that the rows read before the failure stay in the list. An error from
            // another source empties the list further down.
            readFailed = true;
            break;
        }
        if (count == 0)
            break;
        const QueryRow split = splitQueryRow(row);
        if (split.typeWord.empty())
            break;
        dbEntry entry;
        entry.name = vstring(std::string_view(asciiUpperCopy(split.name)));
        entry.typeCode = typeCodeOfTypeWord(split.typeWord, split.freq);
        entry.typeWord = split.typeWord;
        entry.description = queryDetailText(split.rest, columnCodes_);
        // Must come after the name is set, since this call looks the name up in the alias map and
        // may replace it.
        colourEntry(entry);
        entries_.push_back(std::move(entry));
        // A break ends the reading and keeps the rows read: it is taken here,
        // never left pending as an error.
        if (platform::takeBreakRequest()) {
            aborted = true;
            break;
        }
        if (pumpAndCheckBreak() != 0)
            break;
    }
    // Rows may still be waiting when the user breaks off, so the selection is ended explicitly. No
    // error is set, and the call still returns true with a partial list.
    if (aborted) {
        (void)library.abort_selection(handle);
        showStatusMessage(vstring("Query aborted by user"));
    } else if (errorPending() && !readFailed) {
        entries_.clear();
    } else if (!errorPending() && databaseQuestionsAllowed()) {
        showStatusMessage(vstring("Query complete"));
    }
    spec_.close();
    return !errorPending();
}

// Expects the record's database name in the entry and may replace it with the workfile name, so it
// is meant to run once for an entry. The map is asked from the database side first, then from the
// workfile side. Only a name found in neither is judged for whether it can name an object.
void qzDatabase::colourEntry(dbEntry &entry)
{
    if (const vstring mapped = workfileNameOf(spec_, entry.name); !mapped.isEmpty()) {
        // The database name is saved before the shown name overwrites it; recordNameOf needs it to
        // reach the record.
        entry.recordName = entry.name;
        entry.name = vstring(std::string_view(asciiUpperCopy(mapped.toStdString())));
        entry.colourKind = 3;
        return;
    }
    if (!databaseNameOf(spec_, entry.name).isEmpty()) {
        entry.colourKind = 2;
        return;
    }
    // The name is judged without its argument list, so "GDP(-1)" is tested as "GDP".
    const std::string bare = withoutArguments(entry.name.toStdString());
    entry.colourKind = isUnusableObjectName(vstring(std::string_view(bare))) ? 1 : 0;
}

void qzDatabase::notifyPanes()
{
    if (installedWindowHook)
        installedWindowHook->listChanged(*this);
}

// A query without a condition has nothing a new record could fail to meet, so its text stays. The
// changed text is still not "No Query", so show runs the query again, and refreshList then
// restores the proper text.
void qzDatabase::markQueryOutOfDate()
{
    if (!condition_.empty() && queryText_.view().starts_with("Select"))
        queryText_ = "Out of date query";
}

// The name is the record's name in the database and is not translated. The connection is closed
// before the entry is added, and a record that cannot be read adds nothing.
void qzDatabase::addEntryByName(const vstring &name)
{
    if (errorPending())
        return;
    std::string typeWord;
    std::string freq;
    const int handle = spec_.openDatabase(false);
    if (handle < 0)
        return;
    std::string info;
    if (platform::databaseLibrary().get_record_info_by_name(handle, name.toStdString(), info) ==
        0) {
        std::map<std::string, std::string> fields = recordFields(info);
        typeWord = fields["type"];
        freq = fields["freq"];
    } else {
        (void)spec_.checkLibraryError();
    }
    spec_.close();
    if (errorPending())
        return;
    addWrittenEntry(name, typeWord, freq);
}

void qzDatabase::addWrittenEntry(const vstring &name, const std::string &typeWord,
                                 const std::string &freq)
{
    dbEntry entry;
    entry.name = vstring(std::string_view(asciiUpperCopy(name.toStdString())));
    entry.typeCode = typeCodeOfTypeWord(typeWord, freq);
    entry.typeWord = typeWord;
    colourEntry(entry);
    // The search comes after colourEntry because that may have changed the shown name. An entry
    // with the same shown name is replaced where it stands, so writing a record again does not
    // list it twice.
    const auto same = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const dbEntry &e) { return e.name == entry.name; });
    if (same != entries_.end())
        *same = std::move(entry);
    else
        entries_.insert(std::lower_bound(entries_.begin(), entries_.end(), entry,
                                         [](const dbEntry &a, const dbEntry &b) {
                                             return a.name.view() < b.name.view();
                                         }),
                        std::move(entry));
    markQueryOutOfDate();
    notifyPanes();
}

bool qzDatabase::removeEntries(const vstring &pattern)
{
    if (errorPending())
        return false;
    const std::string name = asciiUpperCopy(pattern.trimmed().toStdString());
    // The argument is true here and in the other methods that delete or rename records; those that
    // only read pass false.
    const int handle = spec_.openDatabase(true);
    if (handle < 0)
        return false;
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    int result = 0;
    // A name with * or ? is deleted by a pattern search, one without them by its exact name:
    // "GDP*" may remove many records, "GDP" only that one.
    if (name.find_first_of("*?") != std::string::npos) {
        // The pattern is a value of the condition, never query text.
        platform::RecordCondition condition;
        condition.clauses.push_back(
            {platform::RecordField::name, platform::RecordClause::Kind::matches, name});
        int deleted = 0;
        result = library.delete_record_by_search(handle, condition, deleted);
    } else {
        result = library.delete_record_by_name(handle, name);
    }
    if (result != 0)
        (void)spec_.checkLibraryError();
    spec_.close();
    if (errorPending())
        return false;
    std::erase_if(entries_, [&](const dbEntry &e) { return entryMatches(e.name, name); });
    notifyPanes();
    return true;
}

bool qzDatabase::removeEntries(std::span<const vstring> names)
{
    if (errorPending())
        return false;
    const int handle = spec_.openDatabase(true);
    if (handle < 0)
        return false;
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    // Collects the names that were really deleted. If a later name fails, the earlier records are
    // already gone, so exactly these leave the list although the result is false.
    std::vector<std::string> removed;
    for (const vstring &name : names) {
        // Each name is one record's name, matched exactly: no wildcard.
        const std::string exact = asciiUpperCopy(name.toStdString());
        if (library.delete_record_by_name(handle, exact) != 0) {
            (void)spec_.checkLibraryError();
            break;
        }
        removed.push_back(exact);
    }
    spec_.close();
    // Compared by record name, because an entry with an alias is shown under a name that was not
    // among those deleted.
    std::erase_if(entries_, [&](const dbEntry &e) {
        return std::find(removed.begin(), removed.end(), recordNameOf(e).toStdString()) !=
               removed.end();
    });
    notifyPanes();
    return !errorPending();
}

bool qzDatabase::renameEntry(const vstring &oldName, const vstring &newName)
{
    if (errorPending())
        return false;
    const std::string from = asciiUpperCopy(oldName.trimmed().toStdString());
    const std::string to = asciiUpperCopy(newName.trimmed().toStdString());
    const int handle = spec_.openDatabase(true);
    if (handle < 0)
        return false;
    if (platform::databaseLibrary().rename_record_by_name(handle, from, to) != 0)
        (void)spec_.checkLibraryError();
    spec_.close();
    if (errorPending())
        return false;
    for (dbEntry &entry : entries_)
        if (entry.name.view() == from)
            entry.name = vstring(std::string_view(to));
    // The list ends up in name order whatever order the query asked for, and pointers to entries
    // taken earlier no longer point to the same ones. The panes are not told here; renameSelected
    // does that after this returns.
    std::stable_sort(entries_.begin(), entries_.end(), [](const dbEntry &a, const dbEntry &b) {
        return a.name.view() < b.name.view();
    });
    return true;
}

// Replaces the whole selection: entries not named are deselected, names not in the list are
// ignored, and an empty list of names deselects everything.
void qzDatabase::select(const std::vector<vstring> &names)
{
    for (dbEntry &entry : entries_)
        entry.selected = std::any_of(names.begin(), names.end(), [&](const vstring &name) {
            return equalsIgnoringCase(name.view(), entry.name.view());
        });
}

std::vector<vstring> qzDatabase::selectedNames() const
{
    std::vector<vstring> names;
    for (const dbEntry &entry : entries_)
        if (entry.selected)
            names.push_back(entry.name);
    // With nothing selected, a short list counts as wholly chosen: 49 entries give 49 names, 50
    // give none.
    if (names.empty() && entries_.size() < 50)
        for (const dbEntry &entry : entries_)
            names.push_back(entry.name);
    return names;
}

bool qzDatabase::fetchSelected()
{
    if (errorPending())
        return false;
    // The selection is tested here because selectedNames falls back to the whole of a short list,
    // and fetching must not do that.
    const bool anySelected =
        std::any_of(entries_.begin(), entries_.end(), [](const dbEntry &e) { return e.selected; });
    if (!anySelected) {
        setErrorCode(errNoObjectSelected);
        return false;
    }
    // Each name is handed over as a value: no name is read again as command text.
    for (const vstring &name : selectedNames()) {
        std::unique_ptr<HelperWF> holding = loadHelperWorkfileFromFile(name, alias(), vstring());
        if (!holding)
            return false;
        // The holding workfile is handed over for good. The loop stops at the first failure, and
        // objects copied before it stay in the current workfile.
        HelperWF::copyIntoCurrentWorkfile(std::move(holding), 0, alias());
        if (errorPending())
            return false;
    }
    return true;
}

bool qzDatabase::exportSelected()
{
    if (errorPending())
        return false;
    if (selectedEntries(entries_).empty()) {
        setErrorCode(errNoObjectSelected);
        return false;
    }
    WorkfileList &list = openWorkfiles();
    std::vector<std::string> names;
    // The dialog starts on the current workfile, or on the first place when none of the listed
    // ones is current.
    int chosen = 0;
    for (int i = 0; i < list.count(); ++i) {
        names.push_back(asciiUpperCopy(list.at(i)->nameText().toStdString()));
        if (list.at(i) == currentWorkfile())
            chosen = i;
    }
    const int count = static_cast<int>(names.size());
    const int answer = executeDialog([&] {
        QZDBexportDialog dialog(dialogParent(), names, chosen);
        return dialog.Execute();
    });
    if (answer != platform::buttonOk)
        return !errorPending();
    // An index within the list is an open workfile; another value asks for a new one. With no
    // workfile open the count is 0, so the starting value 0 already means a new one.
    if (chosen >= 0 && chosen < count) {
        list.selectByIndex(chosen);
        return fetchSelected();
    }
    workfile *made = makeWorkfileForSelection();
    if (!made)
        return false;
    if (installedWindowHook)
        installedWindowHook->workfileMadeCurrent(*made);
    return fetchSelected();
}

workfile *qzDatabase::makeWorkfileForSelection()
{
    const vstring command = workfileCommandForSelection();
    if (errorPending())
        return nullptr;
    // The command gives no pointer back, so the new workfile is recognised by the current one
    // having changed. If it is the same as before, nothing was made and the result is null.
    workfile *before = currentWorkfile();
    if (!runNestedCommand(command) || errorPending())
        return nullptr;
    workfile *after = currentWorkfile();
    return after != before ? after : nullptr;
}

bool qzDatabase::showObjectRecord()
{
    if (errorPending())
        return false;
    const std::vector<const dbEntry *> chosen = selectedEntries(entries_);
    if (chosen.empty()) {
        setErrorCode(errNoObjectSelected);
        return false;
    }
    vstring text;
    platform::busyCursor().pushBusy();
    // Only the first selected entry is shown. Its shown name is passed, not its record name,
    // because recordInformationText does the translation itself.
    text = recordInformationText({chosen.front()->name});
    platform::busyCursor().popBusy();
    if (errorPending())
        return false;
    std::string shown;
    for (const char c : text.view()) {
        if (c == '\n')
            shown += '\r';
        shown += c;
    }
    const int answer = executeDialog([&] {
        QZDBobjDisplayDialog dialog(dialogParent(), path().toStdString(), shown);
        return dialog.Execute();
    });
    if (answer != platform::buttonOk)
        return !errorPending();
    // OK goes on to export the whole selection, not just the record that was displayed.
    return exportSelected();
}

bool qzDatabase::renameSelected()
{
    if (errorPending())
        return false;
    const std::vector<const dbEntry *> chosen = selectedEntries(entries_);
    if (chosen.empty()) {
        setErrorCode(errNoObjectSelected);
        return false;
    }
    // The record is found by its database name, while the edit box offers the shown name without
    // arguments. Both are copied before the rename changes and sorts the entries.
    const vstring oldName = recordNameOf(*chosen.front());
    std::string typed = withoutArguments(chosen.front()->name.toStdString());
    const int answer = executeDialog([&] {
        platform::OneEdit dialog(dialogParent(), "DBRename", databaseRenameLimit, typed);
        const int result = dialog.Execute();
        typed = dialog.text();
        return result;
    });
    if (answer != platform::buttonOk)
        return !errorPending();
    const vstring newName = vstring(std::string_view(typed)).trimmed();
    // A blank name counts as no change, not as an error.
    if (newName.isEmpty())
        return true;
    if (!renameEntry(oldName, newName))
        return false;
    notifyPanes();
    return true;
}

bool qzDatabase::deleteSelected()
{
    if (errorPending())
        return false;
    std::vector<vstring> names;
    for (const dbEntry *entry : selectedEntries(entries_))
        names.push_back(recordNameOf(*entry));
    if (names.empty()) {
        setErrorCode(errNoObjectSelected);
        return false;
    }
    return removeEntries(std::span<const vstring>(names));
}

bool qzDatabase::deleteDatabase()
{
    if (errorPending())
        return false;
    // A running program is not asked. Otherwise an answer other than yes ends here with false and
    // no error pending.
    if (!programState().programRunning &&
        showQuestionDialog("YNQuestion", vstring(std::string_view(
                                             "Delete the entire database: " +
                                             asciiUpperCopy(path().toStdString())))) != answerYes)
        return false;
    // The removal closes this database: nothing of it is read afterwards.
    const vstring file = path();
    return removeDatabase(file);
}

bool qzDatabase::dropRecords(qzDatabase &source, std::span<const vstring> names)
{
    if (errorPending())
        return false;
    // A program starts with "all", so it is not stopped by questions about single records.
    // Otherwise the answer is carried from one record to the next, and a cancel ends the loop
    // before the next copy.
    int answer = programState().programRunning ? answerAll : answerYes;
    for (const vstring &name : names) {
        if (answer == answerCancel || errorPending())
            break;
        if (platform::takeBreakRequest()) {
            setErrorCode(errUserBreak);
            break;
        }
        // The copy is stored without the argument list: a record given as "GDP(-1)" is written as
        // "GDP".
        const vstring target{std::string_view(withoutArguments(name.toStdString()))};
        if (!copyRecordAsking(source.specification(), name, spec_, target, answer))
            break;
        if (pumpAndCheckBreak() != 0)
            break;
    }
    // The panes are told even after a failure or a break, since some records may have been copied
    // by then.
    notifyPanes();
    if (databaseQuestionsAllowed())
        showStatusMessage(vstring());
    return !errorPending();
}

vstring qzDatabase::workfileCommandForSelection()
{
    if (errorPending())
        return {};
    std::vector<const dbEntry *> chosen;
    for (const dbEntry &entry : entries_)
        if (entry.selected && (entry.typeCode == 44 || entry.typeCode == 30 ||
                               entry.typeCode == 34 || entry.typeCode == 38))
            chosen.push_back(&entry);
    // Only a selection that is empty altogether is an error. If entries are selected but none has
    // one of the four types above, the command is built from an empty list of ranges.
    if (std::none_of(entries_.begin(), entries_.end(),
                     [](const dbEntry &e) { return e.selected; })) {
        setErrorCode(errNoObjectSelected);
        return {};
    }
    const int handle = spec_.openDatabase(false);
    if (handle < 0)
        return {};
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    std::vector<SelectionRange> ranges;
    for (const dbEntry *entry : chosen) {
        platform::RecordCondition condition;
        condition.clauses.push_back({platform::RecordField::name,
                                     platform::RecordClause::Kind::equals,
                                     translatedRecordName(spec_, entry->name)});
        int count = 0;
        std::string row;
        // Fields are separated by a tab here, so a row reads "Quarterly", tab, "1990:1", tab,
        // "1999:4". One row is enough, and the selection is then ended because the next entry
        // starts another on the same handle.
        if (library.select_record_by_search(handle,
                                            {platform::RecordField::freq,
                                             platform::RecordField::start,
                                             platform::RecordField::end},
                                            condition, platform::RecordField::name, false) != 0 ||
            library.read_record(handle, count, row, '\t') != 0) {
            (void)spec_.checkLibraryError();
            break;
        }
        (void)library.abort_selection(handle);
        if (count == 0)
            continue;
        SelectionRange range;
        const std::size_t first = row.find('\t');
        // Without a first tab, first is npos and adding 1 wraps to 0. The search then finds
        // nothing either, so the whole row becomes the frequency and the range stays empty.
        const std::size_t second = row.find('\t', first + 1);
        range.freq = row.substr(0, first);
        if (second != std::string::npos) {
            range.start = row.substr(first + 1, second - first - 1);
            range.end = row.substr(second + 1);
        }
        ranges.push_back(std::move(range));
    }
    spec_.close();
    if (errorPending())
        return {};
    // The namespace is needed: inside this class the plain name would mean the method itself and
    // hide the free function.
    return vstring(std::string_view(zolvin::workfileCommandForSelection(ranges)));
}

vstring qzDatabase::windowTitle() const
{
    std::string shortName;
    std::string extension;
    int kind = 0;
    (void)platform::databaseLibrary().get_format_attributes(spec_.entry().format, shortName,
                                                            extension, kind);
    // A format that the library cannot describe only leaves the first part of the title empty. Its
    // error is cleared so that asking for a title does not disturb a later call.
    platform::databaseLibrary().clear_error();
    return vstring(std::string_view(shortName)) + ": " + alias() + " - (" + path() + ")";
}

vstring qzDatabase::listText()
{
    if (errorPending())
        return {};
    int records = 0;
    int pages = 0;
    int freePages = 0;
    if (!readFileFigures(records, pages, freePages))
        return {};
    const int packable = pages > 0 ? static_cast<int>(100LL * freePages / pages) : 0;
    std::string text = queryText_.toStdString() + "\n";
    // The first number counts the entries in the list, the second the records in the file, so a
    // query with a condition can show "3 of 10".
    text += "Displayed: " + std::to_string(entries_.size()) + " of " + std::to_string(records) +
            "    Packable space: " + std::to_string(packable) + "%\n";
    for (const dbEntry &entry : entries_) {
        // The two columns with their blank take 35 characters. Longer names push the line out, and
        // snprintf cuts it at 63; the detail text is added afterwards and is not cut.
        char line[64];
        std::snprintf(line, sizeof line, "%-24s %-10s", entry.name.toStdString().c_str(),
                      entry.typeWord.c_str());
        std::string shown = line;
        const std::string detail = shownDetailText(entry.description);
        if (!detail.empty())
            shown += " " + detail;
        while (!shown.empty() && shown.back() == ' ')
            shown.pop_back();
        text += shown + "\n";
    }
    return vstring(std::string_view(text));
}

bool qzDatabase::show()
{
    // The list shows the records as they are now: the query runs again.
    if (queryText_.view() != "No Query") {
        // Marks the query as pending so that refreshList really reads the file; a list that was
        // already read would otherwise be shown as it stood.
        queryPending_ = true;
        if (!refreshList())
            return false;
    }
    // The database is its own list view: in its window where there is one.
    if (makeWindow())
        return true;
    if (errorPending())
        return false;
    return displayView(*this, windowTitle());
}

bool qzDatabase::makeWindow()
{
    return installedWindowHook && installedWindowHook->openWindow(*this);
}

// A null pane means that no window system is installed, no window was given or an error is
// pending.
ObjectPane *qzDatabase::makePane(viewObject *, ObjectWindow *window)
{
    if (errorPending() || !installedWindowHook || !window)
        return nullptr;
    return installedWindowHook->makePane(*this, *window);
}

bool databaseQuestionsAllowed()
{
    return !programState().programRunning && dialogState().dialogsAvailable;
}

// This is the live list, not a copy. Closing a database changes it, so a caller must not delete
// databases while walking through it.
const std::vector<qzDatabase *> &openDatabases()
{
    return openList();
}

// Two entries are the same database when path and server agree, letter case ignored. The alias
// plays no part, so one file opened under two aliases is still found.
qzDatabase *findOpenDatabase(const DBSpec &entry)
{
    for (qzDatabase *database : openList())
        if (equalsIgnoringCase(database->path().view(), entry.path.view()) &&
            equalsIgnoringCase(database->entry().server.view(), entry.server.view()))
            return database;
    return nullptr;
}

qzDatabase *findOpenDatabaseByName(const vstring &name)
{
    // The form with "::" is accepted too: "MYDB::" finds the database whose alias is MYDB. A path
    // is accepted as well, and the database opened first wins.
    std::string_view text = name.view();
    if (text.ends_with("::"))
        text.remove_suffix(2);
    for (qzDatabase *database : openList())
        if (equalsIgnoringCase(database->alias().view(), text) ||
            equalsIgnoringCase(database->path().view(), text))
            return database;
    return nullptr;
}

void closeOpenDatabase(qzDatabase *database)
{
    delete database;
}

void closeAllOpenDatabases()
{
    // Each destructor takes its own entry out of the list, which is what ends this loop. A walk
    // with an iterator would lose its place. The last opened database is closed first.
    while (!openList().empty())
        delete openList().back();
}

} // namespace zolvin
