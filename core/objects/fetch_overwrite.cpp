// fetch_overwrite.cpp: the overwrite question of fetched objects and its remembered answer.
#include "core/objects/fetch_overwrite.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"

namespace zolvin {

// Keeps the one remembered answer in a function-level static, which confirmOverwriteOnFetch writes
// and fetchAnswerMerges only reads, so the merge test has a meaning once a confirmation has said
// yes.
int &fetchAnswerState()
{
    static int answer = fetchAnswerAsk;
    return answer;
}

bool confirmOverwriteOnFetch(const vstring &name)
{
    int &answer = fetchAnswerState();
    if (answer == fetchAnswerOverwriteAll || answer == fetchAnswerMergeAll ||
        answer == fetchAnswerUpdate)
        return true;
    // The answer is stored as well as returned, so later objects pass the test above.
    if (programState().programRunning) {
        answer = fetchAnswerOverwriteAll;
        return true;
    }
    // Answers 6 and 102 match no test above, so the next object asks again.
    answer =
        showQuestionDialog("OverwriteMergeAll", name + vstring(" already exists in the workfile."));
    return answer == fetchAnswerOverwrite || answer == fetchAnswerOverwriteAll ||
           answer == fetchAnswerMerge || answer == fetchAnswerMergeAll;
}

bool fetchAnswerMerges()
{
    const int answer = fetchAnswerState();
    return answer == fetchAnswerMerge || answer == fetchAnswerMergeAll;
}

} // namespace zolvin
