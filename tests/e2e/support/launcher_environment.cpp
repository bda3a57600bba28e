/*
 * Builds the launcher's environment from this process's own: proxy and display-mode variables are
 * dropped, DISPLAY, HOME and the X11 GTK backend are forced, and loopback addresses bypass any
 * proxy.
 */
#include "launcher_environment.h"

namespace e2e {

Environment LauncherEnvironment(const std::string& display, const std::filesystem::path& home,
                                const std::filesystem::path& pathPrefix)
{
    Environment env = CurrentEnvironment();
    for (const char* key : {"LAUNCHER_DISPLAY_MODE", "WAYLAND_DISPLAY", "http_proxy", "https_proxy", "HTTP_PROXY",
                            "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.erase(key);
    env["DISPLAY"] = display;
    env["GDK_BACKEND"] = "x11";
    env["HOME"] = home.string();
    // No accessibility bus here; without this GTK waits for one.
    env["NO_AT_BRIDGE"] = "1";
    env["no_proxy"] = env["NO_PROXY"] = "127.0.0.1,localhost,::1";
    // With prefix "/t/tools" and PATH "/usr/bin" the result is "/t/tools:/usr/bin"; an empty or
    // absent PATH gives just the prefix.
    if (!pathPrefix.empty()) env["PATH"] = pathPrefix.string() + (env["PATH"].empty() ? "" : ":" + env["PATH"]);
    return env;
}

}  // namespace e2e
