// Whether a file (the page, say) is still the one read, after what an editor
// or the user does to it, on real files in a temporary folder. A change may come
// within the file system's clock tick of the stamp, where the times can come
// out the same.
#include "desktop/file_stamp.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <string>

namespace {

struct temporary_folder {
    std::string path;
    temporary_folder()
    {
        char* made = g_dir_make_tmp("zembra-page-XXXXXX", nullptr);
        path = made ? made : "";
        g_free(made);
    }
    ~temporary_folder()
    {
        if (GDir* dir = g_dir_open(path.c_str(), 0, nullptr)) {
            while (const char* name = g_dir_read_name(dir))
                g_remove((path + "/" + name).c_str());
            g_dir_close(dir);
        }
        g_rmdir(path.c_str());
    }
};

bool write(const std::string& path, const char* text)
{
    return g_file_set_contents(path.c_str(), text, -1, nullptr);
}

TEST(FileStamp, TellsEveryChangeOfTheFile)
{
    struct row {
        const char* name;
        bool there_before; // the page file exists when it is stamped
        std::function<bool(const std::string& page, const std::string& folder)> change;
        bool changed;
    };
    const row rows[] = {
        {"left as it is", true, [](const std::string&, const std::string&) { return true; }, false},
        {"still not there", false, [](const std::string&, const std::string&) { return true; }, false},
        {"written anew, longer", true,
         [](const std::string& page, const std::string&) { return write(page, "<html>...</html>"); }, true},
        // As an editor that saves by renaming its new file over the old; the
        // times and size may come out the same, the inode does not.
        {"replaced by a file of the same content", true,
         [](const std::string& page, const std::string& folder) {
             const std::string other = folder + "/other.xml";
             return write(other, "<html/>") && g_rename(other.c_str(), page.c_str()) == 0;
         },
         true},
        {"given another modification time only", true,
         [](const std::string& page, const std::string&) {
             const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
             return utimensat(AT_FDCWD, page.c_str(), times, 0) == 0;
         },
         true},
        {"removed", true, [](const std::string& page, const std::string&) { return g_remove(page.c_str()) == 0; },
         true},
        {"made where there was none", false,
         [](const std::string& page, const std::string&) { return write(page, "<html/>"); }, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const temporary_folder folder;
        ASSERT_FALSE(folder.path.empty());
        const std::string page = folder.path + "/Zembra.xml";
        if (r.there_before) {
            ASSERT_TRUE(write(page, "<html/>"));
        }
        const desktop::file_stamp stamped = desktop::stamp_of(page.c_str());
        EXPECT_EQ(stamped.exists, r.there_before);
        ASSERT_TRUE(r.change(page, folder.path));
        EXPECT_EQ(desktop::changed_since(page.c_str(), stamped), r.changed);
    }
}

} // namespace
