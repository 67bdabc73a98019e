// alias_screen.cpp: the alias map of a database as an editable text.
#include "database/alias_screen.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "database/database_object.h"
#include "database/db_registry.h"
#include "platform/dbase/database_library.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"

namespace zolvin {

namespace {

// The text without the CR of its line ends, as the map reads and writes it.
std::string withoutReturns(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (const char c : text)
        if (c != '\r')
            plain += c;
    // Line ends at the tail are dropped so that they never count as an edit: "A=B\r\n\r\n" and
    // "A=B" both become "A=B" when confirmClose compares texts.
    while (!plain.empty() && plain.back() == '\n')
        plain.pop_back();
    return plain;
}

constexpr int aliasLineLimit = 256; // characters of one typed line, and one

void registerAliasLineTemplate()
{
    // Each round of typing comes through here, so the template is built and registered only when
    // the lookup finds none.
    if (platform::findDialogTemplate("AliasLine"))
        return;
    using platform::ControlKind;
    platform::DialogTemplate made{"AliasLine", "Object Aliases", {240, 80}, {}};
    made.controls = {
        {ControlKind::staticText, -1, "Alias map line (LHS=RHS), empty to end:", {6, 6, 230, 26}},
        {ControlKind::edit, platform::OneEdit::fieldId, "", {6, 30, 230, 42}},
        {ControlKind::defaultButton, platform::buttonOk, "OK", {100, 56, 160, 72}},
        {ControlKind::pushButton, platform::buttonCancel, "Cancel", {170, 56, 230, 72}},
    };
    platform::registerDialogTemplate(made);
}

// The lines typed up to an empty one (or Cancel), joined by line ends.
std::string typedAliasLines()
{
    registerAliasLineTemplate();
    std::string text;
    for (;;) {
        platform::OneEdit line(nullptr, "AliasLine", aliasLineLimit + 1, std::string());
        // Cancel stops the input but keeps the lines accepted before it; they are returned just as
        // after an empty line.
        if (line.Execute() != platform::buttonOk || line.text().empty())
            return text;
        // The separator goes before each line except the first, so "A=B" and "C=D" give "A=B\nC=D"
        // with no line end at the tail.
        text += (text.empty() ? "" : "\n") + line.text();
    }
}

} // namespace

AliasScreen::AliasScreen(dbInitializer &node, std::string text)
    : node_(node), original_(withoutReturns(text))
{
    std::size_t start = 0;
    // For "A=B\nC=D" the first pass finds the line end at 3 and appends "A=B"; the second finds
    // none, takes the size 7 as the end, appends "C=D" and moves start to 8, which ends the loop.
    // An empty text appends no line.
    while (start < original_.size()) {
        std::size_t end = original_.find('\n', start);
        if (end == std::string::npos)
            end = original_.size();
        appendLine(std::string_view(original_).substr(start, end - start));
        start = end + 1;
    }
}

bool AliasScreen::confirmClose()
{
    // The window's text has to be brought over first, since the comparison below works on view().
    if (!syncFromWindow()) {
        showPendingError();
        return false;
    }
    const std::string edited = withoutReturns(view());
    if (edited == original_)
        return TextObject::confirmClose();
    // Any answer but Yes leaves the map and its file alone and hands the decision to the base
    // class check.
    if (showQuestionDialog(
            "YNQuestion",
            vstring("Changes have been made. Do you want to update the Alias Map?")) != answerYes)
        return TextObject::confirmClose();
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    const std::string file = qzDBRegistry::instance().aliasFilePath().toStdString();
    const std::string key = node_.key.toStdString();
    // Only the copy given to the map is upper-cased, and the save is skipped when the map refuses
    // the text.
    if (library.alias_map_read_from_buffer(node_.map, asciiUpperCopy(edited)) != 0 ||
        library.alias_map_save(node_.map, file, key, key) != 0) {
        const std::string message = library.get_errmsg();
        library.clear_error();
        setErrorWithText(errDatabase, vstring(), vstring(std::string_view(message)));
        showPendingError();
        return false;
    }
    // Reached only when both the read and the save succeeded, so after a failure the text still
    // differs and the question comes again. The text is kept as typed: after "gdp=x" the map was
    // given "GDP=X", yet a second close finds no change.
    original_ = edited;
    return TextObject::confirmClose();
}

AliasScreen *aliasMapView(qzDatabase &database)
{
    if (errorPending())
        return nullptr;
    dbInitializer *node = database.specification().aliasMap();
    if (!node) {
        // The map is attached when the database is first opened.
        if (!database.exists())
            return nullptr;
        node = database.specification().aliasMap();
    }
    if (!node)
        return nullptr;
    std::string text;
    if (platform::databaseLibrary().alias_map_write_to_buffer(node->map, text) != 0) {
        (void)database.specification().checkLibraryError();
        return nullptr;
    }
    // The view keeps a reference to this node, not a copy, so a later confirmClose updates the
    // same map the text was taken from.
    return new AliasScreen(*node, text);
}

void editAliasTextAtTerminal(AliasScreen &screen)
{
    for (;;) {
        if (errorPending())
            return;
        const std::string typed = typedAliasLines();
        // Leaves before the close check runs, so the map is not touched when nothing was typed or
        // the view does not take the text.
        if (typed.empty() || !screen.setText(typed))
            return;
        // On false the loop asks for all the lines afresh, because setText replaces the whole text
        // and does not add to it.
        if (screen.confirmClose())
            return;
    }
}

} // namespace zolvin
