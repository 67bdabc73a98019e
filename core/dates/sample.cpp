// sample.cpp: samples: construction, the sample text, adjustments and observation access.
#include "core/dates/sample.h"

#include "core/app/shell_services.h"
#include "core/dates/sample_services.h"
#include "core/objects/expression_hook.h"
#include "core/objects/member_codes.h"
#include "core/objects/type_codes.h"
#include "core/objects/worker_pool.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zolvin {

namespace {

// The procedure SET of sample objects.
constexpr int procedureSet = 120;

// Flags the run scans test at once before they look at single flags.
constexpr int scanBlock = 64;

constexpr KeywordEntry sampleMembers[] = {
    {"@OBS", memberCodeObs, memberKindScalar},
    {nullptr, memberCodeUnknown, 0},
};

constexpr KeywordEntry sampleProcedures[] = {
    {"SET", procedureSet, 0},
    {nullptr, -1, 0},
};

// Index of the first word "IF" (any case, standing between blanks or the
// text's ends); -1 when there is none.
int findIfWord(std::string_view text)
{
    // Testing i + 1 < size rather than i < size - 1 keeps the unsigned arithmetic from wrapping
    // for an empty text.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (asciiUpper(text[i]) != 'I' || asciiUpper(text[i + 1]) != 'F')
            continue;
        const bool startsWord = i == 0 || isBlankChar(text[i - 1]);
        // A match that ends the text counts as a whole word too, so a bare "IF" is found at index
        // 0 while the letters inside "DIFF" are not.
        const bool endsWord = i + 2 == text.size() || isBlankChar(text[i + 2]);
        if (startsWord && endsWord)
            return static_cast<int>(i);
    }
    return -1;
}

// The part of a sample text before its condition: the text before the first
// word IF, or the whole text when there is none or it stands at the start.
std::string_view datePartOf(std::string_view text)
{
    const int at = findIfWord(text);
    // For "1990 2000 IF X>0" the word stands at index 10 and the result is "1990 2000 " with its
    // trailing blank; callers trim it or split it into words. An IF at index 0 gives the whole
    // text back, so a caller that must know whether a condition exists tests the index itself.
    return at > 0 ? text.substr(0, static_cast<std::size_t>(at)) : text;
}

// Characters that continue the offset of a date word.
bool isOffsetOperator(char c)
{
    return c == '*' || c == '+' || c == '-' || c == '/' || c == '^';
}

// A copy of the text in upper case.
vstring upperCased(const vstring &text)
{
    vstring copy;
    copy.assignUpperCase(text.text());
    return copy;
}

// Whether element index of a series is missing: NA or outside the series.
bool missingAt(std::span<const double> values, long long index)
{
    // The range test stands first so that the read behind it is never made with a bad index.
    return index < 0 || index >= static_cast<long long>(values.size()) ||
           isNA(values[static_cast<std::size_t>(index)]);
}

// One value an observation needs: a series read at the observation + offset.
struct Probe {
    // The address read is values + observation + offset. A member with shift -1 tested at an extra
    // lag of 2 has offset -3, so its first readable observation is 3.
    const double *values;
    std::int64_t size;   // of the series
    std::int64_t offset; // the member's shift less an extra lag
};

// Observations whose probes are tested together.
constexpr int probeBlock = 256;

// The top bit set exactly when the value is not finite (NA): an exponent with
// every bit set carries into the top bit when one exponent unit is added. Pure
// integer operations, so that a block of them vectorises.
inline std::uint64_t nonFiniteBit(double value)
{
    // For 1.0 the exponent field 0x3ff0... becomes 0x4000..., and the largest finite exponent
    // 0x7fe0... becomes 0x7ff0..., both with the top bit clear. Only 0x7ff0... reaches 0x8000....
    // The mask removes the sign first, so negative values do not set the bit by themselves.
    constexpr std::uint64_t exponentBits = 0x7ff0000000000000ULL;
    constexpr std::uint64_t exponentUnit = 0x0010000000000000ULL;
    // The lower exponent bits of the result are leftovers and carry no meaning; users of the
    // accumulated words must shift right by 63 before testing.
    return (std::bit_cast<std::uint64_t>(value) & exponentBits) + exponentUnit;
}

// Ors the not-finite bits of a block of values into missing; a whole block
// runs with its length known to the compiler.
void markNonFinite(const double *values, int length, std::uint64_t *missing)
{
    if (length == probeBlock) {
        for (int i = 0; i < probeBlock; ++i)
            missing[i] |= nonFiniteBit(values[i]);
        return;
    }
    // A shorter block (a sample of a hundred observations) in groups of a known length too.
    constexpr int group = 16;
    // The index is shared by both loops: with a length of 100 the groups cover 0 .. 95 and the
    // last loop handles 96 .. 99.
    int i = 0;
    for (; i + group <= length; i += group)
        for (int lane = 0; lane < group; ++lane)
            missing[i + lane] |= nonFiniteBit(values[i + lane]);
    for (; i < length; ++i)
        missing[i] |= nonFiniteBit(values[i]);
}

// Observations whose probes one thread of the worker pool tests at a time, and
// the fewest that are shared out at all.
constexpr std::int64_t probePart = 128 * probeBlock;
// That is 131072 observations, four parts of 32768; below this clearMissing does the work on the
// calling thread.
constexpr std::int64_t sharedProbeMinimum = 4 * probePart;

// Clears the flags of low .. high where a probe's value is missing, every
// probe inside its series there, a block of observations at a time, one
// probe after the other, over contiguous values; answers how many it cleared.
int clearMissingInside(std::span<const Probe> probes, std::int64_t low, std::int64_t high,
                       std::int16_t *flag)
{
    int count = 0;
    std::uint64_t missing[probeBlock];
    for (std::int64_t start = low; start <= high; start += probeBlock) {
        // The last block is cut at high, which is inclusive: low 0 and high 299 give blocks of 256
        // and 44.
        const int length = static_cast<int>(std::min<std::int64_t>(probeBlock, high - start + 1));
        std::fill(missing, missing + length, std::uint64_t{0});
        for (const Probe &probe : probes)
            markNonFinite(probe.values + (start + probe.offset), length, missing);
        // Most blocks have no missing value: one test in lanes passes them.
        std::uint64_t anyMissing = 0;
        // Or-ing all words keeps the top bit if one of them has it, so a single shift decides
        // whether the block needs the slower loop below.
        for (int i = 0; i < length; ++i)
            anyMissing |= missing[i];
        if (!(anyMissing >> 63))
            continue;
        // The flag is tested as well as the missing bit, so that an observation excluded earlier
        // is not counted a second time.
        for (int i = 0; i < length; ++i)
            if ((missing[i] >> 63) && flag[start + i]) {
                flag[start + i] = 0;
                ++count;
            }
    }
    return count;
}

// Clears the flags of from .. to where a probe's value is missing or lies
// outside its series; answers how many flags it cleared. Where every probe
// lies inside its series the values are tested a block of observations at a
// time, and long ranges in parts shared by the worker pool's threads, each
// part clearing its own flags.
int clearMissing(std::span<const Probe> probes, int from, int to, std::int16_t *flag)
{
    int count = 0;
    // Counts a flag only when it was still set. The two edge loops below may visit the same
    // observation when low and high have crossed, and this test keeps it from being counted twice.
    const auto clear = [&](std::int64_t obs) {
        if (flag[obs]) {
            flag[obs] = 0;
            ++count;
        }
    };
    std::int64_t low = from;
    std::int64_t high = to;
    for (const Probe &probe : probes) {
        // Narrows the range to observations where the probe's index stays within 0 .. size - 1.
        // With size 100 and offset -2, low becomes at least 2 and high at most 101; over all
        // probes the tightest bounds win.
        low = std::max(low, -probe.offset);
        high = std::min(high, probe.size - 1 - probe.offset);
    }
    // Outside low .. high some value lies outside its series.
    for (std::int64_t obs = from; obs <= to && obs < low; ++obs)
        clear(obs);
    // Starting at no less than from matters when a series ends before the range begins: high + 1
    // could then lie below from, even below zero.
    for (std::int64_t obs = std::max<std::int64_t>(high + 1, from); obs <= to; ++obs)
        clear(obs);
    // Zero or negative when no observation has all its probes inside their series; the two loops
    // above have then already cleared the whole range.
    const std::int64_t inside = high - low + 1;
    WorkerPool &pool = WorkerPool::shared();
    if (inside < sharedProbeMinimum || pool.participants() == 1)
        return count + (inside > 0 ? clearMissingInside(probes, low, high, flag) : 0);
    // Rounds up so that the remainder gets a part of its own: 131073 observations give 5 parts,
    // the last holding a single observation.
    const int parts = static_cast<int>((inside + probePart - 1) / probePart);
    // One counter per part, so that the threads never write to a common counter; they are added up
    // once run has returned.
    std::vector<int> cleared(static_cast<std::size_t>(parts), 0);
    pool.run(parts, pool.participants(), [&](int part, int) {
        // probePart is 64 bits wide, so the product is computed in 64 bits although part is an
        // int.
        const std::int64_t start = low + part * probePart;
        cleared[static_cast<std::size_t>(part)] =
            clearMissingInside(probes, start, std::min(high, start + probePart - 1), flag);
    });
    for (const int partCount : cleared)
        count += partCount;
    return count;
}

