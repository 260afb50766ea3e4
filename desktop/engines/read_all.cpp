/*
 * Gathers the sources of all readers into one list and fills in icons from the browsers' stores.
 * The stores are found through the sources themselves, by kind and path, so add_missing_icons can
 * only draw on profiles that are in the list it is given.
 */
#include "desktop/engines/address_template.h"
#include "desktop/engines/found_engines.h"
#include "desktop/engines/site_icons.h"

#include <glib.h>

#include <memory>

namespace desktop::engines {

search_places session_places()
{
    search_places places;
    places.home = g_get_home_dir();
    places.config_home = g_get_user_config_dir();
    places.data_home = g_get_user_data_dir();
    for (const gchar* const* dir = g_get_system_data_dirs(); dir && *dir; ++dir)
        places.data_dirs.push_back(*dir);
    return places;
}

std::vector<engine_source> read_all(const search_places& places)
{
    std::vector<engine_source> sources = read_firefox(places);
    for (engine_source& source : read_chromium_family(places))
        sources.push_back(std::move(source));
    for (engine_source& source : read_kde_shortcuts(places))
        sources.push_back(std::move(source));
    return sources;
}

void add_missing_icons(std::vector<engine_source>& sources)
{
    std::vector<std::unique_ptr<icon_store>> stores;
    bool opened = false;
    for (engine_source& source : sources) {
        for (found_engine& engine : source.engines) {
            if (!engine.icon.empty())
                continue;
            // The stores are opened at the first engine without an icon and kept for the rest of
            // the call; a list with every icon in place opens none.
            if (!opened) {
                for (const engine_source& other : sources) {
                    if (other.kind == "Firefox")
                        stores.push_back(firefox_icons(other.path));
                    else if (other.kind != "KDE" && other.kind != "OpenSearch")
                        stores.push_back(chromium_icons(other.path));
                }
                opened = true;
            }
            // Stores are asked in the order of the sources, and the first non-empty answer ends
            // the search.
            for (const auto& store : stores)
                if (store && (engine.icon = store->find(engine.url, "")) != "")
                    break;
        }
    }
}

} // namespace desktop::engines
