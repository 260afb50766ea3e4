// The sites' icons the browsers keep on disk (Firefox's favicons.sqlite,
// Chromium's Favicons), found by an address's host and made into a small
// PNG data: image for the page: 32 pixels square, drawn at 16 so that it
// stays crisp at scale 2. Nothing is fetched from the network.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace desktop::engines {

// The image's side in pixels.
inline constexpr int icon_pixels = 32;

// An image in any format the system can read (PNG, ICO, SVG, ...), as a
// data:image/png;base64 text of icon_pixels square; empty when it cannot
// be read.
std::string icon_data_uri(const std::string& image_bytes);
// The same for an image that is a data: address already; empty otherwise.
std::string icon_from_data_address(const std::string& address);

class icon_store {
public:
    virtual ~icon_store() = default;
    // The icon for an engine with this address (and the icon address its
    // browser gave, if any), as icon_data_uri makes it; empty when none.
    virtual std::string find(const std::string& url, const std::string& icon_url) = 0;
};

// The profile's store; null when it has none that can be read.
std::unique_ptr<icon_store> firefox_icons(const std::string& profile_folder);
std::unique_ptr<icon_store> chromium_icons(const std::string& profile_folder);

} // namespace desktop::engines