// One member of a series list, read once before an observation loop.
struct BoundMember {
    std::span<const double> values; // the series from observation 0
    int shift;                      // negative for a lag
    bool dependent;                 // the series of member 0 (equation variant)
};

// The members from .. to of a list (to clamped to the list).
std::vector<BoundMember> bindMembers(const SeriesColumnList &list, int from, int to)
{
    std::vector<BoundMember> members;
    // The upper end is clamped, so callers pass a large number such as 9999 to mean the rest of
    // the list.
    const int end = std::min(to, list.memberCount() - 1);
    // Member 0 is looked up even when from is greater than 0, because the dependent mark of later
    // members is decided against it.
    const std::span<const double> head =
        list.memberCount() > 0 ? list.memberValues(0) : std::span<const double>();
    for (int i = std::max(from, 0); i <= end; ++i) {
        const std::span<const double> values = list.memberValues(i);
        // Compares where the values lie and how many there are, not the shift. A lag of member 0's
        // series is therefore marked dependent as well.
        const bool dependent = values.data() == head.data() && values.size() == head.size();
        members.push_back({values, list.memberShift(i), dependent});
    }
    return members;
}

// Sixteen flags, and the sixteen stored bytes they are made from: flags move
// in blocks, since samples of millions of observations are set whole.
using FlagBlock = std::int16_t __attribute__((vector_size(32)));
using FlagBytes = std::uint8_t __attribute__((vector_size(16)));
// 32 bytes of 2-byte flags make 16 flags to a block, the same count as the bytes in FlagBytes;
// setFlags relies on the two matching.
constexpr int flagsPerBlock = static_cast<int>(sizeof(FlagBlock) / sizeof(std::int16_t));

// Sets the flags from .. to - 1 to value. Samples of millions of observations
// are filled whole on every load and SMPL: a block a store, not a flag.
void fillFlags(std::int16_t *flag, long long from, long long to, std::int16_t value)
{
    // Adding a scalar to a zero vector puts the value into each of the sixteen lanes.
    const FlagBlock block = FlagBlock{} + value;
    long long obs = from;
    // The copy through memcpy puts no alignment demand on flag + obs, so a fill may start at an
    // odd observation. With from 3 and to 40 two blocks cover 3 .. 34 and the loop below sets 35
    // .. 39.
    for (; obs + flagsPerBlock <= to; obs += flagsPerBlock)
        std::memcpy(flag + obs, &block, sizeof block);
    for (; obs < to; ++obs)
        flag[obs] = value;
}

// Whether the flags 0 .. n - 1 all equal value; sixteen compared at a time.
bool allFlagsAre(const std::int16_t *flag, int n, std::int16_t value)
{
    const FlagBlock block = FlagBlock{} + value;
    // Collects the exclusive-or of the flags with the wanted value; it stays zero only while each
    // lane matches exactly. A flag of 2 thus differs from 1, although isIncluded would accept it.
    FlagBlock differences = {};
    int obs = 0;
    for (; obs + flagsPerBlock <= n; obs += flagsPerBlock) {
        FlagBlock flags;
        std::memcpy(&flags, flag + obs, sizeof flags);
        differences |= flags ^ block;
    }
    // Folds the sixteen lanes into one value, to which the flags left over after the last whole
    // block are then added.
    std::int16_t different = 0;
    for (int lane = 0; lane < flagsPerBlock; ++lane)
        different |= differences[lane];
    for (; obs < n; ++obs)
        different |= static_cast<std::int16_t>(flag[obs] ^ value);
    return different == 0;
}

// The element count of a sample made for n observations (n < 0: the current workfile's).
int countFor(int n)
{
    // A negative n asks the sample context for the count, and the outer maximum keeps a negative
    // answer from reaching the size computation.
    return std::max(n < 0 ? sampleContext().observationCount() : n, 0);
}

// Bytes of the flags of n observations and the spare one.
std::size_t flagBytesFor(int n)
{
    // Widened to size_t before the addition and multiplication, so that a very large n does not
    // overflow int.
    return (static_cast<std::size_t>(n) + 1) * sizeof(std::int16_t);
}

} // namespace

// ---- Construction ------------------------------------------------------------------

sample::sample(int n, const basedate *dates) : nobject(flagBytesFor(countFor(n)))
{
    // The date structure must be in place before setAll, which writes the sample text through
    // obsText. Given dates win over those of the current sample; with neither, the base class
    // keeps its own initial state.
    if (dates) {
        static_cast<basedate &>(*this) = *dates;
    } else if (const sample *current = sampleContext().currentSample()) {
        static_cast<basedate &>(*this) = static_cast<const basedate &>(*current);
    }
    // Without a payload the count is set to 0, which keeps the flag loops and fills from touching
    // a null pointer.
    nobs_ = payload() ? countFor(n) : 0;
    setAll();
}

// Unlike the constructor above, a negative n means no observations here and the current workfile
// is not consulted. The frequency is set before setAll because the text depends on it.
sample::sample(int frequency, vstring &baseText, int n) : nobject(flagBytesFor(std::max(n, 0)))
{
    (void)setFrequency(frequency, baseText, 0);
    nobs_ = payload() ? std::max(n, 0) : 0;
    setAll();
}

// The payload is sized to the flags alone, and nobs_ is set before assign so that assign finds
// matching counts. The base copy takes the whole date structure, whereas assign leaves the
// target's scratchDate as it was.
sample::sample(const sample &other)
    : nobject(static_cast<std::size_t>(other.nobs_) * sizeof(std::int16_t)), basedate(other)
{
    nobs_ = payload() ? other.nobs_ : 0;
    if (payload())
        (void)assign(other);
}

sample::~sample() = default;

// ---- Operations of the named object ----------------------------------------------------

int sample::typeCode() const
{
    return typeSample;
}

// Answers @OBS from included_ as it stands, without recounting the flags, so the count is as
// current as the last countObs. Another member name raises errNotAMember and gives an empty
// reference.
ObjectRef sample::evaluateDataMember(const vstring &member)
{
    if (memberCode(member) != memberCodeObs) {
        setErrorWithText(errNotAMember, member, nameText());
        return {};
    }
    object *scalar = makeScalarObject(included_);
    if (!scalar)
        return {};
    return {scalar, 1};
}

const KeywordEntry *sample::dataMemberTable() const
{
    return sampleMembers;
}

NobAttr &sample::getAttributes()
{
    // One static object serves all samples and is built on the first call; a change made through
    // the returned reference is seen by each of them.
    static NobAttr attributes{sampleProcedures, nullptr, 810, "", nullptr, {}};
    return attributes;
}

// The duplicate is allocated with new and passed to the caller. An empty name skips the rename,
// and a failed rename still returns the duplicate.
nobject *sample::copy(const vstring &newName)
{
    auto *duplicate = new sample(*this);
    if (!newName.isEmpty())
        (void)duplicate->rename(newName, true, true);
    return duplicate;
}

// Takes over dates, flags and counts of the current sample but keeps this sample's own text. With
// no current sample, or when this is the current one, nothing changes and the answer is true.
bool sample::adaptToNewRange(series *scratch, const sample &oldRange)
{
    const sample *current = sampleContext().currentSample();
    if (!current || current == this)
        return true;
    // Saved before assign, which overwrites text_ with the current sample's text.
    const command ownText = text_;
    if (!assign(*current))
        return false;
    text_ = ownText;
    return true;
}

