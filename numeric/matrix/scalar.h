// scalar.h: `Scalar`, the named object holding one number, and the ring of temporary scalars
// through which the statement evaluator passes its intermediate results.
#pragma once

#include "core/objects/nobject.h"

namespace zolvin {

// A named workfile object holding one double (type code 35, type name
// "SCALAR"). Its block holds only the named-object header room; the value is a
// member. Commands assign it, expressions read it, statistics of two vectors
// return one; its window is the status line. Owned by its workfile once named,
// else by whoever made it. The members of the temporary ring (below) are never
// named and never entered into a workfile.
class Scalar : public nobject {
public:
    // A scalar holding the value. While an error is pending the value is not
    // stored and the scalar holds NA (callers discard such objects).
    explicit Scalar(double value = 0.0);
    // A new scalar with the other's value (the copy made when a temporary
    // must outlive the ring); NA while an error is pending. The header is
    // that of a new unnamed object.
    Scalar(const Scalar &other);
    // A ring member leaves its slot empty when destroyed (see the ring).
    ~Scalar() override;

    // --- Named-object operations ---
    int typeCode() const override; // 35
    // A new scalar with the same value, finished by the named-object copy rule
    // with the given name (`nobject::finishCopy`); null while an error is
    // pending or when the name is not taken.
    nobject *copy(const vstring &newName) override;
    // The status line shows "Scalar " + name + " = " + the value as the
    // fixed-width formatter writes it with spec 0 ("%.12g", NA as "NA"),
    // painted at once. Answers null (a scalar opens no window).
    ObjectWindow *show(viewObject *view, int flag) override;

    // --- The value ---
    double value() const { return value_; }
    // Stores the value and nothing else: a caller that changes a named scalar
    // marks it modified (`markModified`).
    void setValue(double value) { value_ = value; }

private:
    double value_ = 0.0; // any double, NA included
};

// --- The ring of temporary scalars ---
//
// The statement evaluator produces many scalar intermediate results; a ring of
// scalars, built on first use with values 0.0, serves them without allocation.
//
// Lifetime rule: a temporary handed out by `acquireTemporaryScalar` stays
// valid, with its value, until ten further acquisitions. A caller that keeps
// one longer either copies it (`Scalar(const Scalar &)`; the command layer
// does so for every result it keeps as an argument, testing with
// `isTemporaryScalar`) or holds it with `addReference` and lets go with
// `releaseObject`. The ring members are shared objects whose count holds one
// reference for the ring itself; a member that someone holds is skipped by
// the cursor, so a held scalar is never silently reused. When all members are
// held the ring grows by one scalar for good (never in ordinary evaluation),
// and reuse then comes round after as many acquisitions as it has members. A ring
// member must never be destroyed by a caller (`delete`, or `releaseObject`
// without a matching `addReference`); should it happen, its slot is rebuilt
// at the next acquisition instead of being reused. The ring is process-wide
// and unprotected: only the command thread evaluates expressions. It is
// destroyed at program end if it was ever built.

// Number of scalars in the ring.
inline constexpr int temporaryScalarCount = 10;

// With base set: the first scalar of the ring (building the ring when needed),
// its value untouched. Otherwise the next free scalar at the cursor receives
// the value and is returned, and the cursor moves past it, wrapping after the
// last: ten acquisitions with nothing held give ten different scalars and the
// eleventh is the first again. Null only when memory runs out (error 4).
Scalar *acquireTemporaryScalar(double value, bool base = false);
// True when the object is one of the scalars of the ring.
bool isTemporaryScalar(const object *obj);

// The matrix layer's start-up call for scalars: installs the scalar maker the
// core's samples use for "@OBS" and the like (`setScalarMaker`: a new `Scalar`
// owned by the caller) and the object core's scalar hook (the value of a
// `Scalar`; error 500 for an object of another class). Called at start-up,
// and by tests.
void installScalarServices();

} // namespace zolvin
