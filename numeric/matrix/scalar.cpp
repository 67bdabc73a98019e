// scalar.cpp: the scalar object and the ring of temporary scalars.
#include "numeric/matrix/scalar.h"

#include "core/app/shell_services.h"
#include "core/dates/sample_services.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zolvin {

namespace {

// The ring of temporary scalars. Its members are shared objects: the ring
// holds one reference to each, so a member whose count is above 1 is held by
// a caller and is passed over. A slot whose member was destroyed from outside
// is null and is rebuilt when the cursor reaches it.
class TemporaryRing {
public:
    // Builds the ten members here, so that the object allocator (used by the
    // first member) is set up before the ring and outlives it.
    TemporaryRing()
    {
        slots_.reserve(temporaryScalarCount + 1);
        for (int i = 0; i < temporaryScalarCount; ++i)
            slots_.push_back(makeMember());
        active_ = this;
    }
    ~TemporaryRing()
    {
        active_ = nullptr;
        for (Scalar *&member : slots_)
            delete std::exchange(member, nullptr);
    }
    TemporaryRing(const TemporaryRing &) = delete;
    TemporaryRing &operator=(const TemporaryRing &) = delete;

    // The ring while it exists; null before the first acquisition and after shut-down.
    static TemporaryRing *active() { return active_; }

    Scalar *first()
    {
        if (!slots_[0])
            slots_[0] = makeMember();
        return slots_[0];
    }

    // The next member that nobody holds, from the cursor on.
    Scalar *next(double value)
    {
        const std::size_t size = slots_.size();
        for (std::size_t step = 0; step < size; ++step) {
            const std::size_t at = (cursor_ + step) % size;
            if (!slots_[at])
                slots_[at] = makeMember();
            Scalar *member = slots_[at];
            if (!member)
                return nullptr;
            if (member->referenceCount() > 1)
                continue;
            cursor_ = (at + 1) % size;
            member->setValue(value);
            return member;
        }
        // Every member is held: one more, placed after the others.
        Scalar *member = makeMember();
        if (!member)
            return nullptr;
        slots_.push_back(member);
        cursor_ = 0;
        member->setValue(value);
        return member;
    }

    bool contains(const object *obj) const
    {
        return std::find(slots_.begin(), slots_.end(), obj) != slots_.end();
    }

    // A member destroyed from outside leaves its slot.
    void forget(const Scalar *member)
    {
        std::replace(slots_.begin(), slots_.end(), const_cast<Scalar *>(member),
                     static_cast<Scalar *>(nullptr));
    }

private:
    // A shared scalar holding 0.0 with the ring's reference; null when memory ran out.
    static Scalar *makeMember()
    {
        auto *member = new Scalar();
        if (!member->data()) {
            delete member;
            return nullptr;
        }
        member->setValue(0.0);
        member->setShared(true);
        (void)member->addReference();
        return member;
    }

    static inline TemporaryRing *active_ = nullptr;
    std::vector<Scalar *> slots_; // the members; null for one destroyed from outside
    std::size_t cursor_ = 0;      // the slot the next acquisition tries first
};

TemporaryRing &temporaryRing()
{
    static TemporaryRing ring;
    return ring;
}

// The scalar maker of the samples: a new scalar owned by the caller.
object *makeScalar(double value)
{
    return new Scalar(value);
}

// The object core's scalar hook: the value of a `Scalar`.
class ScalarValues final : public ScalarHook {
public:
    double scalarValue(const object &scalar) override
    {
        if (const auto *held = dynamic_cast<const Scalar *>(&scalar))
            return held->value();
        setErrorWithText(errInternal, scalar.nameText(), "the object is not a scalar");
        return naValue;
    }
};

} // namespace

Scalar::Scalar(double value) : nobject(0)
{
    value_ = errorPending() ? naValue : value;
}

Scalar::Scalar(const Scalar &other) : Scalar(other.value_) {}

Scalar::~Scalar()
{
    if (TemporaryRing *ring = TemporaryRing::active())
        ring->forget(this);
}

int Scalar::typeCode() const
{
    return typeScalar;
}

nobject *Scalar::copy(const vstring &newName)
{
    if (errorPending())
        return nullptr;
    auto *duplicate = new Scalar(*this);
    if (errorPending()) {
        delete duplicate;
        return nullptr;
    }
    return finishCopy(*this, duplicate, newName);
}

ObjectWindow *Scalar::show(viewObject *view, int flag)
{
    // The status line is the scalar's view: what it shows is output.
    showStatusOutput("Scalar " + nameText() + " = " + formatNumberInField(value_, 0.0f));
    return nullptr;
}

Scalar *acquireTemporaryScalar(double value, bool base)
{
    TemporaryRing &ring = temporaryRing();
    return base ? ring.first() : ring.next(value);
}

bool isTemporaryScalar(const object *obj)
{
    const TemporaryRing *ring = TemporaryRing::active();
    return obj && ring && ring->contains(obj);
}

void installScalarServices()
{
    static ScalarValues values;
    setScalarMaker(&makeScalar);
    installScalarHook(&values);
}

} // namespace zolvin