viewObject *sample::makeView(int viewCode, int flag)
{
    return nullptr;
}

// SET is carried out by running an SMPL command with this sample as its context, so its arguments
// follow the same syntax as that command. Other codes go to the base class.
viewObject *sample::runCommand(int &code, std::span<const vstring> options,
                               const vstring &arguments)
{
    if (code != procedureSet)
        return nobject::runCommand(code, options, arguments);
    (void)executeCommandInContext("SMPL " + arguments, *this);
    return nullptr;
}

ObjectWindow *sample::show(viewObject *view, int flag)
{
    (void)executeCommandInContext("SMPL", *this);
    return nullptr;
}

// ---- Whole-sample operations ---------------------------------------------------------------

bool sample::assign(const sample &other)
{
    if (&other == this)
        return true;
    // The resize comes before the first field is written, so a failed one returns with dates,
    // counts and text still those of this sample.
    if (payloadCount(sizeof(std::int16_t)) < other.nobs_ || other.nobs_ != nobs_) {
        if (!resizePayload(static_cast<std::size_t>(other.nobs_) * sizeof(std::int16_t)))
            return false;
    }
    // The slice assignment below copies the whole base part, so scratchDate is put aside and
    // written back; it belongs to this object and is not part of what is assigned.
    std::int32_t scratch[3];
    std::memcpy(scratch, scratchDate, sizeof scratch);
    static_cast<basedate &>(*this) = static_cast<const basedate &>(other);
    std::memcpy(scratchDate, scratch, sizeof scratch);
    nobs_ = other.nobs_;
    first_ = other.first_;
    last_ = other.last_;
    included_ = other.included_;
    gaps_ = other.gaps_;
    excluded_ = other.excluded_;
    if (nobs_ > 0)
        std::memcpy(flags(), other.flags(), static_cast<std::size_t>(nobs_) * sizeof(std::int16_t));
    text_ = other.text_;
    // The maps and the running iteration describe the old flags. Left in place, includedObs and
    // positionOfObs would answer from stale positions.
    releaseObsMaps();
    iterating_ = false;
    touch();
    return true;
}

// Sets flags, bounds, counts and text together. With no observations last_ becomes -1, which makes
// loops from first_ to last_ run zero times, and the text is left empty because there is no
// observation 0 to name.
void sample::setAll()
{
    if (nobs_ > 0)
        fillFlags(flags(), 0, nobs_, 1);
    first_ = 0;
    last_ = nobs_ - 1;
    gaps_ = 0;
    excluded_ = 0;
    included_ = nobs_;
    text_ = nobs_ > 0 ? obsText(0) + " " + obsText(nobs_ - 1) : vstring();
}

// An empty sample still has a position: first_ and last_ both name obs while its flag is clear.
// Loops over first_ .. last_ then meet one excluded observation, and the text names it as a pair.
void sample::setEmptyAt(int obs)
{
    if (nobs_ > 0)
        fillFlags(flags(), 0, nobs_, 0);
    first_ = obs;
    last_ = obs;
    included_ = 0;
    gaps_ = 0;
    excluded_ = 0;
    text_ = obsText(obs) + " " + obsText(obs);
}

// Clamps the range to the observations held: with 10 observations, -2 .. 4 becomes 0 .. 4. If
// nothing is left the sample is emptied at to. Only that empty case rewrites text_; otherwise the
// old text stays.
void sample::setRange(int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, nobs_ - 1);
    if (to < from) {
        setEmptyAt(to);
        return;
    }
    first_ = from;
    last_ = to;
    setRangeFlags();
}

// Makes first_ .. last_ one unbroken run: all flags are cleared first, so gaps inside the range
// and flags outside it both disappear. Callers set first_ and last_ beforehand, and countObs then
// refreshes the counts.
void sample::setRangeFlags()
{
    first_ = std::max(first_, 0);
    last_ = std::min(last_, nobs_ - 1);
    if (nobs_ > 0)
        fillFlags(flags(), 0, nobs_, 0);
    if (first_ <= last_)
        fillFlags(flags(), first_, last_ + 1LL, 1);
    countObs();
}

// Two samples are equal when frequency, base date, observation count and flags agree; text and
// stored counts are not compared. Flags are checked over the span covering both ranges, so
// differing bounds around the same included observations do not matter.
bool sample::compare(const sample &other) const
{
    if (frequency != other.frequency || nobs_ != other.nobs_ ||
        !std::equal(baseDate, baseDate + 3, other.baseDate))
        return false;
    const int from = std::min(first_, other.first_);
    const int to = std::max(last_, other.last_);
    for (int obs = from; obs <= to; ++obs) {
        if (isIncluded(obs) != other.isIncluded(obs))
            return false;
    }
    return true;
}

// Null entries add nothing, and an empty list gives an empty sample. Each member is read only
// between its own first_ and last_. The bounds start at the full range because countObs can only
// move them inwards.
void sample::unionOf(std::span<const sample *const> samples)
{
    first_ = 0;
    last_ = nobs_ - 1;
    for (int obs = 0; obs < nobs_; ++obs) {
        bool any = false;
        for (const sample *member : samples)
            any = any || (member && obs >= member->first_ && obs <= member->last_ &&
                          member->isIncluded(obs));
        flags()[obs] = any ? 1 : 0;
    }
    countObs();
}

// Null entries are passed over and so exclude nothing; an empty list therefore includes all
// observations. As in unionOf, the full range is set first and countObs narrows it.
void sample::intersectionOf(std::span<const sample *const> samples)
{
    first_ = 0;
    last_ = nobs_ - 1;
    for (int obs = 0; obs < nobs_; ++obs) {
        bool all = true;
        for (const sample *member : samples)
            all = all && (!member || (obs >= member->first_ && obs <= member->last_ &&
                                      member->isIncluded(obs)));
        flags()[obs] = all ? 1 : 0;
    }
    countObs();
}

// Moves first_ and last_ inwards to included observations, then counts. Flags 0 1 1 0 1 0 over 0
// .. 5 give first_ 1, last_ 4, included_ 3 and gaps_ 1. With nothing included both bounds meet at
// the old last_. It never widens the bounds, so callers that add flags outside them must move
// first_ or last_ first.
void sample::countObs()
{
    while (first_ < last_ && !isIncluded(first_))
        ++first_;
    while (last_ > first_ && !isIncluded(last_))
        --last_;
    // Zeroed before the early return below, so that a range without observations does not keep its
    // former counts.
    included_ = 0;
    gaps_ = 0;
    // A gap begins at each included observation after the first whose observation before is
    // excluded; counted without a branch, so that the loop takes the flags in lanes.
    const int from = std::max(first_, 0);
    const int to = std::min(last_, nobs_ - 1);
    if (from > to)
        return;
    const std::int16_t *flag = flags();
    // The first flag is counted apart and the loop starts one later, which keeps flag[obs - 1]
    // inside the range.
    int included = flag[from] != 0;
    int gaps = 0;
    for (int obs = from + 1; obs <= to; ++obs) {
        included += flag[obs] != 0;
        gaps += (flag[obs] != 0) & (flag[obs - 1] == 0);
    }
    included_ = included;
    gaps_ = gaps;
}

// ---- Text --------------------------------------------------------------------------------

