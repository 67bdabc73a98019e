// pool_views.h: `PanelDefScreen`, the identifier screen of a pool, and the stacked statistics
// table of pool series.
#pragma once

#include "core/text/vstring.h"
#include "output/text_object.h"

namespace zolvin {

class DenseTable;
class Panel;

// The text view on which a pool's cross-section identifiers are typed: a
// heading line, then one identifier a line. The pane that shows it owns it;
// the pool points back to it (`Panel::identifierScreen`) while it is the
// pool's current screen, and commits it before reading its identifiers.
class PanelDefScreen : public TextObject {
public:
    // The heading of the screen's first line.
    static constexpr const char *heading =
        "Cross Section Identifiers:  (Enter identifiers below this line)";

    // Commits the pool's earlier screen, then writes the heading and the
    // identifiers; becomes the pool's screen unless an error is pending.
    explicit PanelDefScreen(Panel &pool);
    // Commits and detaches itself when it is still the pool's screen.
    ~PanelDefScreen() override;
    PanelDefScreen(const PanelDefScreen &) = delete;
    PanelDefScreen &operator=(const PanelDefScreen &) = delete;

    // The text taken back from the pane; the first line skipped when it is
    // the heading, the words of every other line, upper-cased and joined by
    // single blanks, become the pool's identifiers (unchanged text: nothing
    // marked). Nothing once the pool is gone.
    void commit();
    // The pool forgets the screen (or the screen the pool).
    void detach() { pool_ = nullptr; }
    Panel *pool() const { return pool_; }

private:
    Panel *pool_; // not owned; null once detached
};

// Organisation of the pool descriptive statistics.
inline constexpr int poolStatsStacked = 0;
inline constexpr int poolStatsMeansRemoved = 1;
inline constexpr int poolStatsCrossSection = 2;
inline constexpr int poolStatsTimePeriod = 3;

} // namespace zolvin
