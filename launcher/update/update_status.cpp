/*
 * Builds the status texts for the update panel; only the not-enough-space text takes values, and
 * it renders both byte counts through install::MegabytesText.
 */
#include "launcher/update/update_status.h"

#include "launcher/install/space_check.h"

namespace update {

wxString NotEnoughSpaceText(const wxString& directory, std::uint64_t needed, std::uint64_t available)
{
    // The arguments follow the order of the %s fields: needed size, then directory, then available
    // size.
    return wxString::Format(wxS("磁盘空间不足：需要 %s，%s 只有 %s 可用，请清理后重启登录器"), install::MegabytesText(needed),
                            directory, install::MegabytesText(available));
}

wxString IncompleteText()
{
    return wxS("游戏文件不完整，更新完成前无法进入游戏，请联网后重启登录器");
}

wxString InstallFailedText() { return wxS("更新安装失败，请重启登录器完成更新，完成前无法进入游戏"); }

wxString CompletingText() { return wxS("正在完成上次中断的更新……"); }

}  // namespace update
