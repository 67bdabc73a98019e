// vec_services.h: the cointegration services a vector error-correction model needs of the
// cointegration layer (its lists, the estimation of its relations, its output section), reached
// through a hook that the cointegration layer installs.
#pragma once

namespace zolvin {

class Table;
class VAR;
class VARhandler;

// What the VEC branch of the estimation and of the output asks of the
// cointegration layer. The default answers error 950 naming the service;
// every operation returns false (or leaves the row) with the error pending
// on failure.
class VecServices {
public:
    virtual ~VecServices() = default;
    // Estimates the cointegrating relations of the handler's VEC with the
    // VAR's cointegration settings into the handler's `relations`, which
    // reach the VAR only with a successful outcome. The specification
    // estimated is the handler's `spec` (not yet the VAR's during a new
    // specification).
    [[nodiscard]] virtual bool estimateVECCointegration(VARhandler &handler);
    // Builds the VEC's dependent list of differences, its levels list and
    // its regressors by the lag pairs and the trend case; sets n and k in
    // the handler and its results and sets up the sample.
    [[nodiscard]] virtual bool buildVECLists(VARhandler &handler);
    // Writes the coefficient section of an estimated VEC with cointegrating
    // relations into the output table from row on, and advances row.
    virtual void writeCointegrationRestrictionSummary(VAR &var, Table &table, int &row);
};

// The installed services (the 950 default until one is installed).
VecServices &vecServices();
// Installs services; null restores the default. The caller keeps them alive.
void installVecServices(VecServices *services);

} // namespace zolvin