bool sample::parse(const vstring &text, int ignoreCondition)
{
    // An error raised earlier makes the parse refuse at once; the tests of errorPending further on
    // could not tell it from an error of this text.
    if (errorPending())
        return false;
    // The words IF and @ALL and the object names are compared in upper case, and the stored text
    // is upper case as a result.
    vstring upper = upperCased(text);
    if (upper.trimmed().isEmpty()) {
        setErrorCode(errIllegalSample);
        return false;
    }
    command scan(upper);
    std::vector<std::pair<int, int>> pairs;
    vstring newText;
    const vstring firstWord = nextDateWord(scan);
    const char lead = firstWord[0];
    if (firstWord == "IF") {
        // Keep the current pairs and put the new condition (or none) after them.
        const vstring current = upperCased(text_);
        const int at = findIfWord(current.view());
        // The new condition replaces the old one: text "1990 2000 IF X>0" with the input "IF Y>1"
        // becomes "1990 2000 IF Y>1". A lone IF drops the condition and keeps the pairs. The scan
        // then starts over at the pairs.
        const vstring prefix = at >= 0 ? current.left(at) : current + "  ";
        upper = prefix + (upper.trimmed() == "IF" ? vstring() : upper);
        scan.assign(upper);
    } else if (static_cast<unsigned char>(lead) >= '@' && static_cast<unsigned char>(lead) < 0x80) {
        // Digits sort below '@' in ASCII, so this branch gets words starting with a letter or '@'.
        // @FIRST and @LAST do not arrive here as such, since nextDateWord has already turned them
        // into dates. Anything except @ALL must name a sample object.
        if (firstWord != "@ALL") {
            const sample *source =
                dynamic_cast<const sample *>(sampleContext().findObject(firstWord, typeSample));
            if (!source) {
                setErrorWithText(errNotDefined, firstWord, vstring());
                return false;
            }
            // The rest of the text is passed on because a condition may follow the name; on
            // failure setFromSampleObject has undone its own changes.
            if (!setFromSampleObject(*source, scan.remainder()))
                return false;
            excluded_ = 0;
            touch();
            return true;
        }
        // Enters the full range as a finished pair. No further pair can come after its end inside
        // the range, so parsePairs accepts only a condition behind @ALL.
        pairs.emplace_back(0, nobs_ - 1);
        newText = obsText(0) + " " + obsText(nobs_ - 1) + "  ";
    } else {
        // The word was read only to choose the branch; parsePairs must see it again as the start
        // of the first pair.
        scan.putBackToken();
    }

    // parsePairs writes flags, bounds and text before the condition is evaluated, and that
    // evaluation can still fail. This copy is what the sample returns to.
    const sample saved(*this);
    if (errorPending())
        return false;
    if (!parsePairs(scan, newText, ignoreCondition, pairs)) {
        // The holder lives to the end of the block and so spans the assign that restores the
        // sample while the parse error is pending.
        GlobalErrorHolder held;
        (void)assign(saved);
        return false;
    }
    // The condition may have cleared flags at the ends, and applyIf was told not to recount, so
    // bounds and counts are settled here.
    countObs();
    excluded_ = 0;
    text_ = newText;
    touch();
    return true;
}

// readDayFirst_ overrides the display option during this one parse and goes back to -1, the value
// that means no override. Only reading is affected: the stored text is still written by obsText in
// the display order.
bool sample::parseInOrder(const vstring &text, int ignoreCondition, int dayFirst)
{
    readDayFirst_ = static_cast<std::int8_t>(dayFirst ? 1 : 0);
    const bool parsed = parse(text, ignoreCondition);
    readDayFirst_ = -1;
    return parsed;
}

// Reads start and end words until an IF or the end of the text, then writes bounds and flags, and
// last applies the condition. Pairs must ascend without overlap. An error in a pair is found
// before a flag is touched, whereas a failing condition leaves changes for the caller to undo.
bool sample::parsePairs(command &scan, vstring &newText, int ignoreCondition,
                        std::vector<std::pair<int, int>> &pairs)
{
    // Starting at -1 allows observation 0 as the first start and rejects negative ones through the
    // same comparison as an overlap.
    int previous = pairs.empty() ? -1 : pairs.back().second;
    bool sawIf = false;
    for (;;) {
        const vstring word = nextDateWord(scan);
        if (word.isEmpty())
            break;
        if (word == "IF") {
            sawIf = true;
            break;
        }
        const int start = dateWordToObs(word, scan);
        if (errorPending())
            return false;
        // After a pair ending at 9 the next may start at 10 but not at 9.
        if (start <= previous) {
            raiseRangeError(start, start);
            return false;
        }
        const vstring endWord = nextDateWord(scan);
        if (endWord.isEmpty()) {
            raiseRangeError(start, start);
            return false;
        }
        const int end = dateWordToObs(endWord, scan);
        if (errorPending())
            return false;
        // The start needs no test of its own against nobs_, since it is not greater than an end
        // that passes.
        if (end < start || end >= nobs_) {
            raiseRangeError(start, end);
            return false;
        }
        pairs.emplace_back(start, end);
        previous = end;
        // The text is rebuilt from observation numbers, so @FIRST, @LAST and offsets are stored as
        // the dates they came to.
        newText += obsText(start) + " " + obsText(end) + "  ";
    }
    if (pairs.empty()) {
        setErrorCode(errIllegalSample);
        return false;
    }

    first_ = pairs.front().first;
    last_ = pairs.back().second;
    fillFlags(flags(), 0, nobs_, 0);
    for (const auto &[start, end] : pairs)
        fillFlags(flags(), start, end + 1LL, 1);
    newText.trim();

    vstring condition = sawIf ? scan.remainder() : vstring();
    // With ignoreCondition set the pairs alone make the sample, and newText holds no trace of the
    // condition.
    if (condition.isEmpty() || ignoreCondition)
        return true;
    text_ = newText; // the sample of whole-sample statistics inside the condition
    if (!applyIf(condition, false))
        return false;
    // The condition is looked at again because applyIf takes it by reference and compiles it in
    // between; an empty one adds no IF to the text.
    if (!condition.isEmpty())
        newText += " IF " + condition;
    return true;
}

// Without a condition in rest this is a plain assign. With one, the source is assigned first and
// the condition then removes observations from it, so the outcome is a subset of the source. Words
// in rest that do not start with IF are ignored.
bool sample::setFromSampleObject(const sample &source, const vstring &rest)
{
    command restScan(rest);
    if (restScan.nextToken() != "IF")
        return assign(source);
    vstring condition = restScan.remainder();
    if (condition.isEmpty())
        return assign(source);

    const sample saved(*this);
    if (errorPending() || !assign(source))
        return false;
    // The recount is requested here because parse returns straight after this method on this path,
    // without calling countObs.
    if (!applyIf(condition, true)) {
        GlobalErrorHolder held;
        (void)assign(saved);
        return false;
    }
    if (condition.isEmpty())
        return true;
    const std::string_view sourceText = source.text_.view();
    vstring newText;
    // Joining the words again reduces the double blanks between pairs to single ones.
    for (const std::string_view word : splitBlankWords(datePartOf(sourceText)))
        newText += vstring(word) + " ";
    newText += "IF";
    const int at = findIfWord(sourceText);
    if (at > 0) {
        // Both conditions are put in parentheses so that an OR inside one does not bind across the
        // AND: source "1990 2000 IF X>0" with "IF Y>1" gives "1990 2000 IF (X>0) AND (Y>1)".
        const vstring sourceCondition = vstring(sourceText.substr(at + 2)).trimmed();
        newText += " (" + sourceCondition + ") AND (" + condition + ")";
    } else {
        newText += " " + condition;
    }
    text_ = newText;
    return true;
}

// Compiles the condition, binds its data, computes whole-sample statistics and then tests the
// observations still included. It only clears flags, never sets them. A false answer may leave
// some flags already cleared, which is why parse and setFromSampleObject keep a copy to restore.
bool sample::applyIf(vstring &condition, bool recount)
{
    if (errorPending())
        return false;
    std::unique_ptr<CompiledExpression> expression = makeExpression();
    // Statistics inside the condition run over the date pairs alone, so text_ must already hold
    // the new pairs when this method is called.
    const vstring statisticsSample(vstring(datePartOf(text_.view())).trimmed());
    if (!expression->compileWithSample(condition, 0, statisticsSample) || errorPending())
        return false;
    if (condition.isEmpty())
        return true;
    if (!expression->bindData() || !expression->evaluateStatistics())
        return false;
    const int lag = expression->largestLag();
    std::int16_t *flag = flags();
    for (int obs = std::max(first_, 0); obs <= std::min(last_, nobs_ - 1); ++obs) {
        if (!flag[obs])
            continue;
        // With a largest lag of 2, observations 0 and 1 would need values from before the data, so
        // they are excluded without being evaluated.
        if (obs < lag) {
            flag[obs] = 0;
            continue;
        }
        const double value = expression->evaluateAt(obs);
        if (errorPending())
            return false;
        // An NA result counts as false: an observation stays only when its condition is known and
        // not zero.
        if (isNA(value) || value == 0.0)
            flag[obs] = 0;
    }
    if (recount)
        countObs();
    return true;
}

