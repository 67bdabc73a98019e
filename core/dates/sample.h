// sample.h: the sample, the set of observations of the workfile range that a computation uses,
// with its text of date pairs and condition, its adjustments and its observation maps.
#pragma once

#include "core/dates/basedate.h"
#include "core/dates/sample_data.h"
#include "core/objects/containers.h"
#include "core/objects/nobject.h"
#include "core/text/command.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace zolvin {

// A sample: one include flag per observation of a range of nobs observations,
// with the text it was set from ("1990:1 1995:4  2000:1 2003:4 IF X>0") and
// the counts of what it includes. The workfile keeps one as its current
// sample (whose date record is the workfile's); named sample objects (type 1)
// keep others; estimators copy one and narrow the copy. The flags live in the
// object's own block as 16-bit words (1 included, 0 excluded); observations
// outside first..last count as excluded. A sample owns its flags, text and
// observation maps and nothing else.
//
// Operations that change a sample mark it modified; a failing parse leaves the
// sample as it was.
class sample : public nobject, public basedate {
public:
    // n observations (n < 0: the current workfile's count) with the given
    // dates (null: the current workfile's, none without a workfile); all
    // included. When memory runs out the sample has 0 observations and error 4
    // is pending.
    sample(int n, const basedate *dates);
    // n observations with frequency and base date from the text
    // (`basedate::setFrequency`; its error stays pending and the frequency
    // stays 50); all included.
    sample(int frequency, vstring &baseText, int n);
    // A copy (`assign`).
    sample(const sample &other);
    sample &operator=(const sample &) = delete;
    ~sample() override;

    // --- Operations of the named object ---
    int typeCode() const override; // 1
    // "@OBS" gives a new scalar object (owned) holding the number of included
    // observations; any other member sets error 105 with the member as subject
    // and the sample's name as detail.
    ObjectRef evaluateDataMember(const vstring &member) override;
    // The one entry "@OBS".
    const KeywordEntry *dataMemberTable() const override;
    // The procedure table: "SET" (code 120); no file extension.
    NobAttr &getAttributes() override;
    // An unnamed copy renamed to newName when one is given; never null.
    nobject *copy(const vstring &newName) override;
    // Takes over frequency, range and flags of the current workfile's sample
    // but keeps its own text; the workfile then calls `refresh`. True (nothing
    // to do) without a current sample.
    bool adaptToNewRange(series *scratch, const sample &oldRange) override;
    // A sample has no views: null.
    viewObject *makeView(int viewCode, int flag) override;
    // Procedure SET (120): runs "SMPL " + arguments with this sample as the
    // context object, so that SMPL changes this sample. No view results.
    viewObject *runCommand(int &code, std::span<const vstring> options,
                           const vstring &arguments) override;
    // Runs "SMPL" alone with this sample as the context; no window results.
    ObjectWindow *show(viewObject *view, int flag) override;

    // --- Whole-sample operations ---
    // Copies the date record (all but its scratch date), nobs, first, last,
    // the counts, the flags (the block resized to the other's nobs when they
    // differ) and the text; releases the observation maps; marks modified.
    // False with error 4 when memory runs out (the sample is then unchanged).
    [[nodiscard]] bool assign(const sample &other);
    // Everything included: first 0, last nobs - 1, gaps and excluded 0, text
    // the first and the last observation of the range (empty for nobs 0).
    void setAll();
    // Nothing included: first = last = obs, counts 0, text the observation twice.
    void setEmptyAt(int obs);
    // from raised to 0 and to lowered to nobs - 1; when to < from then
    // setEmptyAt(to), else exactly from..to included and recount, the text
    // staying as it was (`describe` then reports the endpoints as adjusted).
    void setRange(int from, int to);
    // first raised to 0 and last lowered to nobs - 1; exactly first..last
    // included; recount.
    void setRangeFlags();
    // True when frequency, base date and nobs agree and the flags agree from
    // the smaller first to the larger last.
    bool compare(const sample &other) const;
    // first 0, last nobs - 1, each flag the logical or (`unionOf`) or and
    // (`intersectionOf`) of the listed samples' flags; null entries are
    // skipped; recount. Flags of observations a listed sample does not have
    // count as 0.
    void unionOf(std::span<const sample *const> samples);
    void intersectionOf(std::span<const sample *const> samples);
    // Recount: first moves forward over excluded observations (not past last)
    // and last backward (not before first); included and gaps (included
    // observations that follow an excluded one) counted from first to last.
    void countObs();

