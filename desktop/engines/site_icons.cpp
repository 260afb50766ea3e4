/*
 * Looks up a site's icon in a browser's SQLite icon database and turns image bytes into a PNG data
 * address of fixed size. Each store runs its queries from the most specific to the most general
 * and stops at the first that gives an icon. best_icon picks one image among the rows of a query,
 * and icon_data_uri decodes, scales and encodes it. Icons that arrive as data addresses go through
 * the same conversion, so callers get one format whatever the source. Failures along the way give
 * an empty text, not an error.
 */
#include "desktop/engines/site_icons.h"
#include "desktop/engines/address_template.h"
#include "desktop/engines/snapshot_db.h"
#include "desktop/glib_ptr.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace desktop::engines {
namespace {

// A favicon larger than this is not one.
constexpr std::size_t largest_image = 1u << 20;

// One row's image, still undecoded. The width is what the database states, not measured from the
// bytes.
struct candidate {
    std::string bytes;
    int width = 0;
};

// The size that scales best to icon_pixels: the smallest one at least that
// large, else the largest.
bool better(const candidate& a, const candidate& b)
{
    // With icon_pixels at 32, widths 16, 48 and 64 give 48, the smallest that needs no enlarging;
    // 16 and 24 give 24. Equal widths compare as not better, so the earlier row stays.
    const bool a_big = a.width >= icon_pixels, b_big = b.width >= icon_pixels;
    if (a_big != b_big)
        return a_big;
    return a_big ? a.width < b.width : a.width > b.width;
}

// Rows of (image, width) from a query with its text parameters; the best
// image whose row passes the host test.
std::string best_icon(sqlite3* db, const char* query, const std::vector<std::string>& parameters,
                      const std::string& host)
{
    sqlite3_stmt* statement = nullptr;
    // A query that doesn't fit the database's tables fails here and counts as no icon, so the
    // caller goes on to its next query.
    if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) != SQLITE_OK)
        return "";
    // SQLite numbers parameters from 1, the vector from 0.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        sqlite3_bind_text(statement, static_cast<int>(i + 1), parameters[i].c_str(), -1, SQLITE_TRANSIENT);
    candidate best;
    bool found = false;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // The LIKE only narrows; the host must be the one asked for.
        if (!host.empty() && address_host(column_text(statement, 2)) != host)
            continue;
        const void* blob = sqlite3_column_blob(statement, 0);
        const int size = sqlite3_column_bytes(statement, 0);
        // icon_data_uri would refuse such an image anyway; passing over it here keeps it from
        // beating a smaller one that can be used.
        if (!blob || size <= 0 || static_cast<std::size_t>(size) > largest_image)
            continue;
        candidate next{std::string(static_cast<const char*>(blob), static_cast<std::size_t>(size)),
                       sqlite3_column_int(statement, 1)};
        if (!found || better(next, best)) {
            best = std::move(next);
            found = true;
        }
    }
    sqlite3_finalize(statement);
    return found ? icon_data_uri(best.bytes) : "";
}

// open() has to succeed before find() is called, since find() hands the database on without
// checking it; firefox_icons sees to that.
class firefox_store final : public icon_store {
public:
    explicit firefox_store(const std::string& path) : m_db(path) {}
    bool open() { return m_db.get() && !m_db.columns("moz_icons").empty(); }

    std::string find(const std::string& url, const std::string&) override
    {
        const std::string host = address_host(url);
        if (host.empty())
            return "";
        const std::string like = "%://" + host + "/%";
        // The icons of the site's pages, then the site's root icon.
        std::string icon = best_icon(m_db.get(),
                                     "SELECT i.data, i.width, p.page_url FROM moz_icons i "
                                     "JOIN moz_icons_to_pages ip ON ip.icon_id = i.id "
                                     "JOIN moz_pages_w_icons p ON p.id = ip.page_id WHERE p.page_url LIKE ?1",
                                     {like}, host);
        if (icon.empty())
            icon = best_icon(m_db.get(), "SELECT data, width, icon_url FROM moz_icons WHERE icon_url LIKE ?1", {like},
                             host);
        return icon;
    }

private:
    snapshot_db m_db;
};

// Works like firefox_store, but first tries the icon address the browser gave for the engine.
// chromium_icons calls open() before handing the store out.
class chromium_store final : public icon_store {
public:
    explicit chromium_store(const std::string& path) : m_db(path) {}
    bool open() { return m_db.get() && !m_db.columns("favicon_bitmaps").empty(); }

    std::string find(const std::string& url, const std::string& icon_url) override
    {
        std::string icon;
        // The address is matched exactly, and the empty host turns off best_icon's host test: an
        // icon may be served from another host than the site's.
        if (!icon_url.empty())
            icon = best_icon(m_db.get(),
                             "SELECT b.image_data, b.width, f.url FROM favicon_bitmaps b "
                             "JOIN favicons f ON f.id = b.icon_id WHERE f.url = ?1",
                             {icon_url}, "");
        const std::string host = address_host(url);
        // Without a host there is nothing to search by, so whatever the first query gave, even
        // nothing, is the answer.
        if (!icon.empty() || host.empty())
            return icon;
        const std::string like = "%://" + host + "/%";
        icon = best_icon(m_db.get(),
                         "SELECT b.image_data, b.width, m.page_url FROM favicon_bitmaps b "
                         "JOIN icon_mapping m ON m.icon_id = b.icon_id WHERE m.page_url LIKE ?1",
                         {like}, host);
        if (icon.empty())
            icon = best_icon(m_db.get(),
                             "SELECT b.image_data, b.width, f.url FROM favicon_bitmaps b "
                             "JOIN favicons f ON f.id = b.icon_id WHERE f.url LIKE ?1",
                             {like}, host);
        return icon;
    }

private:
    snapshot_db m_db;
};

