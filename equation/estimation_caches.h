// estimation_caches.h: `EstimationCaches`, what the estimation engine keeps of one equation
// between estimations, and the store that holds them by the equation's identity.
#pragma once

#include <cstddef>
#include <memory>

namespace zolvin {

class Equation;
struct ArmaWorkArrays;
struct KeptCoefficientList;
struct KeptEstimationSample;
struct KeptListParse;

// The most equations whose caches the store holds; making the caches of one
// more drops those used least recently.
inline constexpr std::size_t estimationCacheLimit = 64;

// What the engine keeps of one equation so that the next estimation of the
// same text need not parse, look up or allocate again: the records of
// estimation_engine.h, each checked against its inputs before any use, and
// the work arrays of the last estimation with ARMA terms. No part of the
// equation's state: the equation neither holds nor sees them, files never
// see them, and a copy of an equation starts without any. Held by the store
// below and, while an estimation runs, by its engine.
struct EstimationCaches {
    EstimationCaches();
    ~EstimationCaches();
    EstimationCaches(const EstimationCaches &) = delete;
    EstimationCaches &operator=(const EstimationCaches &) = delete;

    std::unique_ptr<KeptListParse> parse;              // the last list parse; null: none kept
    std::unique_ptr<KeptEstimationSample> sample;      // the last sample parse; null: none kept
    std::unique_ptr<KeptCoefficientList> coefficients; // the last coefficient list; null: none
    std::shared_ptr<ArmaWorkArrays> armaWork;          // the ARMA work arrays; null: none kept
};

// The caches held for the equation (by its identity, not its name); null
// when none are held.
std::shared_ptr<EstimationCaches> findEstimationCaches(const Equation &equation);
// The caches held for the equation, made when none are (dropping those of
// the equation used least recently when the store is full). A holder of the
// answer keeps it alive after the store drops it.
std::shared_ptr<EstimationCaches> estimationCachesFor(const Equation &equation);
// Drops what the store holds for the equation; an equation that goes calls
// it, so that no later object at the same address finds its caches.
void dropEstimationCaches(const Equation &equation);
// The number of equations whose caches the store holds.
std::size_t estimationCacheCount();

} // namespace zolvin