    // --- Text ---
    // Sets the sample from a text:
    //   pairs of date words [IF condition] | @ALL [IF condition]
    //   | sample-name [IF condition] | IF [condition]
    // A date word is a date, @FIRST or @LAST, optionally followed by an
    // integer offset, glued or spread over words ("@LAST-5", "1990:1 + 2*4").
    // A text beginning with IF keeps the current pairs and replaces the
    // condition; "IF" alone drops it. With ignoreCondition the condition is
    // dropped. The text becomes the normalized pairs (two blanks between
    // pairs) + " IF " + condition. Errors: 41 empty text; 7 a pair missing its
    // end, not after the previous pair, ending before its start or at or after
    // nobs; 59 in place of 7 when that pair lies outside the range; 39 a bad
    // date; 6 an unknown sample name; the condition's compilation and
    // evaluation errors. After an error the sample keeps its previous text,
    // flags and counts. Nothing while an error is pending.
    [[nodiscard]] bool parse(const vstring &text, int ignoreCondition);
    // `parse` with the dates of weekly and daily data read in the given
    // day/month order (1 day first) in place of the settings'; the text is
    // still written in the settings' order. For a stored text written under
    // the other "DateFormat".
    [[nodiscard]] bool parseInOrder(const vstring &text, int ignoreCondition, int dayFirst);
    // Parses its own text again; used after the workfile range changed. A
    // text the range no longer holds (error 59 of the parse) takes the whole
    // range: true, no error. Any other error (a user break or out of memory
    // while the condition is evaluated) also takes the whole range, stays
    // pending, and the answer is false. Nothing while an error is pending.
    [[nodiscard]] bool refresh();
    // The same with the text given (the workfile sample's text before the
    // range changed); an empty text takes the whole range.
    [[nodiscard]] bool refreshFrom(const vstring &text);
    // Normalizes the text to the included observations: each pair's ends move
    // inward over excluded observations (each step one endpoint adjustment),
    // pairs left empty are dropped, and excluded is lowered by the
    // adjustments (not below 0). With lines (room for 3): line 0 "Sample: "
    // (or "Sample(adjusted): ") + text, line 1 "Included observations: n",
    // line 2 "Excluded observations: n" only when excluded is not 0 (else
    // empty); with adjustments " after adjusting endpoints" follows the last
    // line written. Answers the number of endpoint adjustments.
    int describe(vstring *lines);
    // Display form of a sample text (s's own text when text is null): for
    // quarterly, monthly and semiannual data every character of the date part
    // (before "IF") other than a digit or blank becomes 'Q', 'M' or 'S' when
    // the "Freq in Date Format" option is on, else ':' (words beginning with
    // '@' stay); the condition lower-cased with lowerCase, else upper-cased.
    static vstring formatText(const sample &s, int lowerCase, const vstring *text);
    // The lowest and the highest observation named by the date words of the
    // text before "IF"; low starts at nobs and high at 0. A bad date word sets
    // error 39.
    void textBounds(int &low, int &high) const;
    // The text the sample was set from, normalized.
    const command &text() const { return text_; }

    // --- Adjustments ---
    // Each answers the number of observations newly excluded, adds it to
    // excluded, recounts and marks the sample modified.

