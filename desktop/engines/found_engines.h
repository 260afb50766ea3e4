// Engines found in the browsers' and the desktop's own files, read offline
// and never written: what each source offers and what it cannot offer, and
// why. Texts are UTF-8; an address holds {searchTerms} where the phrase goes.
#pragma once

#include <string>
#include <vector>

namespace desktop::engines {

struct found_engine {
    std::string name;
    std::string keyword; // may be empty
    std::string url; // absolute, with the {searchTerms} slot
    std::string icon; // a data: image, or empty
    std::string suggest; // where it suggests phrases (OpenSearch suggestions JSON, {searchTerms}), or empty
};

struct skipped_engine {
    std::string name;
    std::string reason; // in the user's language
};

// One browser profile, one folder of shortcuts, one file.
struct engine_source {
    std::string kind; // "Firefox", "Chromium", "KDE", "OpenSearch", ...: not translated
    std::string title; // the browser and profile as the user knows them
    std::string path; // the profile folder or the file
    std::vector<found_engine> engines;
    std::vector<skipped_engine> skipped;
    std::string problem; // the source as a whole could not be read: why (else empty)
};

// Where the readers look: the home folder and the XDG data folders, so that
// tests (and a user's odd set-up) can point them elsewhere.
struct search_places {
    std::string home;
    std::string config_home; // XDG_CONFIG_HOME
    std::string data_home; // XDG_DATA_HOME
    std::vector<std::string> data_dirs; // XDG_DATA_DIRS
};

// The places of this session (GLib's view of HOME and the XDG variables).
search_places session_places();

// Every Firefox profile (profiles.ini in ~/.mozilla/firefox).
std::vector<engine_source> read_firefox(const search_places& places);
// Every profile of Chromium, Google Chrome, Brave, Vivaldi and Edge.
std::vector<engine_source> read_chromium_family(const search_places& places);
// KDE's web shortcuts, the user's own overriding the system's.
std::vector<engine_source> read_kde_shortcuts(const search_places& places);
// An OpenSearch description document.
engine_source read_opensearch_file(const std::string& path);

// All of the above but the file, in that order.
std::vector<engine_source> read_all(const search_places& places);

} // namespace desktop::engines

namespace desktop::engines {

// A source may have more than one problem (its engines and its bookmarks).
inline void add_problem(engine_source& source, const std::string& problem)
{
    source.problem += source.problem.empty() ? problem : "\n" + problem;
}

} // namespace desktop::engines

namespace desktop::engines {

// Engines still without an icon get one from any browser's store that has
// the site's (KDE's shortcuts and OpenSearch files keep none of their own).
void add_missing_icons(std::vector<engine_source>& sources);

} // namespace desktop::engines
