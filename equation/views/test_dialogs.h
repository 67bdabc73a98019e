// test_dialogs.h: the one-line dialogs of the equation's tests and the observation dialog that
// picks the observation at which restrictions on data are evaluated.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

namespace platform {
class Window;
}

// Registers the templates "WALD", "TESTVAR", "RESET" and "SAMPLESINGLEOBS"
// with the dialog service; a second call replaces them with the same.
void registerTestDialogs();

// The observation dialog "SAMPLESINGLEOBS" over the parent (null: the command
// window), its field 202 preset to the date label of the observation of the
// current workfile: 1 for OK with the typed label in label, 2 for Cancel.
int SampleObsDialog(platform::Window *parent, int observation, vstring &label);

// The observation of the current workfile that a date label (or an undated
// observation number) names; -1 with error 39 for a text that names none in
// the workfile's range, -1 with error 20 without a workfile.
int findObservationByLabel(const vstring &label);

// The date label of an observation of the current workfile as output shows
// it; empty without a workfile.
vstring observationLabel(int observation);

} // namespace zolvin