// Replaces a leading @FIRST or @LAST by the date it stands for and keeps what follows, so
// "@FIRST+2" becomes the date of observation 0 followed by "+2", which dateWordToObs then splits
// at the sign.
vstring sample::nextDateWord(command &scan) const
{
    const vstring word = scan.nextToken();
    const std::string_view text = word.view();
    // The ends are written in the order the words are read in.
    if (text.starts_with("@FIRST"))
        return obsToText(0, 0, 0, readingDayFirst()) + vstring(text.substr(6));
    if (text.starts_with("@LAST"))
        return obsToText(nobs_ - 1, 0, 0, readingDayFirst()) + vstring(text.substr(5));
    return word;
}

// Reads a date with an optional integer offset, taken from the same word or from the words after
// it. The result is not checked against the range; parsePairs does that. An unreadable date leaves
// an error pending, so callers must test for it before using the number.
int sample::dateWordToObs(const vstring &word, command &scan) const
{
    vstring dateText = word;
    vstring offset;
    const std::size_t sign = word.view().find_first_of("+-");
    if (sign != std::string_view::npos) {
        dateText = vstring(word.view().substr(0, sign));
        offset = vstring(word.view().substr(sign));
    } else {
        const vstring next = scan.nextToken();
        // The next word belongs to this date only when it begins with a sign; otherwise it is the
        // next date or IF and goes back to the scanner.
        if (next[0] != '+' && next[0] != '-') {
            scan.putBackToken();
            return readDateText(word);
        }
        offset = next;
    }
    // The offset goes on while it ends in an operator or the next word starts with one.
    for (;;) {
        // Following the words "+", "2", "*", "3", "2000" after a date: "+" is open and takes 2,
        // "*" is an operator and is added, the open "*" takes 3, and 2000 is put back. The offset
        // is "+2*3", so 6 is added.
        const bool open = isOffsetOperator(offset[offset.length() - 1]);
        const vstring next = scan.nextToken();
        if (next.isEmpty())
            break;
        if (!open && !isOffsetOperator(next[0])) {
            scan.putBackToken();
            break;
        }
        offset += next;
    }
    const int base = readDateText(dateText);
    if (errorPending())
        return 0;
    // The leading sign is part of the expression, so "-3" evaluates to a negative shift and a
    // plain addition covers both directions.
    const long shift = expressionHook().evaluateIntegerExpression(offset);
    return base + static_cast<int>(shift);
}

void sample::raiseRangeError(int start, int end) const
{
    // Bounds beyond the data raise one code, and bounds inside it but in the wrong order or
    // incomplete raise the other. refreshFrom depends on the distinction.
    setErrorCode(start < 0 || end >= nobs_ ? errSampleOutsideRange : errSampleRange);
}

bool sample::refresh()
{
    // A copy is needed: refreshFrom takes a reference, and parse and setAll both assign text_
    // while that text is still in use.
    const vstring ownText = text_;
    return refreshFrom(ownText);
}

// Rebuilds the sample from a text, falling back to the whole range. An empty text means the whole
// range from the start, and a text outside the range is answered with it as well. Other errors
// also leave the whole range set, but return false with the error pending.
bool sample::refreshFrom(const vstring &text)
{
    if (errorPending())
        return false;
    if (text.isEmpty()) {
        setAll();
        return true;
    }
    if (parse(text, 0))
        return true;
    setAll();
    // A converter: this parse of the sample's own text raised 59 itself, and
    // for a text the new range no longer holds that is the answer "take the
    // whole range", not a failure. Every other error stays pending.
    if (errorCode() != errSampleOutsideRange)
        return false;
    return dropRecoverableError();
}

// Trims each pair of the text to its included observations, drops pairs with nothing left and
// rewrites text_. This happens even when lines is null, which is how requireContinuous uses it.
// When given, lines must have room for three strings. The answer is the number of observations
// trimmed.
int sample::describe(vstring *lines)
{
    const std::string_view text = text_.view();
    const int at = findIfWord(text);
    const std::string_view datePart = datePartOf(text);
    // Starts one character before IF to keep the blank that separates it from the pairs; at > 0
    // guarantees that this character exists.
    const vstring conditionPart(at > 0 ? text.substr(static_cast<std::size_t>(at) - 1) : "");
    const std::vector<std::string_view> words = splitBlankWords(datePart);

    int adjustments = 0;
    vstring pairsText;
    for (std::size_t i = 0; i + 1 < words.size() && !errorPending(); i += 2) {
        int start = textToObs(vstring(words[i]));
        int end = textToObs(vstring(words[i + 1]));
        // Pairs ascend, so once a start lies past last_ the remaining ones hold no included
        // observation either.
        if (errorPending() || start > last_)
            break;
        // For the pair 0 .. 9 with 2 .. 7 included, this loop adds 2 and the next one 2, leaving 2
        // .. 7. Both stop when start and end meet.
        for (; start < end && !isIncluded(start); ++start)
            ++adjustments;
        for (; end > start && !isIncluded(end); --end)
            ++adjustments;
        // Start and end have met on an excluded observation, so the pair is empty and leaves the
        // text.
        if (!isIncluded(start))
            continue;
        if (!pairsText.isEmpty())
            pairsText += "  ";
        pairsText += obsText(start) + " " + obsText(end);
    }
    text_ = (pairsText + conditionPart).trimmed();
    // Observations trimmed from the ends are now expressed by the text, so they leave the excluded
    // count, which keeps those inside the pairs; the floor of 0 covers trims that were never
    // counted as excluded.
    excluded_ = std::max(excluded_ - adjustments, 0);
    if (!lines)
        return adjustments;

    lines[0] = vstring(adjustments ? "Sample(adjusted): " : "Sample: ") + text_;
    lines[1] = "Included observations: " + formatInt(included_);
    lines[2] = excluded_ != 0 ? "Excluded observations: " + formatInt(excluded_) : vstring();
    // The remark goes on the last line in use, which is the third only when excluded observations
    // are reported.
    if (adjustments)
        lines[excluded_ != 0 ? 2 : 1] += " after adjusting endpoints";
    return adjustments;
}

vstring sample::formatText(const sample &s, int lowerCase, const vstring *text)
{
    // A given text replaces the sample's own, but the frequency, and with it the separator, still
    // comes from s.
    const std::string_view whole = text ? text->view() : s.text_.view();
    const std::string_view datePart = datePartOf(whole);
    std::string dates(datePart);
    std::string condition(whole.substr(datePart.size()));

    // Stays 0 for the frequencies not listed below, and the dates are then passed through
    // unchanged.
    char letter = 0;
    if (s.frequency == freqQuarterly)
        letter = 'Q';
    else if (s.frequency == freqMonthly)
        letter = 'M';
    else if (s.frequency == freqSemiannual)
        letter = 'S';
    if (letter) {
        const char separator = dateDisplayOptions().freqInDateFormat ? letter : ':';
        bool inAtWord = false;
        for (std::size_t i = 0; i < dates.size(); ++i) {
            const char c = dates[i];
            if (isBlankChar(c)) {
                inAtWord = false;
                continue;
            }
            if (c == '@' && (i == 0 || isBlankChar(dates[i - 1])))
                inAtWord = true;
            // Each character that is neither a digit nor a blank becomes the separator, so
            // quarterly "1990:1" turns into "1990Q1" or the reverse, depending on the option.
            // Words starting with '@' are left alone.
            if (!inAtWord && !isAsciiDigit(c))
                dates[i] = separator;
        }
    }
    for (char &c : condition)
        c = lowerCase ? asciiLower(c) : asciiUpper(c);
    return vstring(dates + condition);
}

// Finds the smallest and largest observation named by the pairs. A text without dates gives low =
// nobs_ and high = 0, so low above high signals none when there are observations. On an unreadable
// date it stops with an error pending and the bounds found so far.
void sample::textBounds(int &low, int &high) const
{
    low = nobs_;
    high = 0;
    for (const std::string_view word : splitBlankWords(datePartOf(text_.view()))) {
        const int obs = textToObs(vstring(word));
        if (errorPending())
            return;
        low = std::min(low, obs);
        high = std::max(high, obs);
    }
}

// ---- Adjustments ---------------------------------------------------------------------------

