// Window size and control positions as a skin file of the source tree
// gives them, so tests click where the player sees a control.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace e2e {

struct SkinRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};

class SkinLayout {
public:
    // Reads `file` (for example "launcherSkin.xml") from the skin sources;
    // throws std::runtime_error when it cannot be parsed.
    static SkinLayout Load(const std::string& file);
    static SkinLayout LoadFrom(const std::filesystem::path& path);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // A named control's rectangle relative to the window; nested controls
    // are offset by their containers.
    std::optional<SkinRect> Control(const std::string& name) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::map<std::string, SkinRect> controls_;
};

}  // namespace e2e
