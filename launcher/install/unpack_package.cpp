/*
 * Builds the archive path from the unpack directory and hands extraction to
 * unpack::ExtractArchive, with a callback that drives the update panel's progress. It then turns
 * the result's refusals and failure into run-log records.
 */
#include "launcher/install/unpack_package.h"

#include "launcher/launcher.h"
#include "launcher/runlog.h"
#include "launcher/ui/update_wnd.h"
#include "launcher/install/zip_extract.h"
#include "platform/os/text_conv.h"

bool UnpackPackage(const wxString& unpackDir, bool isTre)
{
    const wxString archive = unpackDir + (isTre ? wxS(".tre") : wxS(".upd"));
    const unpack::ExtractResult result = unpack::ExtractArchive(
        os::NativePath(archive.ToStdWstring()), os::NativePath(unpackDir.ToStdWstring()),
        [](std::uint64_t done, std::uint64_t total) {
            // The frame is loaded afresh on each call, since OnFinalMessage may clear mainFrame
            // during extraction.
            LauncherFrameWnd* frame = mainFrame.load();
            if (frame && frame->updateWnd)
                frame->updateWnd->SetProgress(static_cast<float>(static_cast<double>(done) / total * 100.0));
        });

    LauncherFrameWnd* frame = mainFrame.load();
    if (frame && frame->runLog) {
        for (const std::string& refused : result.refused)
            RUNLOG_WARNING(LOCATED_TEXT("%s(%d): %s: zip entry refused, %s", archive, wxString::FromUTF8(refused)));
        // A failure before the archive opened gets no record here; only the false return reports
        // it.
        if (result.opened && !result.failure.empty())
            RUNLOG_ERROR(LOCATED_TEXT("%s(%d): %s: zip entry failed, %s", archive, wxString::FromUTF8(result.failure)));
    }
    return result.Succeeded();
}
