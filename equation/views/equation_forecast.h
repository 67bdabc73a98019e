// equation_forecast.h: FORECAST and FIT, the forecasts of an estimated equation's dependent
// variable with their standard errors, forecast errors and evaluation.
#pragma once

#include "core/text/vstring.h"

#include <span>

namespace zolvin {

class Equation;
class viewObject;

// FORECAST (code 150, dynamic unless the equation has neither lags of its
// dependent variable nor ARMA terms) or FIT (151, static) of an estimated
// equation: arguments "name [sename [garchname]]", options S (ignore ARMA
// terms), E (evaluation table), G (graph), D (forecast the left-side
// expression), I (the index of binary, count and censored models), F=A or
// F=N (outside the forecast: actual values, the default, or NA), over the
// workfile's current sample. Writes the forecast series (its history line
// "eq.forecast(f=actual) name" with Auto Label on), the S.E. series, RESID
// (actual - forecast over the forecast sample, NA elsewhere) and, for ARCH
// equations, the variance forecast. Answers the graph or evaluation table
// asked for (owned by the caller), else null. Errors: 472 ordered models;
// 80 no forecast name; 42 the forecast named as the dependent variable; 6
// ("- ARMA forecast requires data from dependent variable.") a dynamic or
// ARMA forecast of a dependent variable that does not exist; 52 no
// observation left or no value computed; 65 an evaluation error at some
// observation (NA there). The coefficient elements keep their values.
viewObject *runEquationForecast(Equation &equation, int code, std::span<const vstring> options,
                                const vstring &arguments);

} // namespace zolvin
