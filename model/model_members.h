// model_members.h: the member list of a model: `ModEqSpec`, its members `ModNode` (one per line of
// the specification) and the equations they hold, `EqNode`, with the model settings of each.
#pragma once

#include "core/text/na.h"
#include "core/text/vstring.h"
#include "expr/rpn_equation.h"
#include "model/model_variable_context.h"

#include <memory>
#include <vector>

namespace zolvin {

class ModNode;
class ModSeries;
class coefficient;
class sample;
class TextObject;

// Kinds of members (`ModNode::kind`): a link carries the linked object's type
// code (3 equation, 8 model, 9 system, 10 VAR, any other type its own code).
inline constexpr int memberInline = 6;
inline constexpr int memberAddFactorLine = 67;
inline constexpr int memberInnovationLine = 68;
inline constexpr int memberComment = 69;
inline constexpr int memberError = 70;
// The most equations a model holds.
inline constexpr int modelEquationLimit = 30000;

// The pending error's message without the command it arose in (a member
// keeps it beyond the command); the error state is cleared.
vstring takeMemberErrorMessage();

// One equation of a model member: the compiled equation and its model
// settings. Owned by its member; the equation's model context points back
// here, and so does the equation link of its endogenous and add-factor
// variables while the member list is compiled. Variables are the model's.
class EqNode final : public ModelEquationContext, public ModelEquationLink {
public:
    // Inline (source type 6, stamp 0), no variables, add-factor type 1, no
    // number, innovation and estimated standard errors NA.
    explicit EqNode(ModNode *owner);
    ~EqNode() override;
    EqNode(const EqNode &) = delete;
    EqNode &operator=(const EqNode &) = delete;

    // --- What the interpreter reads (ModelEquationContext) ---
    // addFactorType while an add factor is attached, else 0.
    int addFactorKind() const override;
    // `addFactorValue`.
    double addFactorAt(int obs) const override;
    // `currentInnovation`.
    double equationShift() const override;
    bool inRecursiveBlock() const override { return recursive != 0; }
    // The add factor's value at the observation; 0 while an error is pending,
    // without an add factor or where it is NA.
    double addFactorValue(int obs) const;
    // The equation's innovation in the current draw of a stochastic solve:
    // the innovation vector's element at the innovation index; 0 without an
    // index or a vector (every deterministic solve).
    double currentInnovation() const
    {
        return innovationIndex >= 0 && innovations ? innovations[innovationIndex] : 0.0;
    }
    // The linked equation's coefficient vector (its draws and estimates);
    // null for an inline equation.
    coefficient *simulationCoef() const;
    bool hasSimulationCoef() const { return simulationCoef() != nullptr; }
    // A new draw of the linked coefficients (the vector's answer: -1 when it
    // cannot draw); back to the estimates.
    int drawCoefficients();
    void restoreCoefficients();

    // --- What its variables read (ModelEquationLink) ---
    bool isTracked() const override { return tracked != 0; }
    int number() const override { return equationNumber; }
    const sample *exclusionSample(int row) const override;

    // "@ADD" + "(V)" / "(N)" / nothing by type + " " + endogenous + "  " +
    // add factor; empty without an add factor or an endogenous variable.
    vstring addFactorLine() const;
    // The exclusion samples and ARMA history go; no innovation index.
    void releaseSolveState();
    // A zeroed ARMA history of max(largest AR lag, largest MA lag) + 1 rows
    // for an equation with ARMA terms; none otherwise.
    void remakeArmaHistory();
    // The expanded ARMA values from the (possibly drawn) coefficients and a
    // zeroed history: each repetition starts from zero past innovations.
    void restartArmaHistory();
    // In a dynamic stochastic solve: the period's draw e of the equation
    // becomes u = e + sum phi(k) u(t - lag k) + sum theta(k) e(t - lag k)
    // over the expanded AR and MA terms, read from the history, which then
    // moves on one period. Nothing without an innovation index or history.
    void filterArmaInnovation();

