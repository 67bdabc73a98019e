// block_report.cpp: the block structure report of a model.
#include "model/block_report.h"

#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "model/equation_set/block_structure.h"
#include "output/text_object.h"

#include <cctype>
#include <string>

namespace zolvin {

// Writes the block structure of a model as text: the counts first, then a heading and one line of
// equations for each block. The counts of blocks come from the block array, while the caller
// supplies the number of equations and the variable names. Nothing is written when an error is
// already pending. Blocks and equations are numbered from 0 inside and printed from 1.
void writeBlockStructure(TextObject &text, const EqBlockArray &blocks, int equationCount,
                         const std::function<vstring(int)> &entryName)
{
    if (errorPending())
        return;
    text.setFixedPitchFont(1);
    const int simultaneous = blocks.simultaneousCount();
    text.appendLine(vstring("Number of equations: ") + formatInt(equationCount));
    text.appendLine(vstring("Number of independent blocks: ") + formatInt(blocks.count()));
    text.appendLine(vstring("Number of simultaneous blocks: ") + formatInt(simultaneous));
    text.appendLine(vstring("Number of recursive blocks: ") +
                    formatInt(blocks.count() - simultaneous));
    text.appendLine("");
    for (int b = 0; b < blocks.count(); ++b) {
        text.appendLine(vstring("Block ") + formatInt(b + 1) + ": " +
                        formatInt(blocks.blockSize(b)) +
                        (blocks.isSimultaneous(b) ? " Simultaneous Equations\n"
                                                  : " Recursive Equations\n"));
        std::string line;
        for (int k = 0; k < blocks.blockSize(b); ++k) {
            const int i = blocks.equationAt(b, k);
            std::string entry = " \t" + std::string(entryName(i).view()) + "(" +
                                std::to_string(i + 1) + ")";
            // The inner cast is needed because tolower is undefined for negative char values.
            for (char &c : entry)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The width counts the leading space and tab: " \tgdp(3)" has 8 characters and gets 18
            // spaces. Longer entries run on without padding.
            if (entry.size() < 26)
                entry.append(26 - entry.size(), ' ');
            line += entry;
        }
        // Drops the padding of the last entry.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text.appendLine(std::string_view(line));
        text.appendLine("\n");
    }
}

} // namespace zolvin
