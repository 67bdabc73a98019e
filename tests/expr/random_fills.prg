'! status: 0
' random_fills: a series filled with uniform or normal draws holds the draws the generator hands
' out one observation at a time, in the same order, over a sample with gaps and a condition
' group: expr
' 1. an undated workfile of 5000 observations; K is 0 at observations 1, 4, 7, ...
CREATE U 5000
SERIES K = @MOD(@TREND, 3)
' 2. two stretches, 2-1300 and 2000-4900, less the observations where K is 0: 866 + 1934 = 2800
'    observations, many strips long and cut at every third observation
SMPL 2 1300 2000 4900 IF K > 0
' 3. RND over the sample, then from the same seed RND after LOG(1) (which is 0): a term before
'    the draw that could fail makes that series draw one observation at a time
RNDSEED 11
SERIES U1 = RND
SCALAR NEXTA = RND
RNDSEED 11
SERIES U2 = LOG(1) + RND
SCALAR NEXTB = RND
' 4. the same for NRND
RNDSEED 5
SERIES N1 = NRND
SCALAR NEXTC = NRND
RNDSEED 5
SERIES N2 = LOG(1) + NRND
SCALAR NEXTD = NRND
' 5. every pair agrees at all 2800 observations, and the next draw after each pair agrees
SCALAR OBSU = @OBS(U1)
SCALAR OBSN = @OBS(N1)
= OBSU
= OBSN
SERIES SU = U1 = U2
SERIES SN = N1 = N2
SCALAR SAMEU = @SUM(SU)
SCALAR SAMEN = @SUM(SN)
SCALAR NEXTU = NEXTA = NEXTB
SCALAR NEXTN = NEXTC = NEXTD
= SAMEU
= SAMEN
= NEXTU
= NEXTN
' 6. outside the sample nothing is written
SMPL @ALL
SCALAR ALLU = @OBS(U1)
SCALAR ALLN = @OBS(N2)
= ALLU
= ALLN