    ModNode *owner;                            // the member holding the equation
    vstring sourceName;                        // the linked object; empty inline
    int sourceType = memberInline;             // its type code; 6 inline
    std::int64_t sourceStamp = 0;              // its estimation time when read; 0 inline
    RPNequation equation;                      // compiled; model context this node
    ModSeries *endogenous = nullptr;           // the variable it determines; the model's
    int identity = 0;                          // 1: never stochastic
    int tracked = 0;                           // the solution is kept in result series
    int traced = 0;                            // written to the trace output
    int equationNumber = -1;                   // position in the compiled array; < 0 before
    int addFactorType = 1;                     // 1 intercept shift, 2 variable shift, 0 not applied
    ModSeries *addFactor = nullptr;            // the add-factor variable; null when none
    std::unique_ptr<sample> excludeSamples[2]; // of the first and second scenario; solve time
    int innovationIndex = -1;                  // in the innovation vector; -1 none
    double *innovations = nullptr;             // the stochastic solve's vector; null otherwise
    // Per lag row (row 0 unused): the past filtered innovation u and the past
    // raw draw e; empty without ARMA terms or outside a dynamic stochastic solve.
    std::vector<double> armaHistory;
    double innovationSD = naValue; // in use
    double estimatedSE = naValue;  // of the source estimate; NA inline
    int recursive = 0;             // 1: in a recursive block of the solver
};

// One member of a model: a line of its specification (inline equation,
// link, comment, transient "@ADD"/"@INNOV" line or error member) with the
// equations it contributes, owned in source order.
class ModNode {
public:
    ModNode() = default;
    ModNode(const ModNode &) = delete;
    ModNode &operator=(const ModNode &) = delete;

    // Every endogenous and add-factor variable of the equations back to kind
    // 100; the equations are deleted (with remove) or handed back.
    std::vector<std::unique_ptr<EqNode>> dropEquations();
    // Deletes the equations (variables left as they are) and empties the text.
    void clear();
    // The description: the dependent variables' written texts joined with
    // ", ", then, when there are others, "  =  F( " and the other variables
    // in first-seen order joined with ", " and " )"; all lower case.
    void buildDescription();
    // The list row of the equations view: kind out, the name column and the
    // detail (cut to detailSize - 1 characters, " .." when longer).
    void listRow(vstring &name, int &kindOut, vstring &detail, int detailSize) const;
    // Red for an error member, else 0 (the window-text colour).
    int textColour() const;
    // The lines that re-create the member (only its "@ADD" lines with
    // addFactorLinesOnly).
    std::vector<vstring> writeLines(bool addFactorLinesOnly) const;
    // The member holds a link (an object type code other than 6, 67-70).
    bool isLink() const;

    vstring text;        // the line as stored
    vstring errorText;   // the message of an error member
    vstring description; // built after a successful read
    vstring linkName;    // a link's object name as written; empty otherwise
    std::vector<std::unique_ptr<EqNode>> equations; // in source order
    int kind = memberComment;
};

// A model's members in source order, not sorted, with the counts the last
// build of the compiled equation array set.
class ModEqSpec {
public:
    int count() const { return static_cast<int>(members_.size()); }
    ModNode *at(int i) const;
    // Appends the member and moves it to the position (past the end: last);
    // answers it.
    ModNode *insertAt(int position, std::unique_ptr<ModNode> member);
    // Takes the member out of the list; null when absent.
    std::unique_ptr<ModNode> remove(const ModNode *member);
    // The first member whose text is ":" + name (the ":" added when missing),
    // without regard to case; -1 when none.
    int findLink(const vstring &name) const;
    int indexOf(const ModNode *member) const;
    void clear() { members_.clear(); }

    int equationCount = 0; // in the compiled equation array
    int errorCount = 0;    // error members

private:
    std::vector<std::unique_ptr<ModNode>> members_;
};

} // namespace zolvin
