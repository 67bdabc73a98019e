// scalar_program.h: `ScalarProgram`, a bound equation read once into a compact program for
// evaluating it one observation at a time, again and again, as a model's solvers do.
#pragma once

#include <cstdint>
#include <vector>

namespace zolvin {

class RPNequation;

// The code of a bound equation turned into steps with the data they read
// resolved: each series reference its data and lag, each
// coefficient element its address, and an operator whose right operand is a
// series, a constant or an element taking it in the same step. The value at
// an observation comes from the same operations on the same operands in the
// same order as `evaluateRpnAt`, so the two give the same bits.
//
// The program serves the observations at which every series reference lies
// inside its series; elsewhere, and at an observation where an operator or
// function meets an error, `evaluate` answers what `evaluateRpnAt` answers
// (which raises the error). Code with what the program does not take (random
// draws, dates, subexpression slots, ARMA terms, functions of the numerical
// library or of three or more arguments) builds no program: `evaluate` then
// always goes through the interpreter.
//
// The program holds the equation's bound pointers: build it again after the
// equation is bound again, and after its model context's add factor,
// innovations or add-factor switch change.
class ScalarProgram {
public:
    // Reads the bound equation. With contextTermsVanish the caller vouches
    // that the model context's add-factor instructions add 0 at every
    // observation (no add factor, no equation shift). With a shift (and
    // contextTermsVanish false) the caller vouches that the context has no
    // add factor and that its equation shift is the value at that address at
    // every evaluation: the add-factor instructions read it there. False (no
    // program) when the code holds an instruction the program does not take.
    bool build(const RPNequation &equation, bool contextTermsVanish, const double *shift = nullptr);
    // Drops the program.
    void clear();
    bool ready() const { return !steps_.empty(); }

    // The value of the equation at the observation, as `evaluateRpnAt` gives
    // it. The caller has no error pending; the equation is the one built from.
    double evaluate(RPNequation &equation, int obs) const;

    // The steps the program holds (0 without a program), for tests.
    int stepCount() const { return static_cast<int>(steps_.size()); }

    // Step kinds (internal to the program; public for its tables).
    enum Kind : std::int32_t;

private:
    struct Step {
        std::int32_t kind = 0;
        std::int32_t operand = 0; // a series' lag; an opcode; an @COEF index; the trend offset
        union {
            const double *data; // a series (operand its lag) or an element
            double constant;
        };
        double factor = 0.0; // the constant of a product step
        Step() : data(nullptr) {}
    };

    // `build` without the clearing on failure.
    bool readSteps(const RPNequation &equation, bool contextTermsVanish, const double *shift);

    std::vector<Step> steps_;
    int depth_ = 0;    // value-stack entries below the top the program needs
    int firstObs_ = 0; // the observations at which every series read lies inside its series
    int lastObs_ = -1;
};

} // namespace zolvin
