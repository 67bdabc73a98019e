// fetch_overwrite.h: the answer state of the overwrite question that objects moving into the
// current workfile from a holding workfile ask when their name is taken.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

// The answers the overwrite question keeps (the OverwriteMergeAll buttons and the starting states).
enum FetchAnswer : int {
    fetchAnswerCancel = 2,         // stops the run
    fetchAnswerOverwrite = 6,      // this object: overwrite
    fetchAnswerAsk = 7,            // ask for each object (the state between runs)
    fetchAnswerMerge = 102,        // this object: merge
    fetchAnswerOverwriteAll = 160, // every object: overwrite, without asking again
    fetchAnswerMergeAll = 161,     // every object: merge, without asking again
    fetchAnswerUpdate = 162,       // UPDATE: replace objects of the same type without asking
};

// The remembered answer; fetchAnswerAsk between runs.
int &fetchAnswerState();

// Whether a fetched object may replace (or merge into) the object of that
// name: answers 160, 161 and 162 say yes without asking; while a program
// runs the answer becomes 160 (yes); otherwise the OverwriteMergeAll question
// "NAME already exists in the workfile." is asked and its button kept. True
// for 6, 160, 102 and 161.
bool confirmOverwriteOnFetch(const vstring &name);

// Whether the remembered answer merges (102, 161) rather than overwrites.
bool fetchAnswerMerges();

} // namespace zolvin
