/*
 * Drives windows on one X display for tests. Finding and counting windows and checking whether one
 * is painted use the x_windows.h helpers, polled every 50 ms. Geometry, pointer actions and
 * screenshots run xdotool or import through RunCommand with DISPLAY set to display_. Window ids
 * travel as decimal strings, the form FindWindow returns and xdotool takes. Each command's success
 * is read from its exit code alone.
 */
#include "x_tools.h"

#include "subprocess.h"
#include "x_windows.h"

#include "tests/support/await.h"

#include <sstream>
#include <thread>

namespace e2e {

namespace {

// Bounds each xdotool call; RunCommand kills a command still running at that point.
constexpr auto kCommandTimeout = std::chrono::seconds(5);

Environment DisplayEnvironment(const std::string& display)
{
    // Starts from the full environment, because RunCommand passes the child only what it is given.
    Environment env = CurrentEnvironment();
    env["DISPLAY"] = display;
    return env;
}

}  // namespace

std::optional<std::string> XTools::FindWindow(const std::string& title, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The numeric id becomes the decimal string that the other methods take.
        if (const std::optional<unsigned long> id = FindMappedWindow(display_, title)) return std::to_string(*id);
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool XTools::WaitForWindowCount(std::size_t count, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::size_t onScreen = 0;
        for (const MappedWindow& w : MappedWindows(display_))
            if (w.x + w.width > 0 && w.y + w.height > 0) ++onScreen;
        if (onScreen >= count) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool XTools::WaitUntilPainted(const std::string& windowId, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // stoul throws for an id that is not a number, such as the empty id StartAndWaitForWindow
        // returns when no window appeared.
        if (WindowShowsDetail(display_, std::stoul(windowId))) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::optional<WindowGeometry> XTools::Geometry(const std::string& windowId) const
{
    const CommandResult r =
        RunCommand({"xdotool", "getwindowgeometry", "--shell", windowId}, DisplayEnvironment(display_), kCommandTimeout);
    // A timed-out command has no exit code, and nullopt compares unequal to 0, so it fails here
    // too.
    if (r.exitCode != 0) return std::nullopt;
    WindowGeometry g;
    int found = 0;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        // stoi throws when a value is not a number.
        const int value = std::stoi(line.substr(eq + 1));
        if (key == "X") g.x = value, ++found;
        else if (key == "Y") g.y = value, ++found;
        else if (key == "WIDTH") g.width = value, ++found;
        else if (key == "HEIGHT") g.height = value, ++found;
    }
    // All four keys must appear; other lines of the shell output, such as WINDOW, are ignored.
    if (found != 4) return std::nullopt;
    return g;
}

bool XTools::Click(const std::string& windowId, int x, int y) const
{
    // x and y are relative to the window; the pointer moves there before the left-button click.
    const CommandResult r = RunCommand({"xdotool", "mousemove", "--window", windowId, std::to_string(x),
                                        std::to_string(y), "click", "1"},
                                       DisplayEnvironment(display_), kCommandTimeout);
    return r.exitCode == 0;
}

bool XTools::DoubleClick(const std::string& windowId, int x, int y) const
{
    // Two left clicks 80 ms apart.
    const CommandResult r = RunCommand({"xdotool", "mousemove", "--window", windowId, std::to_string(x),
                                        std::to_string(y), "click", "--repeat", "2", "--delay", "80", "1"},
                                       DisplayEnvironment(display_), kCommandTimeout);
    return r.exitCode == 0;
}

bool XTools::Drag(const std::string& windowId, int x, int y, int dx, int dy) const
{
    // The move is split into two relative steps with pauses, so motion arrives while the button is
    // held. With truncating division, dx 7 gives steps 3 and 4, and dx -7 gives -3 and -4.
    const std::string stepX = std::to_string(dx / 2), stepY = std::to_string(dy / 2);
    const std::string restX = std::to_string(dx - dx / 2), restY = std::to_string(dy - dy / 2);
    // The -- stops negative offsets from being read as options.
    const CommandResult r = RunCommand(
        {"xdotool", "mousemove", "--window", windowId, std::to_string(x), std::to_string(y), "mousedown", "1",
         "sleep", "0.1", "mousemove_relative", "--", stepX, stepY, "sleep", "0.1", "mousemove_relative",
         "--", restX, restY, "sleep", "0.1", "mouseup", "1"},
        DisplayEnvironment(display_), kCommandTimeout);
    return r.exitCode == 0;
}

bool XTools::DragWindow(const std::string& windowId, int x, int y, int dx, int dy) const
{
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return RunCommand(args, DisplayEnvironment(display_), kCommandTimeout).exitCode == 0;
    };
    // The starting position is the reference for detecting that the window has begun to follow.
    const std::optional<WindowGeometry> start = Geometry(windowId);
    if (!start) return false;
    const int stepX = dx / 2, stepY = dy / 2;
    if (!run({"mousemove", "--window", windowId, std::to_string(x), std::to_string(y), "mousedown", "1",
              "mousemove_relative", "--", std::to_string(stepX), std::to_string(stepY)})) {
        return false;
    }
    // The window follows the pointer only once the program has taken the
    // press, which a busy program does late: until the window has moved,
    // the pointer stirs by a pixel and back, so that a motion comes after
    // the press. Where the window ends depends only on the pointer's way
    // from the press, never on the stirring.
    const bool moved = testsupport::Await([&] {
        const std::optional<WindowGeometry> now = Geometry(windowId);
        if (now && (now->x != start->x || now->y != start->y)) return true;
        run({"mousemove_relative", "--", "1", "0", "mousemove_relative", "--", "-1", "0"});
        return false;
    }, std::chrono::seconds(30));
    // The second half of the offset is applied before release, so the pointer ends dx, dy from the
    // press.
    const bool released =
        run({"mousemove_relative", "--", std::to_string(dx - stepX), std::to_string(dy - stepY), "mouseup", "1"});
    // The release is sent even when the window never moved, so the button is not left held, but
    // both steps must succeed.
    return moved && released;
}

bool XTools::Screenshot(const std::filesystem::path& file, const std::string& windowId) const
{
    // The target folder is created first; import picks the image format from the file's extension.
    std::filesystem::create_directories(file.parent_path());
    // An empty id captures the root window, that is, the whole screen.
    const CommandResult r = RunCommand({"import", "-window", windowId.empty() ? "root" : windowId, file.string()},
                                       DisplayEnvironment(display_), std::chrono::seconds(15));
    // The file must also exist, so a zero exit status alone does not count as success.
    return r.exitCode == 0 && std::filesystem::exists(file);
}

}  // namespace e2e