    // Excludes what the entries from .. min(to, count - 1) (9999: all) of a
    // list cannot supply: observations past the end of any entry's shift,
    // observations before n - L (n the largest extra lag, L the most negative
    // shift), and every observation where an entry is NA or is NA at an extra
    // lag. The extra lags are the ARMA description's autoregressive lags, or
    // 1 .. lags without one.
    int excludeMissing(const SeriesColumnList &list, const ArmaLags *arma, int lags, int fromEntry,
                       int toEntry);
    // excludeMissing for the one series with extra lags 1 .. lagSpan.
    int excludeMissingOfSeries(std::span<const double> values, int lagSpan);
    // excludeMissing for the expression's list and ARMA description, all entries.
    int excludeMissingForExpression(const EstimationData &expression);
    // The variant of equation estimation (member 0 of the list is the
    // dependent variable): without ARMA terms (or with ignoreArma) and without
    // dynamic, excludeMissing over members 1 .. end, so NA values of the
    // dependent variable stay. Otherwise first is raised past the lags and the
    // members are tested: other series at every observation, the dependent
    // variable and its lags only at the first, the autoregressive lags at
    // every observation (only at the first when dynamic). Error 52, included
    // 0, when nothing remains.
    int excludeMissingForSpecification(const EstimationData &specification, int dynamic,
                                       int ignoreArma);
    // Excludes from the start while first + lag < 0 and from the end while
    // last + lead >= nobs; each step counts, whether or not the flag was
    // already 0. When no observation satisfies both, the sample is left empty.
    int trimForShift(int lag, int lead);
    // With L the list's most negative shift and F its largest lead, excludes
    // from the start while first < -L and from the end while last + F >= nobs;
    // counts only observations that were included.
    int excludeOutsideLagRange(const SeriesColumnList &list);
    // Excludes included observations whose value is a number other than 0 and
    // 1 (NA values stay).
    int excludeNonBinary(std::span<const double> values);
    // Also includes the n observations before each included one (not below
    // 0, lowering first), sets excluded to 0, then runs excludeMissing over
    // the list from fromEntry (or recounts without a list); marks modified.
    void includeLags(int n, const SeriesColumnList *list, int fromEntry);
    // When the sample has gaps: with announce, "Procedure requires continuous
    // Sample - Adjusting" on the status line; first moves to the start of the
    // last unbroken run ending at last (earlier flags cleared); recount. In
    // every case `describe` without lines. Answers whether it moved.
    bool requireContinuous(int announce);
    // Estimation and presample samples for an expression with ARMA terms;
    // null targets are made for the current workfile and belong to the
    // caller. With beforeOnly the presample ends just before this sample.
    void adjustForLags(const EstimationData &expression, sample **estimation, sample **presample,
                       int beforeOnly);
    // Aligns the samples of a dynamic forecast (a forecast, b estimation, c
    // optional, d receives a copy of a). Error 500 when d is null.
    [[nodiscard]] static bool adjustForecastSamples(sample &a, sample &b, sample *c, sample *d,
                                                    int keepEnd);

    // --- Observation access ---
    // Builds includedList (the included observations in order) and
    // positionMap (for first..last each observation's position among the
    // included ones, -1 when excluded); earlier maps are released first.
    // False with error 4 when memory runs out.
    [[nodiscard]] bool buildObsMaps();
    void releaseObsMaps();
    // The k-th included observation (0-based); -1 for k outside 0 .. included - 1.
    int includedObs(int k) const;
    // The position of obs among the included observations; -1 outside
    // first..last or when excluded.
    int positionOfObs(int obs) const;
    // Iteration over the included observations: the first, then each next
    // one up to last, then -1.
    int firstIncluded();
    int nextIncluded();
    // As nextIncluded, answering the position of that observation among the
    // included ones (-1 at the end).
    int nextIncludedIndex();