int sample::excludeMissing(const SeriesColumnList &list, const ArmaLags *arma, int lags,
                           int fromEntry, int toEntry)
{
    // With arma given its autoregressive lags are used and the lags argument is ignored; otherwise
    // lags = 3 stands for the lags 1, 2 and 3.
    std::vector<int> extraLags;
    if (arma) {
        extraLags = arma->autoregressive;
    } else {
        for (int lag = 1; lag <= lags; ++lag)
            extraLags.push_back(lag);
    }
    const int largestExtra =
        extraLags.empty() ? 0 : *std::max_element(extraLags.begin(), extraLags.end());
    const std::vector<BoundMember> members = bindMembers(list, fromEntry, toEntry);

    // Every member must have data at end + shift and at start + shift - largest lag.
    int end = last_;
    // A lead needs data after the observation: with 100 observations and shift 2 the last usable
    // one is 97.
    for (const BoundMember &member : members)
        end = std::min(end, nobs_ - 1 - member.shift);
    // The flags are cleared before last_ is pulled in, so that the observations lost at the end
    // are counted and no set flag stays beyond last_.
    int count = excludeAfter(end);
    last_ = std::min(last_, end);
    // A member at shift -1 with an extra lag of 2 reads three observations back, so the first
    // usable one is 2 - (-1) = 3.
    const int start = largestExtra - list.smallestShift(fromEntry, toEntry);
    count += excludeBefore(start);
    first_ = std::max(first_, start);

    // Each member at its shift and at its extra lags.
    std::vector<Probe> probes;
    for (const BoundMember &member : members) {
        const auto size = static_cast<std::int64_t>(member.values.size());
        // One probe for the member itself and one for each extra lag: lags 1 and 4 make three
        // probes per member, and an observation is dropped when one of them is missing.
        probes.push_back({member.values.data(), size, member.shift});
        for (int lag : extraLags)
            probes.push_back(
                {member.values.data(), size, static_cast<std::int64_t>(member.shift) - lag});
    }
    count += clearMissing(probes, std::max(first_, 0), std::min(last_, nobs_ - 1), flags());
    return finishAdjustment(count);
}

int sample::excludeMissingOfSeries(std::span<const double> values, int lagSpan)
{
    // The single series goes through the same path as a list, as one member at shift 0.
    SeriesColumnVector list;
    list.add(values, 0);
    return excludeMissing(list, nullptr, lagSpan, 0, 9999);
}

int sample::excludeMissingForExpression(const EstimationData &expression)
{
    // Without a list there is nothing to test, yet counts and the modified mark are still brought
    // up to date.
    if (!expression.list)
        return finishAdjustment(0);
    return excludeMissing(*expression.list, expression.arma, 0, 0, 9999);
}

int sample::excludeMissingForSpecification(const EstimationData &specification, int dynamic,
                                           int ignoreArma)
{
    if (!specification.list)
        return finishAdjustment(0);
    const SeriesColumnList &list = *specification.list;
    const ArmaLags *arma = ignoreArma ? nullptr : specification.arma;
    // Moving average terms alone also lead to the longer treatment below, even when there are no
    // autoregressive lags.
    const bool hasArma = arma && (!arma->autoregressive.empty() || arma->movingAverageCount > 0);
    // The plain case begins at entry 1, so missing values of member 0 do not exclude observations
    // through that entry.
    if (!hasArma && !dynamic)
        return excludeMissing(list, nullptr, 0, 1, 9999);

    const std::vector<int> arLags = arma ? arma->autoregressive : std::vector<int>();
    const int start = (arma ? arma->largestAutoregressive() : 0) - list.smallestShift(1, 9999);
    int count = 0;
    if (first_ < start) {
        count += start - first_;
        (void)excludeBefore(start);
        first_ = start;
    }
    // Bound from entry 0, unlike the start computed above from entry 1, because the dependent
    // series is needed for the test at the first observation.
    const std::vector<BoundMember> members = bindMembers(list, 0, 9999);
    // Whether a member's value, or one of its autoregressive lags, is missing at obs.
    const auto missingValue = [](const BoundMember &member, int obs) {
        return missingAt(member.values, static_cast<long long>(obs) + member.shift);
    };
    const auto missingLag = [&arLags](const BoundMember &member, int obs) {
        for (int lag : arLags) {
            if (missingAt(member.values, static_cast<long long>(obs) + member.shift - lag))
                return true;
        }
        return false;
    };

    // Tests that hold at every observation: other series always, the
    // autoregressive lags unless dynamic.
    std::int16_t *flag = flags();
    for (int obs = std::max(first_, 0); obs <= std::min(last_, nobs_ - 1); ++obs) {
        if (!flag[obs])
            continue;
        for (const BoundMember &member : members) {
            // A missing dependent value is passed over here and tested only at the first
            // observation further down. The break after a hit counts each observation once,
            // however many members fail.
            if ((!member.dependent && missingValue(member, obs)) ||
                (!dynamic && missingLag(member, obs))) {
                flag[obs] = 0;
                ++count;
                break;
            }
        }
    }
    // Tests made only at the first observation: the dependent variable and its
    // lags, and the autoregressive lags when dynamic. Each failure moves first on.
    for (; first_ <= last_; ++first_) {
        // Observations cleared by the loop above are stepped over without being counted again.
        if (!isIncluded(first_))
            continue;
        bool missing = false;
        for (const BoundMember &member : members) {
            missing = missing || (member.dependent && missingValue(member, first_)) ||
                      (dynamic && missingLag(member, first_));
        }
        // The first observation that passes becomes first_, and missing dependent values after it
        // stay in the sample.
        if (!missing)
            break;
        flag[first_] = 0;
        ++count;
    }
    // No observation qualified. This path raises errMissingData and returns before
    // finishAdjustment, so the caller must check the error and not only the count.
    if (first_ > last_) {
        included_ = 0;
        setErrorCode(errMissingData);
        return count;
    }
    return finishAdjustment(count);
}

// Lag is an offset, negative for a lag: with first_ 0 and lag -2, observations 0 and 1 are cleared
// and first_ stops at 2. When the range shrinks to one observation that also fails, emptied ends
// both loops with first_ equal to last_.
int sample::trimForShift(int lag, int lead)
{
    int count = 0;
    bool emptied = false;
    while (!emptied && first_ + lag < 0 && first_ <= last_) {
        setFlag(first_, false);
        ++count;
        if (first_ == last_)
            emptied = true;
        else
            ++first_;
    }
    while (!emptied && last_ + lead >= nobs_ && last_ >= first_) {
        setFlag(last_, false);
        ++count;
        if (last_ == first_)
            emptied = true;
        else
            --last_;
    }
    return finishAdjustment(count);
}

int sample::excludeOutsideLagRange(const SeriesColumnList &list)
{
    const int smallest = list.smallestShift();
    const int largest = list.largestShift();
    int count = 0;
    bool emptied = false;
    while (!emptied && first_ < -smallest && first_ <= last_) {
        // Counted before the flag is cleared, and only if it was set, so earlier gaps do not raise
        // the count.
        count += isIncluded(first_) ? 1 : 0;
        setFlag(first_, false);
        if (first_ == last_)
            emptied = true;
        else
            ++first_;
    }
    while (!emptied && last_ + largest >= nobs_ && last_ >= first_) {
        count += isIncluded(last_) ? 1 : 0;
        setFlag(last_, false);
        if (last_ == first_)
            emptied = true;
        else
            --last_;
    }
    return finishAdjustment(count);
}

// Removes observations whose value is neither 0 nor 1. NA is left in place, as are observations
// beyond the end of values.
int sample::excludeNonBinary(std::span<const double> values)
{
    int count = 0;
    for (int obs = std::max(first_, 0); obs <= std::min(last_, nobs_ - 1); ++obs) {
        if (!isIncluded(obs) || static_cast<std::size_t>(obs) >= values.size())
            continue;
        const double value = values[static_cast<std::size_t>(obs)];
        if (!isNA(value) && value != 0.0 && value != 1.0) {
            setFlag(obs, false);
            ++count;
        }
    }
    return finishAdjustment(count);
}

