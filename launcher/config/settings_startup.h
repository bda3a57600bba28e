// Loading the three settings files at start-up.
#pragma once

class LauncherFrameWnd;

// Loads "tn.ini", then prepares and loads "resolution.ini" and
// "version.ini" from the launcher's program directory. Failures are logged
// or shown to the player; start-up always continues.
void LoadSettingsFiles(LauncherFrameWnd& launcher);
