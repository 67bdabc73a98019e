// solve_spec.cpp: the solve settings' copy, rounding and option list.
#include "model/solve_spec.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <string_view>

namespace zolvin {

namespace {

// What the A and S options leave for after the list.
struct DeferredOptions {
    // A null character means the option was not given. A repeated A or S option overwrites the
    // earlier letter, so the last one counts.
    char alternate = '\0';  // 'T' or 'F' when an A option was given
    char stochastic = '\0'; // the S value letter when an S option was given
};

void badOption(const vstring &option)
{
    setErrorWithText(errBadSolveOption, vstring(), option);
}

// The value as a positive integer; 0 when it is none (NA, a fraction, zero,
// negative or too large).
int positiveInteger(const vstring &value)
{
    // The NA and range tests come before the cast because converting a double outside the range of
    // int is undefined. "12" gives 12; "2.5" fails the floor test and gives 0, which callers can
    // treat as refusal since no accepted value is 0.
    const double x = toNumber(value.view());
    if (isNA(x) || x < 1 || x > INT_MAX || std::floor(x) != x)
        return 0;
    return static_cast<int>(x);
}

// An option without "=": its first letter alone.
void applyBareOption(SolveSpec &spec, char letter)
{
    // These letters are a separate table from the KEY=VALUE keys: a bare S sets ignoreArma while
    // S=... concerns simulation, and a bare T means static while T=... picks the terminal
    // condition.
    switch (letter) {
    case 'D':
        spec.dynamic = 1;
        spec.interactions = 1;
        break;
    case 'T':
        spec.dynamic = 0;
        spec.interactions = 1;
        break;
    case 'F':
        spec.dynamic = 0;
        spec.interactions = 0;
        break;
    case 'E':
        spec.solverCode = solverGaussSeidel;
        spec.extendedSearch = 1;
        break;
    case 'N':
        spec.stopOnMissing = 1;
        break;
    case 'S':
        spec.ignoreArma = 1;
        break;
    default:
        break;
    }
}

// One KEY=VALUE option; false when it is refused (error set).
bool applyValueOption(SolveSpec &spec, DeferredOptions &deferred, const vstring &option)
{
    // The option must not be empty here; applyOptions skips empty ones before calling.
    const char key = option.view().front();
    const vstring value = option.textAfterEquals();
    // An empty value yields a null letter, which matches no accepted letter and is neither digit
    // nor alphabetic, so "D=" or "S=" ends in the refusal at the bottom.
    const char letter = value.isEmpty() ? '\0' : value.view().front();
    // Writes the field only when the letter matches one of the two, so a refused value leaves the
    // setting as it was.
    const auto flagOf = [&](char on, char off, int &field) {
        if (letter != on && letter != off)
            return false;
        field = letter == on ? 1 : 0;
        return true;
    };
    // Leaving the switch by break means a bad value and reaches badOption; accepted values return
    // true directly. C and M return false themselves because they set their own error codes.
    switch (key) {
    case 'A':
        if (letter != 'T' && letter != 'F')
            break;
        deferred.alternate = letter;
        return true;
    case 'B': {
        const double x = toNumber(value.view());
        if (isNA(x) || !(x > 0.0001 && x < 0.9999))
            break;
        // The option gives the interval level but the tail is stored: B=0.9 stores about 0.1.
        spec.tailProbability = 1 - x;
        return true;
    }
    case 'C': {
        const double x = toNumber(value.view());
        if (isNA(x) || !(x >= 1e-15 && x < 0.2)) {
            setErrorCode(errConvergenceRange);
            return false;
        }
        spec.convergence = x;
        return true;
    }
    case 'D':
        if (letter == 'D') {
            spec.dynamic = 1;
            spec.interactions = 1;
        } else if (letter == 'S' || letter == 'T') {
            spec.dynamic = 0;
            spec.interactions = 1;
        } else if (letter == 'F') {
            spec.dynamic = 0;
            spec.interactions = 0;
        } else {
            break;
        }
        return true;
    case 'E':
        if (!flagOf('T', 'F', spec.initExcludedFromActuals))
            break;
        return true;
    case 'G':
        if (letter == 'N') {
            spec.roundResults = 0;
            return true;
        }
        if (std::isdigit(static_cast<unsigned char>(letter))) {
            // The first character only selects the numeric form; the whole value is converted, so
            // G=12 gives 12 digits, while G=0 and G=2.5 are refused.
            const int digits = positiveInteger(value);
            if (digits == 0)
                break;
            spec.roundResults = 1;
            spec.roundDigits = digits;
            return true;
        }
        break;
    case 'I':
        if (!flagOf('A', 'P', spec.startFromActuals))
            break;
        return true;
    case 'M': {
        const int n = positiveInteger(value);
        if (n == 0) {
            setErrorCode(errIterationRange);
            return false;
        }
        spec.maxIterations = n;
        return true;
    }
    case 'N':
        if (!flagOf('T', 'F', spec.stopOnMissing))
            break;
        return true;
    case 'O':
        if (letter == 'G' || letter == 'E') {
            spec.solverCode = solverGaussSeidel;
            spec.extendedSearch = letter == 'E' ? 1 : 0;
        } else if (letter == 'N' || letter == 'M') {
            spec.solverCode = solverNewton;
            spec.extendedSearch = letter == 'M' ? 1 : 0;
        } else {
            break;
        }
        return true;
    case 'R': {
        const int n = positiveInteger(value);
        if (n == 0)
            break;
        spec.repetitions = n;
        return true;
    }
    case 'S':
        // Any letter is accepted here; applyDeferred decides what it means.
        if (!std::isalpha(static_cast<unsigned char>(letter)))
            break;
        deferred.stochastic = letter;
        return true;
    case 'T':
        if (letter == 'U')
            spec.terminalCondition = 0;
        else if (letter == 'L')
            spec.terminalCondition = 1;
        else if (letter == 'D')
            spec.terminalCondition = 2;
        else if (letter == 'G')
            spec.terminalCondition = 3;
        else
            break;
        return true;
    case 'Z': {
        // The letter N is tested before the numeric conversion, and it keeps the stored threshold
        // while switching its use off.
        if (letter == 'N') {
            spec.zeroSmall = 0;
            return true;
        }
        const double x = toNumber(value.view());
        if (isNA(x) || !(x > 1e-150 && x < 0.1))
            break;
        spec.zeroSmall = 1;
        spec.zeroThreshold = x;
        return true;
    }
    default:
        return true; // a key outside the table is passed over
    }
    badOption(option);
    return false;
}

// The A and S options' effect on the stochastic flag and the tracking grid.
void applyDeferred(SolveSpec &spec, const DeferredOptions &deferred)
{
    auto &grid = spec.trackGrid;
    if (deferred.alternate != '\0')
        grid[trackRowAlternate + trackMean] = deferred.alternate == 'T' ? 1 : 0;
    // Only D turns simulation off. Without an S option the flag keeps its present value.
    if (deferred.stochastic != '\0')
        spec.stochastic = deferred.stochastic == 'D' ? 0 : 1;
    // A deterministic solve leaves the rest of the grid alone; only the alternate mean cell may
    // have changed by now.
    if (spec.stochastic == 0)
        return;
    char tracking = deferred.stochastic;
    // With only an A option, the letter is rebuilt from the active row so that the writes below
    // reproduce that row: deviation on and bounds off gives S, which sets 1 and 0 again.
    if (tracking == '\0') {
        const bool stdDev = grid[trackRowActive + trackStdDev] != 0;
        const bool bounds = grid[trackRowActive + trackBounds] != 0;
        tracking = stdDev && bounds ? 'A' : stdDev ? 'S' : bounds ? 'B' : 'M';
    }
    // A letter other than A, S or B, such as M, clears both cells and leaves the mean alone.
    grid[trackRowActive + trackStdDev] = tracking == 'A' || tracking == 'S' ? 1 : 0;
    grid[trackRowActive + trackBounds] = tracking == 'A' || tracking == 'B' ? 1 : 0;
    // Read from the grid rather than from the option, so an S option alone follows the alternate
    // setting already stored.
    const int alternate = grid[trackRowAlternate + trackMean];
    grid[trackRowDeviations + trackMean] = alternate;
    // Both rows mirror the active row when alternate is on and are cleared otherwise. From the
    // default grid, A=T with S=A ends with all nine cells at 1; S=A alone gives 1 1 1 for the
    // active row and zeros below.
    for (const int row : {trackRowAlternate, trackRowDeviations}) {
        grid[row + trackStdDev] = alternate ? grid[trackRowActive + trackStdDev] : 0;
        grid[row + trackBounds] = alternate ? grid[trackRowActive + trackBounds] : 0;
    }
}

} // namespace

SolveSpec *SolveSpec::copy(SolveSpec *target) const
{
    if (!target)
        return new SolveSpec(*this);
    *target = *this;
    return target;
}

// With the default settings this gives 7, 1e-7 and 1; with both flags off it gives -1, 1e-150 and
// 0.
int SolveSpec::roundingSettings(int &digits, double &threshold) const
{
    digits = roundResults ? roundDigits : -1;
    threshold = zeroSmall ? zeroThreshold : 1e-150;
    return roundResults || zeroSmall ? 1 : 0;
}

bool SolveSpec::applyOptions(std::span<const vstring> options)
{
    // An error pending from before the call refuses the whole list with no setting changed.
    if (errorPending())
        return false;
    DeferredOptions deferred;
    for (const vstring &option : options) {
        if (option.isEmpty())
            continue;
        if (option.view().find('=') == std::string_view::npos)
            applyBareOption(*this, option.view().front());
        else if (!applyValueOption(*this, deferred, option))
            return false;
        // Catches an error that became pending even though the option itself was accepted.
        if (errorPending())
            return false;
    }
    // Without an A or S option the grid must stay untouched, since applyDeferred would rewrite its
    // lower rows whenever the stochastic flag is already on.
    if (deferred.alternate != '\0' || deferred.stochastic != '\0')
        applyDeferred(*this, deferred);
    return true;
}

} // namespace zolvin
