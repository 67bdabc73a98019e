// sheet_dialogs.h: the insert/delete-observation dialog of the live spreadsheets, its typed
// record, and the move of the observations it asks for.
#pragma once

#include <string>

namespace zolvin {

class nobject;
class sample;

// The record of the insert/delete dialog (template "InsDel").
struct InsDelDialogData {
    int insert = 1;   // radio 870 "&Insert obs and move subsequent obs down one"
    int remove = 0;   // radio 871 "&Delete obs and move subsequent obs up one"
    std::string text; // edit 872, at most 32 characters: the date of the observation
};

// Runs the insert/delete dialog on the record: 1 for OK, 2 otherwise.
int runInsDelDialog(InsDelDialogData &data);

// Moves the values of every distinct series of the object (the series
// itself, or each series a group's members read, whatever their lags) one
// place: insert puts NA at obs and moves obs .. n - 2 down (the last value is
// lost); delete moves obs + 1 .. n - 1 up and puts NA at n - 1. Each series
// moves once, inside its own observations. An obs outside 0 .. n - 1 does
// nothing (false); the object is marked modified otherwise.
bool insertOrDeleteObservation(nobject &object, int obs, bool insert);

// Registers the dialog's template.
void installSheetDialogs();

} // namespace zolvin