// The loader for the image's format, told by its first bytes: guessing
// goes through the MIME database, which a session may not have in its data
// folders.
GdkPixbufLoader* loader_for(const std::string& bytes)
{
    // compare() cuts its range at the end of the bytes, so a very short input simply doesn't
    // match. The ICO mark is built with an explicit length because it contains zero bytes. An SVG
    // may open with an XML declaration or comments, so its tag is looked for in the first 1024
    // bytes.
    const char* type = nullptr;
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0)
        type = "png";
    else if (bytes.compare(0, 4, std::string("\0\0\1\0", 4)) == 0)
        type = "ico";
    else if (bytes.compare(0, 3, "\xff\xd8\xff") == 0)
        type = "jpeg";
    else if (bytes.compare(0, 4, "GIF8") == 0)
        type = "gif";
    else if (bytes.compare(0, 2, "BM") == 0)
        type = "bmp";
    else if (bytes.substr(0, 1024).find("<svg") != std::string::npos)
        type = "svg";
    // Falls back to the guessing loader when the format is unknown or no loader for it is
    // installed.
    GdkPixbufLoader* loader = type ? gdk_pixbuf_loader_new_with_type(type, nullptr) : nullptr;
    return loader ? loader : gdk_pixbuf_loader_new();
}

} // namespace

std::string icon_data_uri(const std::string& image_bytes)
{
    if (image_bytes.empty() || image_bytes.size() > largest_image)
        return "";
    GdkPixbufLoader* loader = loader_for(image_bytes);
    // An SVG is drawn at the size wanted rather than scaled afterwards.
    g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int w, int h, gpointer) {
                         // The signal comes before any pixels are decoded. A 512 by 512 image is
                         // loaded at 128 by 128, four times the final side, which leaves detail
                         // for the last scaling; 128 and below keep their size.
                         if (w > icon_pixels * 4 || h > icon_pixels * 4)
                             gdk_pixbuf_loader_set_size(l, icon_pixels * 4, icon_pixels * 4);
                     }),
                     nullptr);
    GError* error = nullptr;
    const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image_bytes.data()),
                                                 image_bytes.size(), &error);
    // A loader must be closed before it is released, even after a failed write. The error is
    // passed only if the write succeeded, because a GError that is already set must not be set
    // again.
    const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
    if (error)
        g_debug("an icon could not be read: %s", error->message);
    g_clear_error(&error);
    // The image belongs to the loader, so the loader is released only after the scaling.
    GdkPixbuf* image = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    std::string uri;
    if (image && gdk_pixbuf_get_width(image) > 0 && gdk_pixbuf_get_height(image) > 0) {
        // A small icon grows in whole pixels, so that it stays sharp; a large
        // one is averaged down.
        const int side = std::max(gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image));
        const GdkInterpType how = side < icon_pixels ? GDK_INTERP_NEAREST : GDK_INTERP_HYPER;
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(image, icon_pixels, icon_pixels, how);
        gchar* png = nullptr;
        gsize png_size = 0;
        if (scaled && gdk_pixbuf_save_to_buffer(scaled, &png, &png_size, "png", nullptr, nullptr)) {
            const gchar_ptr base64(g_base64_encode(reinterpret_cast<const guchar*>(png), png_size));
            uri = std::string("data:image/png;base64,") + base64.get();
        }
        g_free(png);
        if (scaled)
            g_object_unref(scaled);
    }
    g_object_unref(loader);
    return uri;
}

// Takes both forms of data address. "data:image/png;base64,AAAA" splits at the first comma into
// the head "image/png;base64" and the body "AAAA"; a head without the ";base64" ending means a
// percent-encoded body.
std::string icon_from_data_address(const std::string& address)
{
    if (address.compare(0, 5, "data:") != 0)
        return "";
    const std::size_t comma = address.find(',');
    if (comma == std::string::npos)
        return "";
    const std::string head = address.substr(5, comma - 5);
    const std::string body = address.substr(comma + 1);
    if (head.size() >= 7 && head.compare(head.size() - 7, 7, ";base64") == 0) {
        gsize size = 0;
        const gchar_ptr decoded(reinterpret_cast<gchar*>(g_base64_decode(body.c_str(), &size)));
        // Built with the decoded size, since image bytes may contain zeros.
        return icon_data_uri(std::string(decoded.get(), size));
    }
    // Null when the escapes are malformed or encode a zero byte, so this branch suits text images
    // such as SVG.
    const gchar_ptr plain(g_uri_unescape_string(body.c_str(), nullptr));
    return plain ? icon_data_uri(plain.get()) : "";
}

std::unique_ptr<icon_store> firefox_icons(const std::string& profile_folder)
{
    auto store = std::make_unique<firefox_store>(profile_folder + "/favicons.sqlite");
    return store->open() ? std::move(store) : nullptr;
}

std::unique_ptr<icon_store> chromium_icons(const std::string& profile_folder)
{
    auto store = std::make_unique<chromium_store>(profile_folder + "/Favicons");
    return store->open() ? std::move(store) : nullptr;
}

} // namespace desktop::engines
