// forecast_dialog.h: the "Forecast" dialog, which asks for what a FORECAST or FIT command left
// out: the output names, the forecast sample, the method and the outputs.
#pragma once

#include <string>

namespace zolvin {

// The dialog's fields in control-creation order: radio buttons and check boxes 0 or 1, the
// texts as typed (the caller upper-cases and trims them).
struct ForecastDialogRecord {
    int variable = 0;          // radio 661: the variable (probability, expected value)
    int indexOrExpression = 0; // radio 662: the index (option I) or the expression (option D)
    int dynamic = 0;           // radio 653
    int isStatic = 0;          // radio 654
    int structural = 0;        // check 658
    int graph = 0;             // check 655
    int evaluation = 0;        // check 657
    int fillActual = 0;        // check 667
    int adjustStart = 0;       // check 668
    std::string name;          // edit 650
    std::string seName;        // edit 651
    std::string garchName;     // edit 659
    std::string sample;        // edit 652
};

// What the dialog's set-up reads of the forecast, and the forecast's flags its buttons change
// while it is open.
struct ForecastDialogSubject {
    int expressionMode = 0;        // 2: the equation cannot be normalised (no dynamic forecast)
    bool dependentMissing = false; // no actual values to evaluate against
    bool hasArma = false;          // the forecast equation has ARMA terms
    bool laggedDependent = false;  // a lagged dependent variable, or an ARCH equation
    bool arch = false;             // an ARCH equation (the GARCH field)
    bool binaryOrCensored = false; // no forecast S.E.; labels shown whole
    bool *dynamic = nullptr;
    bool *structural = nullptr;
    bool *adjustSample = nullptr;
};

// Runs the dialog on the resource "FORECAST" (variable or index/expression radio buttons) or
// "FORECASTNE" (a static text in their place), labelled with what is forecast and the index or
// expression: 1 for OK with the fields in record, 2 for Cancel.
int runForecastDialog(const std::string &resource, ForecastDialogSubject &subject,
                      const std::string &forecastOf, const std::string &indexLabel,
                      ForecastDialogRecord &record);

// Registers the templates "FORECAST" and "FORECASTNE" with the dialog service.
void registerForecastDialogs();

} // namespace zolvin
