// workfile_limits.h: the size limit that workfiles and their files share.
#pragma once

namespace zolvin {

// Most observations a workfile range may have; a file claiming more is refused.
inline constexpr int maxWorkfileObservations = 4000000;

} // namespace zolvin