    // --- State ---
    int nobs() const { return nobs_; }
    int first() const { return first_; }
    int last() const { return last_; }
    int gaps() const { return gaps_; }
    int included() const { return included_; }
    int excluded() const { return excluded_; }
    // Whether the observation's flag is set (false outside 0 .. nobs - 1).
    bool isIncluded(int obs) const;
    // The first included observation of obs .. limit; limit + 1 when none is
    // (observations outside 0 .. nobs - 1 count as excluded).
    int nextIncludedFrom(int obs, int limit) const;
    // The last observation of the run of included observations that starts
    // at obs, at most limit; obs - 1 when obs itself is excluded.
    int includedRunEnd(int obs, int limit) const;
    // The include flags of observations 0 .. nobs - 1 (not 0: included), for
    // loops that read them a block at a time.
    std::span<const std::int16_t> includeFlags() const
    {
        return {flags(), static_cast<std::size_t>(nobs_)};
    }
    // Sets one flag (no recount; observations outside the range are ignored).
    void setFlag(int obs, bool include);
    // setFlag for observations start, start + 1, ... from stored bytes (not 0:
    // included), as a reader takes a run of them; no recount.
    void setFlags(int start, std::span<const std::uint8_t> included);
    // Takes text and counts exactly as a stored sample record gives them,
    // without recounting, parsing or marking anything modified (the workfile
    // reader, which checks them against the range first).
    void restoreFromRecord(const vstring &text, int first, int last, int gaps, int included,
                           int excluded);
    // Whether reading, a copy of this sample that parsed this sample's text
    // without its condition, gives the observations this sample holds: with
    // neither a condition in the text nor observations excluded since it was
    // set, the same first, last, counts and flags; otherwise every included
    // observation is one of reading's (a condition and an adjustment only
    // drop observations from the pairs).
    bool agreesWithReading(const sample &reading) const;
    // Whether the sample is the whole range as setAll leaves it: every flag
    // set, the counts saying so and the text the range's first and last
    // observation. Such a text reads as exactly this sample, so a reader may
    // take it without parsing it again.
    bool isWholeRangeWithItsText() const;
    // The text becomes reading's pairs (a text parsed without its condition)
    // followed by this text's condition, as SMPL writes them; nothing else
    // changes and nothing is marked modified.
    void takePairsOf(const sample &reading);

private:
    std::int16_t *flags();
    const std::int16_t *flags() const;
    // Reads the pairs of the text from the scan; see `parse`.
    [[nodiscard]] bool parsePairs(command &scan, vstring &newText, int ignoreCondition,
                                  std::vector<std::pair<int, int>> &pairs);
    // The sample becomes a named sample object, with the condition in rest
    // (after its IF) applied to the copy. On error the sample is unchanged.
    [[nodiscard]] bool setFromSampleObject(const sample &source, const vstring &rest);
    // Excludes included observations where the condition is NA or 0; the
    // condition text becomes the text as compiled.
    [[nodiscard]] bool applyIf(vstring &condition, bool recount);
    // Reads the next date word, with @FIRST and @LAST replaced.
    vstring nextDateWord(command &scan) const;
    // The observation of a date word with its offset (read on from the scan).
    int dateWordToObs(const vstring &word, command &scan) const;
    // Error 7, or 59 when the pair start..end lies outside the range.
    void raiseRangeError(int start, int end) const;
    // Clears included flags before obs (after obs for excludeAfter), answering how many.
    int excludeBefore(int obs);
    int excludeAfter(int obs);
    // Adds count to excluded, recounts and marks modified; answers count.
    int finishAdjustment(int count);
    // Marks the sample modified and, for the workfile's current sample, the workfile.
    void touch();
    // Text of an observation as sample texts write it.
    vstring obsText(int obs) const;
    // The day/month order date words are read in: readDayFirst_, else the settings'.
    int readingDayFirst() const;
    // The observation of a date text read in that order; error 39 on a bad date.
    int readDateText(const vstring &text) const;

    command text_;                   // the normalized sample text
    std::int32_t first_ = 0;         // first included observation
    std::int32_t last_ = -1;         // last included observation
    std::int32_t nobs_ = 0;          // observations 0 .. nobs - 1; the block holds >= nobs flags
    std::int32_t gaps_ = 0;          // runs of excluded observations between first and last
    std::int32_t included_ = 0;      // included observations
    std::int32_t excluded_ = 0;      // dropped by adjustments since the text was set
    std::int32_t iterIndex_ = -1;    // observation the iteration stands at
    std::int32_t iterPosition_ = -1; // its position among the included ones
    bool iterating_ = false;         // an iteration has started and not ended
    std::int8_t readDayFirst_ = -1;  // day/month order of date words read; -1 the settings'
    std::unique_ptr<Array<int>> includedList_; // included observations in order; null until built
    std::unique_ptr<Array<int>> positionMap_;  // positions for first..last; null until built
};

// A sample text as a dialog shows it: when its first non-blank character is
// not a digit, the text lower-cased when the settings' dialog-case flag is
// set, else upper-cased; otherwise `sample::formatText` with the workfile's
// current sample and that flag.
vstring applyOutputCase(const vstring &text);

} // namespace zolvin
