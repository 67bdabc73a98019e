// sample_services.h: what samples ask of the higher layers: the current workfile, the expression
// compiler, the command interpreter and scalar objects, each installed at start-up.
#pragma once

#include "core/text/vstring.h"

#include <memory>

namespace zolvin {

class nobject;
class object;
class sample;

// The current workfile as samples see it: its observation count, its current
// sample (whose date record is the workfile's), its named objects and its
// modified flag. The workfile layer installs its implementation; the defaults
// answer as a program without an open workfile.
class SampleContext {
public:
    virtual ~SampleContext() = default;

    // The current workfile's number of observations. Default: 0.
    virtual int observationCount();
    // The current workfile's current sample. Default: null (no workfile).
    virtual sample *currentSample();
    // The object of that name in the current workfile when it passes the type
    // filter (0 any type, 1 samples, 44 series ...); null when there is none.
    // An expected miss: no error is set. Default: null.
    virtual nobject *findObject(const vstring &name, int typeFilter);
    // Sets the current workfile's modified flag. Default: nothing.
    virtual void markWorkfileModified();
};

// The installed context (the defaults until the workfile installs its own).
SampleContext &sampleContext();
// Installs a context; the caller keeps it alive while installed. Null
// restores the defaults.
void installSampleContext(SampleContext *context);

// A compiled expression as samples use it for IF conditions: compiled once
// against a sample text, bound to its data, then evaluated at each
// observation. The expression layer implements it (its `RPNequation`) and
// installs a factory; without one every compilation fails with error 950
// "Sample condition is not available in this version".
class CompiledExpression {
public:
    virtual ~CompiledExpression() = default;

    // Compiles the text. Nothing while an error is pending or when the text is
    // empty. The text is cut in place before its first apostrophe (a comment)
    // and trimmed; that is the text the expression keeps. While compiling,
    // sampleText stands as the sample of the whole-sample statistics inside
    // the expression (such as a mean). Syntax errors and unknown names stay
    // pending; answers false then.
    [[nodiscard]] virtual bool compileWithSample(vstring &text, int flags,
                                                 const vstring &sampleText) = 0;
    // The largest lag the expression reads: the negative of the most negative
    // shift among its series (X(-2) gives 2); 0 without lags.
    virtual int largestLag() const = 0;
    // Caches the data of the series and objects it refers to; called once after
    // compiling and before evaluating. False with the error pending on failure.
    [[nodiscard]] virtual bool bindData() = 0;
    // Computes the whole-sample statistics once before an observation loop.
    // False with the error pending on failure.
    [[nodiscard]] virtual bool evaluateStatistics() = 0;
    // The value at one observation; NA where undefined. An error met on the way
    // stays pending for the caller.
    virtual double evaluateAt(int obs) = 0;
};

// Makes an empty expression of the expression layer.
using ExpressionFactory = std::unique_ptr<CompiledExpression> (*)();
// Installs the factory; null removes it.
void setExpressionFactory(ExpressionFactory factory);
// A new expression from the installed factory. Without a factory the answer
// is an expression whose compilation sets error 950 "Sample condition"; never
// null.
std::unique_ptr<CompiledExpression> makeExpression();

// Runs a command line through the command interpreter with an object as the
// context, so that a command such as SMPL acts on that object; errors stay
// pending. Installed by the command layer.
using CommandInContextRunner = bool (*)(const vstring &commandText, nobject &context);
// Installs the runner; null removes it.
void setCommandInContextRunner(CommandInContextRunner runner);
// Runs the command through the installed runner. Without one: error 950
// "Object commands", false.
[[nodiscard]] bool executeCommandInContext(const vstring &commandText, nobject &context);

// Makes a new scalar object holding a value. Installed by the matrix layer.
using ScalarMaker = object *(*)(double value);
// Installs the maker; null removes it.
void setScalarMaker(ScalarMaker maker);
// A new scalar object owned by the caller. Without a maker: error 950
// "Scalars", null.
object *makeScalarObject(double value);

} // namespace zolvin
