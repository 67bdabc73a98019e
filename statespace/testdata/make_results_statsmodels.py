"""make_results_statsmodels.py: statsmodels figures of the Nile results at the ML estimates.

Made with Debian's python3-statsmodels 0.13.5; rerun from this folder, after
make_ml_statsmodels.py (it reads nile.csv and ml_statsmodels.csv), with
    /usr/bin/python3 make_results_statsmodels.py
The local level model of make_ml_statsmodels.py at the peer's estimates nile_c1 and nile_c2,
filtered from the same known prior (a0 = 0, P0 = 1e6 max(1, exp(c1), exp(c2)), no burn-in) and
smoothed with smooth(): the one-step prediction of the level for 1970 (predicted_state[0, 99]),
the smoothed level of 1871 (smoothed_state[0, 0]), and the mean and standard deviation
(divisor N - 1) of the data. Writes results_statsmodels.csv (name, value).
"""
import numpy as np
import pandas as pd
from statsmodels.tsa.statespace.mlemodel import MLEModel

ref = dict(pd.read_csv('ml_statsmodels.csv').values)
nile = pd.read_csv('nile.csv')['nile'].to_numpy(dtype=float)
h, q = np.exp(ref['nile_c1']), np.exp(ref['nile_c2'])
mod = MLEModel(nile[:, None], k_states=1, k_posdef=1)
for name, value in [('transition', 1.0), ('design', 1.0), ('selection', 1.0),
                    ('state_cov', q), ('obs_cov', h)]:
    mod.ssm[name] = np.array([[value]])
mod.ssm.initialize_known(np.zeros(1), 1e6 * max(1.0, h, q) * np.ones((1, 1)))
mod.ssm.loglikelihood_burn = 0
res = mod.ssm.smooth()
results = {
    'nile_pred_state_1970': res.predicted_state[0, 99],
    'nile_sm_state_1871': res.smoothed_state[0, 0],
    'nile_meandep': nile.mean(),
    'nile_sddep': nile.std(ddof=1),
}
pd.DataFrame(list(results.items()), columns=['name', 'value']).to_csv(
    'results_statsmodels.csv', index=False, float_format='%.17g')

# The expected output of tests/statespace/results.prg: each scalar as the program shows it
# ("%.12g"), cut where the program's masks cut it (the digits two maximisers of the flat
# likelihood share), with an "x" for the masked rest.
def shown(value, decimals=None):
    text = '%.12g' % value
    if decimals is None:
        return text
    return text[:text.index('.') + 1 + decimals] + 'x'


lines = [
    "'! source: from statsmodels' output, written by "
    "statespace/testdata/make_results_statsmodels.py",
    ' Range:  1871 1970',
    ' Sample: 1871 1970',
    'Scalar  = ' + shown(ref['nile_loglik']),
    'Scalar  = ' + shown(ref['nile_aic']),
    'Scalar  = ' + shown(ref['nile_c2'], 5),
    'Scalar  = ' + shown(results['nile_pred_state_1970'], 4),
    'Scalar  = ' + shown(results['nile_sm_state_1871'], 4),
]
with open('../../tests/statespace/results.out', 'w') as out:
    out.write('\n'.join(lines) + '\n')