// Adds the n observations before each included one: with n = 2 and only 5 included, 3 and 4 join
// and first_ becomes 3. If a list is given, added observations with missing data are then removed
// again.
void sample::includeLags(int n, const SeriesColumnList *list, int fromEntry)
{
    if (n > 0 && nobs_ > 0) {
        // Membership is read from this copy taken before the flags change.
        const std::vector<std::int16_t> before(flags(), flags() + nobs_);
        for (int obs = std::max(first_, 0); obs <= std::min(last_, nobs_ - 1); ++obs) {
            if (!before[static_cast<std::size_t>(obs)])
                continue;
            for (int lagged = std::max(obs - n, 0); lagged < obs; ++lagged)
                flags()[lagged] = 1;
        }
        // Moved back by the full n, since the counting that follows looks only between first_ and
        // last_ and can narrow but not widen them.
        first_ = std::max(first_ - n, 0);
    }
    // Reset first, so that the count afterwards holds just what excludeMissing removes here.
    excluded_ = 0;
    if (list)
        (void)excludeMissing(*list, nullptr, 0, fromEntry, 9999);
    else
        countObs();
    touch();
}

// Keeps only the last unbroken run: with 2, 3, 6 and 7 included the sample becomes 6 .. 7. The
// answer tells whether the start moved. It relies on gaps_ and last_ being current, as countObs
// leaves them.
bool sample::requireContinuous(int announce)
{
    bool moved = false;
    if (gaps_ > 0) {
        if (announce)
            showStatusText("Procedure requires continuous Sample - Adjusting");
        int start = last_;
        while (start > first_ && isIncluded(start - 1))
            --start;
        // Clear the flags before the new first so that the text and the
        // unions see the sample as it now is.
        (void)excludeBefore(start);
        first_ = start;
        countObs();
        touch();
        moved = true;
    }
    (void)describe(nullptr);
    // The text has been trimmed to the new bounds by describe in both cases, also when there was
    // no gap.
    return moved;
}

void sample::adjustForLags(const EstimationData &expression, sample **estimation,
                           sample **presample, int beforeOnly)
{
    // Both addresses must be given, but the pointers behind them may be null; a sample is then
    // created with new and left in the caller's pointer.
    assert(estimation && presample && "adjustForLags needs the addresses of both samples");
    const ArmaLags *arma = expression.arma;
    const int a = first_;
    // With beforeOnly the range stops just before this sample's first observation; otherwise it
    // runs through to its last.
    const int b = beforeOnly ? a - 1 : last_;
    const int largestAr = arma ? arma->largestAutoregressive() : 0;
    if (!*presample)
        *presample = new sample(-1, nullptr);

    // Without moving average terms only the presample is made, reaching back by the largest
    // autoregressive lag, and *estimation is left as it was.
    if (!arma || arma->movingAverageCount == 0) {
        (*presample)->setRange(a - largestAr, b);
        if (expression.list)
            (void)(*presample)->excludeMissing(*expression.list, nullptr, 0, 0, 9999);
        return;
    }

    const int backcast = expression.backcastStart;
    // A backcast start applies only if positive and never lies after this sample's start: with a =
    // 8, a backcast of 5 gives 5 and one of 12 gives 8.
    const int start = backcast <= 0 || a <= 0 ? 0 : std::min(backcast, a);
    if (!*estimation)
        *estimation = new sample(-1, nullptr);
    sample &fitted = **estimation;
    if (b < 0 || b < start) {
        fitted.setEmptyAt(start);
    } else {
        fitted.setRange(start, b);
        if (expression.list)
            (void)fitted.excludeMissing(*expression.list, arma, 0, 0, 9999);
    }

    sample &before = **presample;
    if (!before.assign(fitted))
        return;
    // Sets the first observation even if fitted is empty, so that includeLags has an included one
    // to reach back from: first_ 5 with a largest lag of 2 adds 3 and 4.
    before.setFlag(before.first_, true);
    before.countObs();
    if (largestAr > 0)
        before.includeLags(largestAr, expression.list, 0);
}

bool sample::adjustForecastSamples(sample &a, sample &b, sample *c, sample *d, int keepEnd)
{
    if (!d) {
        setErrorWithText(errInternal, vstring(), "forecast samples need a fourth sample");
        return false;
    }
    // d takes a copy of a before a is changed; its first_ is read below as the original start.
    if (!d->assign(a))
        return false;
    // The distance between the starts of b and c, measured before either is adjusted, so that c
    // can be placed at the same distance afterwards.
    const int shift = c ? b.first_ - c->first_ : 0;
    a.first_ = std::max(a.first_, b.first_);
    a.last_ = std::max(a.last_, b.first_);
    // With a at 10 .. 20 and b at 5 .. 8, keepEnd stretches b to 9, just before a's old start;
    // without it b runs on to 20.
    b.last_ = keepEnd ? std::max(d->first_ - 1, b.last_) : a.last_;
    b.setRangeFlags();
    b.touch();
    if (c) {
        c->first_ = std::max(b.first_ - shift, 0);
        c->last_ = b.last_;
        c->setRangeFlags();
        c->touch();
    }
    a.setRangeFlags();
    a.touch();
    // With keepEnd, d becomes a's original range as one unbroken run; otherwise it is left empty
    // at a's last observation.
    if (keepEnd)
        d->setRangeFlags();
    else
        d->setEmptyAt(a.last_);
    d->touch();
    return true;
}

// ---- Observation access ------------------------------------------------------------------

bool sample::buildObsMaps()
{
    releaseObsMaps();
    if (errorPending())
        return false;
    // The position map is indexed by obs - first_. With first_ 3 and flags 1 0 1 the list holds 3,
    // 5 and the map 0, -1, 1. Both are a snapshot: setFlag does not update them.
    const int span = std::max(last_ - first_ + 1, 0);
    includedList_ = std::make_unique<Array<int>>(included_);
    positionMap_ = std::make_unique<Array<int>>(span);
    // Creating the arrays may raise an error; both are then dropped so that lookups fall back to
    // scanning the flags.
    if (errorPending()) {
        releaseObsMaps();
        return false;
    }
    int position = 0;
    for (int obs = first_; obs < first_ + span; ++obs) {
        // The second test protects the list, which has room for included_ entries, if more flags
        // are set than were last counted.
        if (isIncluded(obs) && position < included_) {
            (*includedList_)[position] = obs;
            (*positionMap_)[obs - first_] = position++;
        } else {
            (*positionMap_)[obs - first_] = -1;
        }
    }
    return true;
}

void sample::releaseObsMaps()
{
    includedList_.reset();
    positionMap_.reset();
}

// Observation number of the k-th included one, counted from 0, or -1 outside 0 .. included_ - 1.
// It uses the list when built and otherwise walks the flags, so calling it for each k in turn is
// costly without buildObsMaps.
int sample::includedObs(int k) const
{
    if (k < 0 || k >= included_)
        return -1;
    if (includedList_ && includedList_->capacity() > k)
        return (*includedList_)[k];
    for (int obs = std::max(first_, 0); obs <= std::min(last_, nobs_ - 1); ++obs) {
        // k goes down only at set flags, because the right side of && is skipped for the others.
        if (flags()[obs] && k-- == 0)
            return obs;
    }
    return -1;
}

// The inverse of includedObs: -1 for an excluded observation, otherwise the number of included
// ones before it.
int sample::positionOfObs(int obs) const
{
    if (obs < first_ || obs > last_ || !isIncluded(obs))
        return -1;
    if (positionMap_ && positionMap_->capacity() > obs - first_)
        return (*positionMap_)[obs - first_];
    int position = 0;
    for (int before = std::max(first_, 0); before < obs; ++before)
        position += flags()[before] ? 1 : 0;
    return position;
}

// Starts one before first_ because nextIncluded advances before it tests. The state lives in the
// sample, so two nested walks over the same object would disturb each other.
int sample::firstIncluded()
{
    iterIndex_ = first_ - 1;
    iterPosition_ = -1;
    iterating_ = true;
    return nextIncluded();
}

int sample::nextIncluded()
{
    if (!iterating_)
        return -1;
    for (int obs = iterIndex_ + 1; obs <= last_; ++obs) {
        if (isIncluded(obs)) {
            iterIndex_ = obs;
            ++iterPosition_;
            return obs;
        }
    }
    // The walk is over; further calls give -1 until firstIncluded starts a new one.
    iterating_ = false;
    return -1;
}

