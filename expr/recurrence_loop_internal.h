// recurrence_loop_internal.h: `RecurrenceLoop`, series generation of a formula that reads its own
// target at earlier observations and is linear in it (Y = X + 0.9*Y(-1)), as one compiled loop
// over the sample's runs.
#pragma once

#include "core/text/na.h"
#include "expr/rpn_equation.h"

#include <climits>
#include <vector>

namespace zolvin {

class sample;

// The operations of a recurrence's spine (see `RecurrenceLoop`).
enum class RecurrenceStepKind { readTarget, add, subtract, subtractFrom, multiply, divide, negate };

// The recurrence road of series generation for one bound equation. The code
// is read once (`plan`) into two parts: the pieces free of the target, which
// are evaluated a strip at a time before the observations of the strip (a
// series or a constant read where it lies, anything else through the strip
// evaluator), and the spine, the operations whose operands hold a value of
// the target; the spine then runs observation by observation over the
// strip, reading the target's values just written. Every operation is the
// one the interpreter performs, on the same operands in the same order, and
// each observation's error is the first the interpreter would meet there, so
// values and errors equal those of `evaluateRpnAt` one observation at a
// time. Never changes the code; holds no data of its own beyond one strip.
class RecurrenceLoop {
public:
    explicit RecurrenceLoop(RPNequation &equation) : equation_(equation) {}
    RecurrenceLoop(const RecurrenceLoop &) = delete;
    RecurrenceLoop &operator=(const RecurrenceLoop &) = delete;

    // Whether the bound equation, written into the series whose storage is
    // cells at the lag, is a recurrence the loop serves, and if so reads its
    // plan: every reference to that storage lies at least one observation
    // before the cell written, and its values enter only through +, -,
    // negation, a product with a term free of the target or a division by
    // such a term; the code has no random draw, ARMA term, add factor or
    // subexpression slot. False otherwise (a lead or the cell itself, Y(-1)^2,
    // LOG(Y(-1)), Y(-1)*Y(-2), a divisor holding the target), also when memory
    // runs out; the error state is not touched.
    bool plan(const double *cells, int lag);
    // Writes the value of every observation of first .. last that the sample
    // includes into cells at the plan's lag, in increasing order, the errors
    // of observations appended to errors in observation order, the busy-time
    // pump run after each 65,536 observations of the range as the
    // observation-by-observation road runs it. False with the error pending
    // on a user break or when memory runs out; the observations written keep
    // their values.
    [[nodiscard]] bool run(const sample &smpl, int first, int last, double *cells,
                           std::vector<ObservationError> &errors);
    // While false, `plan` answers false for every code: the tests compare the
    // loop with the observation-by-observation road through it.
    static inline bool enabled = true;

private:
    using StepKind = RecurrenceStepKind;
    enum class OperandKind { constant, series, piece };

    // An operand free of the target: a code piece's positions and how it is read.
    struct FreeOperand {
        OperandKind kind = OperandKind::constant;
        int begin = 0;            // first instruction position of the piece
        int end = 0;              // one past its last
        int member = 0;           // series: the series member
        double constant = 0.0;    // constant: its value during the run
        double *buffer = nullptr; // one strip, where the values do not lie ready
    };
    // One spine operation. Binary steps combine the spine's top value v with
    // the free operand f (subtract: v - f, subtractFrom: f - v, divide: v / f)
    // or, without an operand, the two top values (subtract: below - top,
    // subtractFrom: top - below).
    struct Step {
        StepKind kind = StepKind::readTarget;
        int operand = -1;               // the free operand; -1 for none
        int offset = 0;                 // readTarget: the cell read is obs + offset
        int length = 0;                 // readTarget: cells of the target's binding
        int position = 0;               // instruction position (the order of errors)
        bool onTerm = false;            // works on the second spine value, not the first
        bool adjacent = false;          // readTarget: the cell the observation before wrote
        int pairCode = 0;               // the step as `runPair` dispatches it
        const double *values = nullptr; // this strip: the operand at position i * stride
        int stride = 0;                 // 0 for a constant operand, 1 for a strip
    };

    // The plan's analysis; false when the code is no recurrence of the loop.
    bool readCode(const double *cells, int lag);
    // Makes the operand for the free code begin .. end - 1; its index.
    int addOperand(int begin, int end);
    // The values of every operand over the strip, and the first error of
    // each observation; false with a user break or out of memory pending.
    [[nodiscard]] bool prepareStrip(int start, int length);
    // Notes an error of instruction position at strip position i when no
    // earlier one is noted there; record -1 is a division by zero.
    void noteError(int i, int position, int record);
    // The spine over the strip's observations, written at the lag: a chain
    // of the given kinds of step, compiled for them; a spine holding at most
    // two values at a time, in two registers; any spine, on a stack.
    template <StepKind... Kinds> void runChainOf(int start, int length, double *cells) const;
    void runPair(int start, int length, double *cells) const;
    void runTree(int start, int length, double *cells) const;
    using Routine = void (RecurrenceLoop::*)(int start, int length, double *cells) const;
    // The routine that serves the plan's spine.
    Routine chooseRoutine() const;
    // The first spine value of a read at strip position i.
    double readValue(const Step &read, int start, int i, const double *cells, double previous) const
    {
        if (read.adjacent && i > 0)
            return previous;
        const long long at = static_cast<long long>(start) + i + read.offset;
        return at >= 0 && at < read.length ? cells[at] : naValue;
    }
    // The strip's errors into errors in observation order.
    void collectErrors(int start, int length, std::vector<ObservationError> &errors) const;

    RPNequation &equation_;
    int lag_ = 0;                       // the target's lag: observation obs writes cell obs + lag_
    bool chain_ = false;                // the spine is one read and single-operand steps
    bool pair_ = false;                 // the spine holds at most two values at a time
    Routine routine_ = nullptr;         // the loop that serves the spine
    std::vector<FreeOperand> operands_; // in the order the spine takes them
    std::vector<Step> steps_;           // the spine in code order
    std::vector<double> buffers_;       // one strip per operand that needs one
    std::vector<ObservationError> candidates_; // the pieces' errors in this strip
    bool stripHasErrors_ = false;              // an error is noted in this strip
    int firstPosition_[stripLength] = {};      // per position: the first error's position; INT_MAX
    int firstRecord_[stripLength] = {};        // its entry of candidates_; -1 division by zero
};

} // namespace zolvin
