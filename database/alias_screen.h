// alias_screen.h: `AliasScreen`, the alias map of a database edited as text, and
// `aliasMapView`, which makes it.
#pragma once

#include "output/text_object.h"

#include <string>

namespace zolvin {

class qzDatabase;
struct dbInitializer;

// The pairs of a database's alias map as a text view, "LHS=RHS" a line,
// sorted. Closing it with changed text asks "Changes have been made. Do you
// want to update the Alias Map?": Yes reads the text (upper-cased) into the
// map and saves the map in obalias.ini; a text the map refuses leaves the
// map as it was, shows the error and keeps the view open. The view refers
// to the map node of the registry, which outlives it.
class AliasScreen final : public TextObject {
public:
    AliasScreen(dbInitializer &node, std::string text);
    // The close check above: true when the view may close.
    bool confirmClose() override;
    // The text as the map gave it.
    const std::string &originalText() const { return original_; }

private:
    dbInitializer &node_;  // the map and its key in obalias.ini
    std::string original_; // the text shown at first
};

// The alias text view of the database (the caller's); null when the
// database has no alias map or an error is pending.
AliasScreen *aliasMapView(qzDatabase &database);

// The terminal's editing of a shown alias text: the lines typed, each asked
// in the one-line dialog "AliasLine" ("LHS=RHS"; an empty line ends them),
// replace the text, and the close check of the view runs on it as a closing
// window's does. A text the map refuses shows its error and the lines are
// asked again, as the window stays open. An empty first line changes nothing.
void editAliasTextAtTerminal(AliasScreen &screen);

} // namespace zolvin