// Advances the same walk as nextIncluded but answers the 0-based position among the included
// observations, so a loop should call one or the other per step.
int sample::nextIncludedIndex()
{
    return nextIncluded() < 0 ? -1 : iterPosition_;
}

// ---- State ---------------------------------------------------------------------------------

bool sample::isIncluded(int obs) const
{
    // The bounds are tested before the flag is read, so callers may pass observations outside the
    // data and get false.
    return obs >= 0 && obs < nobs_ && flags()[obs] != 0;
}

// First included observation in obs .. limit, both inclusive, or limit + 1 when there is none.
// With the first set flag at 130 and limit 199, the block loop steps from 0 to 64 and 128 and the
// single steps finish at 130.
int sample::nextIncludedFrom(int obs, int limit) const
{
    const int end = std::min(limit, nobs_ - 1);
    const std::int16_t *flag = flags();
    int at = std::max(obs, 0);
    while (at + scanBlock - 1 <= end && allFlagsAre(flag + at, scanBlock, 0))
        at += scanBlock;
    while (at <= end && flag[at] == 0)
        ++at;
    return at <= end ? at : limit + 1;
}

// Last observation of the included run that begins at obs, or obs - 1 if obs itself is excluded.
// Used in turn with nextIncludedFrom it splits a range into runs.
int sample::includedRunEnd(int obs, int limit) const
{
    if (obs < 0)
        return obs - 1;
    const int end = std::min(limit, nobs_ - 1);
    const std::int16_t *flag = flags();
    int at = obs;
    while (at + scanBlock - 1 <= end && allFlagsAre(flag + at, scanBlock, 1))
        at += scanBlock;
    while (at <= end && flag[at] != 0)
        ++at;
    return at - 1;
}

// Changes one flag and ignores observations outside the data. Bounds and counts stay as they were,
// so callers follow up with countObs or finishAdjustment.
void sample::setFlag(int obs, bool include)
{
    if (obs >= 0 && obs < nobs_)
        flags()[obs] = include ? 1 : 0;
}

void sample::setFlags(int start, std::span<const std::uint8_t> included)
{
    // Only the part of the run inside 0 .. nobs - 1.
    const long long from = std::max<long long>(start, 0);
    // Computed in 64 bits, so a start near the int limit plus a long run does not overflow before
    // it is clamped.
    const long long to = std::min<long long>(
        static_cast<long long>(start) + static_cast<long long>(included.size()), nobs_);
    if (to <= from)
        return;
    std::int16_t *flag = flags() + from;
    // Skips the bytes that belong before observation 0: with start -3 the fourth byte goes to the
    // first flag.
    const std::uint8_t *source = included.data() + (from - start);
    const long long count = to - from;
    long long at = 0;
    // Sixteen bytes at a time, each made 0 or 1 and widened to a flag.
    for (; at + flagsPerBlock <= count; at += flagsPerBlock) {
        FlagBytes bytes;
        std::memcpy(&bytes, source + at, sizeof bytes);
        // A vector comparison gives lanes with all bits set where it is true; masking with 1 turns
        // them into flags of exactly 1, the value allFlagsAre compares against.
        const FlagBytes ones = static_cast<FlagBytes>(bytes != 0) & 1;
        const FlagBlock block = __builtin_convertvector(ones, FlagBlock);
        std::memcpy(flag + at, &block, sizeof block);
    }
    for (; at < count; ++at)
        flag[at] = source[at] != 0 ? 1 : 0;
}

// Takes bounds and counts as stored, without checking them against the flags, which are not
// touched here. The maps are dropped because they were built for the former bounds.
void sample::restoreFromRecord(const vstring &text, int first, int last, int gaps, int included,
                               int excluded)
{
    text_ = text;
    first_ = first;
    last_ = last;
    gaps_ = gaps;
    included_ = included;
    excluded_ = excluded;
    releaseObsMaps();
}

bool sample::agreesWithReading(const sample &reading) const
{
    // A condition or exclusions can have removed observations that the date pairs alone would
    // include, so it is enough that each included one is also in the reading. Without them both
    // samples must match exactly.
    if (findIfWord(text_.view()) > 0 || excluded_ > 0) {
        for (int obs = std::max(first_, 0); obs <= std::min(last_, nobs_ - 1); ++obs) {
            if (isIncluded(obs) && !reading.isIncluded(obs))
                return false;
        }
        return true;
    }
    return first_ == reading.first_ && last_ == reading.last_ && gaps_ == reading.gaps_ &&
           included_ == reading.included_ && compare(reading);
}

bool sample::isWholeRangeWithItsText() const
{
    // The cheap comparisons come first, so that the flags are scanned and the text is built only
    // for samples that already look complete.
    if (nobs_ <= 0 || first_ != 0 || last_ != nobs_ - 1 || included_ != nobs_ || gaps_ != 0 ||
        excluded_ != 0)
        return false;
    if (!allFlagsAre(flags(), nobs_, 1))
        return false;
    return text_ == obsText(0) + " " + obsText(nobs_ - 1);
}

// Replaces the text by the reading's while keeping this sample's own condition: own text "1 5 IF
// X>0" and reading text "1 9" give "1 9 IF X>0". Flags and counts are not changed.
void sample::takePairsOf(const sample &reading)
{
    const std::string_view text = text_.view();
    const int at = findIfWord(text);
    vstring newText = reading.text_;
    if (at > 0) {
        const vstring condition = vstring(text.substr(static_cast<std::size_t>(at) + 2)).trimmed();
        if (!condition.isEmpty())
            newText += " IF " + condition;
    }
    text_ = newText;
}

std::int16_t *sample::flags()
{
    return reinterpret_cast<std::int16_t *>(payload());
}

const std::int16_t *sample::flags() const
{
    return reinterpret_cast<const std::int16_t *>(payload());
}

// Clears from observation 0 and not from first_, so flags set before first_ go as well. Only flags
// that were set are counted; first_ itself is left for the caller to move.
int sample::excludeBefore(int obs)
{
    int count = 0;
    for (int at = 0; at < std::min(obs, nobs_); ++at) {
        count += flags()[at] ? 1 : 0;
        flags()[at] = 0;
    }
    return count;
}

int sample::excludeAfter(int obs)
{
    int count = 0;
    // Clamped at 0 because the end passed in can be negative when a lead is longer than the data;
    // all flags are then cleared.
    for (int at = std::max(obs + 1, 0); at < nobs_; ++at) {
        count += flags()[at] ? 1 : 0;
        flags()[at] = 0;
    }
    return count;
}

// The common end of the adjustments: adds to the excluded total, lets countObs narrow the bounds
// and recount, and marks the object modified. The count is passed through so that callers can
// return it directly.
int sample::finishAdjustment(int count)
{
    excluded_ += count;
    countObs();
    touch();
    return count;
}

void sample::touch()
{
    markModified(); // a named sample also marks its workfile
    if (sampleContext().currentSample() == this)
        sampleContext().markWorkfileModified();
}

vstring sample::obsText(int obs) const
{
    return obsToText(obs, 0, 0, dateDisplayOptions().dayFirst ? 1 : 0);
}

// A negative readDayFirst_ means that parseInOrder is not running, and the display option decides.
int sample::readingDayFirst() const
{
    if (readDayFirst_ >= 0)
        return readDayFirst_;
    return dateDisplayOptions().dayFirst ? 1 : 0;
}

int sample::readDateText(const vstring &text) const
{
    vstring copy = text;
    return textToObsWithForm(copy, readingDayFirst(), 0);
}

// ---- Dialog text ---------------------------------------------------------------------------

vstring applyOutputCase(const vstring &text)
{
    const bool lowerCase = textCaseFlags().dialogLowerCase;
    const vstring trimmed = text.trimmedLeft();
    const sample *current = sampleContext().currentSample();
    // A text beginning with a digit is taken for sample dates and gets the separators of the
    // current sample's frequency. Other text, or the absence of a current sample, leads to a plain
    // change of case.
    if (isAsciiDigit(trimmed[0]) && current)
        return sample::formatText(*current, lowerCase ? 1 : 0, &text);
    std::string cased(text.view());
    for (char &c : cased)
        c = lowerCase ? asciiLower(c) : asciiUpper(c);
    return vstring(cased);
}

} // namespace zolvin
