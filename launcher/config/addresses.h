// The service and web addresses of the launcher record, from three layers:
// built-in defaults, "tn.ini" (through SettingsRecord), then "Do.ini" and
// "web.ini". A later layer wins wherever it has the key, even with an
// empty value.
#pragma once

#include "launcher/shared/register_address.h"

#include <wx/string.h>

class LauncherFrameWnd;

// The service addresses from the settings record, the web addresses from
// the built-in defaults.
void ApplyDefaultAddresses(LauncherFrameWnd& launcher);
// Section "Addr" of "Do.ini": server list, version and CDN addresses.
void ReadServiceAddresses(LauncherFrameWnd& launcher);
// Section "Web" of "web.ini": the web pages.
void ReadWebAddresses(LauncherFrameWnd& launcher);

// The customer-service page of this build.
wxString CustomerServiceUrl();
