// correlogram_dialogs.h: the correlogram specification dialog (transformation and lags) and the
// lag specification dialog, with the option bytes they read and write back.
#pragma once

#include <string>

namespace zolvin {

class nobject;

// The record of the correlogram specification dialog (template "IdentSpec"):
// one radio flag per transformation (1 = selected) and the lag field.
struct IdentDialogData {
    int level = 0;            // control 685 "&Level"
    int firstDifference = 0;  // control 686 "&1st difference"
    int secondDifference = 0; // control 687 "&2nd difference"
    std::string lags;         // control 701, at most 5 characters
};

// The record of the lag specification dialog (template "LagSpec").
struct LagDialogData {
    std::string lags; // control 340, at most 4 characters
};

// The record as the dialog is filled from the object: the flag of option
// byte 2 / 7 (2 and above: the second difference); option byte 1 in decimal
// when it is 2 or more, else the default lags.
IdentDialogData identDialogData(const nobject &object, int defaultLags);
// Option byte 1 in decimal when it is above 0, else the default lags.
LagDialogData lagDialogData(const nobject &object, int defaultLags);
// What the dialogs write back, whatever ended them: option byte 2 keeps its
// remainder mod 7 and takes 7 x (0 level, else 1 first difference, else 2);
// option byte 1 takes `storedLagCount` of the field.
void storeIdentDialogData(nobject &object, const IdentDialogData &data, int defaultLags);
void storeLagDialogData(nobject &object, const LagDialogData &data, int defaultLags);
// The lag field as stored: read as a decimal integer (leading blanks and a
// sign allowed, reading stops at the first other character, 0 without a
// digit); the default becomes 0, 200 or more 200, a negative count 0.
int storedLagCount(const std::string &field, int defaultLags);

// Run the dialog over the object (default lags from the current workfile
// sample) and write its option bytes back after OK and after Cancel alike.
// Answer 1 for OK, 2 otherwise.
int runIdentDialog(nobject &object);
int runLagDialog(nobject &object);

// Registers both dialogs' templates.
void installCorrelogramDialogs();

} // namespace zolvin
