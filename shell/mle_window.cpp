// mle_window.cpp: the likelihood object's window: Estimate through the maximum-likelihood
// dialog and MergeText.
#include "shell/mle_window.h"

#include "core/app/file_dialog.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "output/text_object.h"
#include "system/logl_object.h"

#include <memory>

namespace zolvin {

namespace {

// "Text-ASCII(*.*)|*.*|Program(*.prg)|*.prg|".
constexpr int mergeFileFilter = 809;

} // namespace

TMLEWindow::TMLEWindow(platform::MdiClient &client, LogL &object) : TNOBWindow(client, object) {}

TMLEWindow::~TMLEWindow() = default;

LogL *TMLEWindow::logl() const
{
    return asLogL(getObject());
}

void TMLEWindow::estimate()
{
    LogL *object = logl();
    if (!object)
        return;
    (void)object->estimateFromDialog();
    if (object->hasEstimates() && !errorPending()) {
        (void)runViewItem(loglViewOutput, 1);
    } else {
        GlobalErrorHolder held;
        (void)runViewItem(loglViewSpecification, 1);
    }
    refreshWorkfileWindows();
}

void TMLEWindow::merge()
{
    LogL *object = logl();
    if (!object || errorPending())
        return;
    const vstring name = chooseFileName(mergeFileFilter, true, nullptr, this, false);
    if (name.isEmpty())
        return;
    auto loaded = std::make_unique<TextObject>(0);
    if (!errorPending() && loaded->loadFile(name))
        object->appendTextShown(loaded.get());
    if (!errorPending()) {
        if (object->syncFromWindow()) {
            object->clearResults();
            (void)runViewItem(loglViewSpecification, 1);
        } else if (!errorPending()) {
            setErrorCode(errSilent);
        }
    }
    refreshWorkfileWindows();
    showPendingError();
}

} // namespace zolvin
