// The launch of a desktop entry through GIO, which the file types' launch
// (entry_actions.cpp) shares with the default handler's. Private to
// desktop/launch.
#pragma once

#include "desktop/launch/launch.h"

#include <gio/gio.h>

#include <string>
#include <vector>

namespace desktop::launch {

// The program of app started with url as its one argument, waited for as
// open_uri is; step names the launch in the failure.
failure launch_with_url(GAppInfo* app, const std::string& url, const char* step);
failure launch_with_urls(GAppInfo* app, const std::vector<std::string>& urls, const char* step);

} // namespace desktop::launch
