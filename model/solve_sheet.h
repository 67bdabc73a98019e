// solve_sheet.h: the transfer record of the "Model Solution" property sheet, filled from a
// `SolveSpec` and stored back into one, and the model's sheets and dialogs.
#pragma once

#include "model/solve_spec.h"

#include <array>
#include <string>

namespace zolvin {

class Model;
struct Scenario;

namespace platform {
class Window;
}

// One field per control of the five solve pages, in each page's creation
// order (flags 0 or 1, edits as texts), plus the solver combo box's index.
// Each page moves its own stretch. The list edits hold their whole text:
// nothing is cut, whatever the length.
struct SolveSheetData {
    // Basic Options ("SolveSpec").
    int deterministic = 1;      // 805
    int stochastic = 0;         // 806
    int structural = 0;         // 796
    int dynamicSolution = 1;    // 802
    int staticSolution = 0;     // 803
    int fitSolution = 0;        // 804
    std::array<int, 9> track{}; // 813 .. 821: the tracking grid's boxes
    std::string sampleText;     // 799 (512)
    // Stochastic Options ("Stochastic").
    int boundsFromAllDraws = 0;       // 808
    int boundsReduced = 1;            // 809
    std::string repetitions;          // 822 (16)
    std::string failurePercent;       // 838 (16)
    std::string intervalSize;         // 807 (16)
    int scaleVariances = 1;           // 839
    int diagonalCovariance = 0;       // 840
    int coefficientUncertainty = 0;   // 841
    std::string multiplier;           // 843 (16)
    std::string innovationSampleText; // 842 (512)
    // Tracked Variables ("SolveOutput").
    int trackAll = 1;        // 824
    int trackListed = 0;     // 825
    std::string trackedList; // 826, whole
    // Diagnostics ("SolveTrace").
    int detailedMessages = 0; // 844
    std::string tracedList;   // 827, whole
    // Solver ("SolveMethod").
    int extendedSearch = 0;                  // 797
    int stopOnMissing = 1;                   // 801
    int startFromActuals = 1;                // 845
    int startFromPrevious = 0;               // 846
    std::string maxIterations;               // 798 (16)
    std::string convergence;                 // 800 (16)
    int roundResults = 1;                    // 832
    int zeroSmall = 1;                       // 834
    std::string digits;                      // 833 (3)
    std::string threshold;                   // 835 (13)
    std::array<int, 4> terminal{1, 0, 0, 0}; // 847, 848, 850, 849: terminalCondition 0 .. 3
    int solveBothDirections = 1;             // 851
    int initExcludedFromActuals = 1;         // 852
    int solverCode = 0; // the combo box 795's index (a stored code may be none of its items)

    // Every control from its field of the spec: numbers as decimal integers
    // (repetitions, iterations, digits) or in the general number format;
    // while deterministic the active Std Dev box is preset checked, and
    // while the alternate box is off its Std Dev and Bounds mirror the
    // active ones.
    void fillFromSpec(const SolveSpec &spec);
    // Stores the fields in the sheet's order. A convergence outside
    // [1e-15, 0.01] is error 294 and an iteration count outside 1..100000
    // error 295, the old value kept; every other field is stored all the
    // same. Other numbers out of range keep their field's old value; digits
    // are limited to 1..12 and the threshold to 0..0.1. The lists are
    // upper-cased. False when an error was set.
    bool storeToSpec(SolveSpec &spec) const;
};

// The model's sheet: "Model Solution" (solve set: the five solve pages) or
// "Scenario Specification" (mode 0 the select, override and alias pages;
// mode 1 the override and alias pages of the active scenario, mode 2 of the
// alternate). Over the parent, else the model's window, else the frame. OK
// stores the record into the solve options and re-applies the scenario
// settings; Cancel restores the scenario list as it was, choices included.
// Answers the sheet's result (1 OK).
int showSolveSheet(Model &model, int mode, platform::Window *parent, bool solve);
// The "Model Solution" sheet without a parent: view 32 and the window's Solve.
int openSolveDialog(Model &model);
// The ScenarioCopy dialog over the parent, then the copy (errors 1029, 1030).
void copyScenarioDialog(Model &model, Scenario *selected, platform::Window *parent);
// The "Merge" dialog: an object of the current workfile or the lines of a
// text file merged into the model (the database choices are disabled).
// Answers the dialog's result.
int runModelMergeDialog(Model &model, platform::Window *parent);

} // namespace zolvin
