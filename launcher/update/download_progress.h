// The download progress callback the version check hands to the
// live-update module.
#pragma once

// libcurl's progress-function shape: user pointer (ignored), download total,
// downloaded so far, upload total, uploaded so far. Shows whole percents on
// the update panel once the total is known. Non-zero (the module ends the
// download) once the launcher is closing; 0 otherwise.
int OnDownloadProgress(void* user, double dlTotal, double dlNow, double ulTotal, double ulNow);
