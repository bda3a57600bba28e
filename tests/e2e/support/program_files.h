// The files a fresh program directory gets besides the launcher and its
// skin archive, and what the loopback web server answers.
#pragma once

#include <filesystem>
#include <string>

namespace e2e {

class LoopbackServer;

// Serves a valid server list and small web pages for the panels.
void ServeDefaultContent(LoopbackServer& web);
// "tn.ini", "version.ini", "resolution.ini", "Do.ini" and "web.ini" with
// every address on the loopback server (the built-in defaults are never
// reached).
void WriteDefaultConfiguration(const std::filesystem::path& programDir, const LoopbackServer& web);
// The "web.ini" text of a default program directory: section "Web" with
// every page on the loopback server. A test that needs more (a window
// title) appends its own section and writes the file again.
std::string DefaultWebIni(const LoopbackServer& web);
// Copies the built launcher and skin archive into `programDir`.
void CopyBuiltLauncher(const std::filesystem::path& programDir);
// Copies every file of the build's program directory (modules, the
// self-update program, the protection files, the game client) into
// `programDir`: a whole installation, replacing files already there.
void CopyBuiltInstallation(const std::filesystem::path& programDir);
// Writes (replaces) a file; throws std::runtime_error on failure.
void WriteTextFile(const std::filesystem::path& path, const std::string& content);

}  // namespace e2e
