// The failures a launch, a copy or the autostart entry can meet, as the
// code the caller sees and the text the user reads: where our table has
// words for the code they are shown, and otherwise the system's own, never
// the table's text for a code that only came closest.
#include <windows.h>

#include "platform/win32/system_errors.h"
#include "platform/win32/wide_text.h"
#include "support/system_error.h"
#include "tests/common/param_names.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cerrno>
#include <string>
#include <thread>

namespace {

using win32::failed_call;

// Both table tests check that the shown text is never this sentence. It is close to the stock
// Windows wording for ERROR_GEN_FAILURE, the code that many rows below end in, and a failed launch
// or copy must not read like a hardware fault.
const std::wstring broken_device = L"A device attached to the system is not working.";

// The domain, code and message make up the GError, and call says what was being attempted. The
// call is part of the input because it can change the result: G_IO_ERROR_NOT_SUPPORTED becomes
// ERROR_NO_ASSOCIATION for a launch but ERROR_NOT_SUPPORTED for a file.
struct gerror_case {
    const char* name;
    // Held as a function and called in the test body, so the quark is looked up when the row runs
    // and not while the table is built.
    GQuark (*domain)();
    gint code;
    const char* message;
    failed_call call;
    DWORD expected_code;
    const wchar_t* expected_text; // the table's words, or the system's
};

// G_IO_ERROR and its siblings expand to calls that return a quark, so each is wrapped here to give
// the table a plain function pointer.
GQuark io() { return G_IO_ERROR; }
GQuark dbus() { return G_DBUS_ERROR; }
GQuark spawn() { return G_SPAWN_ERROR; }
GQuark file() { return G_FILE_ERROR; }
// A domain that belongs to neither GLib nor GIO, for the row that must fall through to
// ERROR_GEN_FAILURE and keep its message. GLib stores the pointer it is given here without copying
// the string, so it has to be a literal or something else that lives as long as the process.
GQuark other() { return g_quark_from_static_string("zembra-test-error"); }

// What the user reads for the thread's last error, as the dialog asks for
// it: the code itself and its HRESULT must read the same.
std::wstring shown_text()
{
    // Read before anything else, because a later call may replace the thread's last error. Both
    // lookups below then work from this saved value.
    const DWORD code = GetLastError();
    const std::wstring text = zeph::system_error_text(code);
    // EXPECT and not ASSERT: googletest's fatal assertions return without a value, so they do not
    // compile in a function that returns a string. A mismatch is recorded against the running row
    // and the caller still gets its text.
    EXPECT_EQ(zeph::system_error_text(static_cast<DWORD>(zeph::hresult_from_win32(static_cast<LONG>(code)))), text);
    return text;
}

class SystemErrorOfGError : public testing::TestWithParam<gerror_case> {};

// Takes one row along the whole path: build the GError, translate it, store the result as the
// thread's last error, then read the code and the text back as a caller would. The text is not
// passed along by hand; shown_text finds it from the thread's state alone.
TEST_P(SystemErrorOfGError, GivesTheCodeAndTheTrueText)
{
    const gerror_case& c = GetParam();
    GError* error = g_error_new_literal(c.domain(), c.code, c.message);
    // Goes through win32::set_last_error and not plain SetLastError, since the message has to be
    // stored together with the code. With SetLastError the rows that expect the system's words
    // would lose them.
    win32::set_last_error(win32::error_from_gerror(error, c.call));
    // Freed before the text is read, so the stored words must be a copy. If they still pointed
    // into the GError, shown_text would read freed memory.
    g_error_free(error);
    EXPECT_EQ(GetLastError(), c.expected_code);
    const std::wstring text = shown_text();
    EXPECT_EQ(text, c.expected_text);
    // Not covered by the check above: it also fails when a row itself lists the device sentence as
    // its expected text.
    EXPECT_NE(text, broken_device);
}

// The rows pin the choice between two sources of text. A code with words of its own hides the
// message: "Timeout was reached" gives ERROR_TIMEOUT and reads "The operation did not finish in
// time." Otherwise the message is shown, without its D-Bus prefix:
// "GDBus.Error:org.example.Browser.Error.Busy: The browser is busy" reads "The browser is busy".
// With an empty message, ERROR_GEN_FAILURE falls back to a fixed sentence. A new mapping needs a
// row for each kind of call that treats it differently.
INSTANTIATE_TEST_SUITE_P(Table, SystemErrorOfGError,
    testing::Values(
        // A launch through GIO.
        gerror_case{"no handler for the scheme", io, G_IO_ERROR_NOT_SUPPORTED, "Operation not supported",
                    failed_call::launch, ERROR_NO_ASSOCIATION,
                    L"No application is set up to open this kind of file or address. Choose one in the desktop's "
                    L"settings for default applications."},
        gerror_case{"missing file", io, G_IO_ERROR_NOT_FOUND, "No such file", failed_call::launch,
                    ERROR_FILE_NOT_FOUND, L"The file could not be found."},
        gerror_case{"GIO failed", io, G_IO_ERROR_FAILED, "Failed to find default application for content type",
                    failed_call::launch, ERROR_GEN_FAILURE, L"Failed to find default application for content type"},
        gerror_case{"cancelled by someone else", io, G_IO_ERROR_CANCELLED, "Operation was cancelled",
                    failed_call::launch, ERROR_GEN_FAILURE, L"Operation was cancelled"},
        gerror_case{"bad file name", io, G_IO_ERROR_INVALID_FILENAME, "Invalid filename zembra-x://",
                    failed_call::launch, 161, L"Invalid filename zembra-x://"},
        gerror_case{"timed out", io, G_IO_ERROR_TIMED_OUT, "Timeout was reached", failed_call::launch,
                    ERROR_TIMEOUT, L"The operation did not finish in time."},
        gerror_case{"remote error GIO does not know", io, G_IO_ERROR_DBUS_ERROR,
                    "GDBus.Error:org.example.Browser.Error.Busy: The browser is busy", failed_call::launch,
                    ERROR_GEN_FAILURE, L"The browser is busy"},
        // A handler started over D-Bus.
        gerror_case{"service unknown", dbus, G_DBUS_ERROR_SERVICE_UNKNOWN,
                    "GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: The name org.example.Browser was not "
                    "provided by any .service files",
                    failed_call::launch, ERROR_GEN_FAILURE,
                    L"The name org.example.Browser was not provided by any .service files"},
        gerror_case{"service unknown, already stripped", dbus, G_DBUS_ERROR_SERVICE_UNKNOWN,
                    "The name org.example.Browser is not activatable", failed_call::launch, ERROR_GEN_FAILURE,
                    L"The name org.example.Browser is not activatable"},
        gerror_case{"no reply", dbus, G_DBUS_ERROR_NO_REPLY, "Message recipient disconnected from message bus "
                    "without replying", failed_call::launch, ERROR_TIMEOUT, L"The operation did not finish in time."},
        gerror_case{"spawning the service failed", dbus, G_DBUS_ERROR_SPAWN_EXEC_FAILED,
                    "Failed to execute program org.example.Browser: No such file", failed_call::launch,
                    ERROR_GEN_FAILURE, L"Failed to execute program org.example.Browser: No such file"},
        gerror_case{"bus access denied", dbus, G_DBUS_ERROR_ACCESS_DENIED, "Rejected send message",
                    failed_call::launch, ERROR_ACCESS_DENIED, L"Access was denied."},
        // A program's desktop entry started by GIO.
        gerror_case{"program missing", spawn, G_SPAWN_ERROR_NOENT, "Failed to execute child process “x”",
                    failed_call::launch, ERROR_FILE_NOT_FOUND, L"The file could not be found."},
        gerror_case{"not a program", spawn, G_SPAWN_ERROR_NOEXEC, "Exec format error", failed_call::launch,
                    ERROR_BAD_EXE_FORMAT, L"The file is not a program that can be run here."},
        gerror_case{"arguments too long", spawn, G_SPAWN_ERROR_TOO_BIG, "Argument list too long",
                    failed_call::launch, ERROR_FILENAME_EXCED_RANGE, L"The file name or extension is too long."},
        gerror_case{"spawn failed", spawn, G_SPAWN_ERROR_FAILED, "Failed to fork child process (Resource busy)",
                    failed_call::launch, ERROR_GEN_FAILURE, L"Failed to fork child process (Resource busy)"},
        gerror_case{"no working folder", spawn, G_SPAWN_ERROR_CHDIR, "Failed to change to directory “/gone”",
                    failed_call::launch, ERROR_GEN_FAILURE, L"Failed to change to directory “/gone”"},
        gerror_case{"program busy", spawn, G_SPAWN_ERROR_TXTBUSY, "Text file busy", failed_call::launch, 32,
                    L"Text file busy"},
        // Copying the default page to the user's own.
        gerror_case{"copy onto an existing page", io, G_IO_ERROR_EXISTS, "Target file exists", failed_call::file,
                    ERROR_FILE_EXISTS, L"The file exists."},
        gerror_case{"copy refused", io, G_IO_ERROR_PERMISSION_DENIED, "Permission denied", failed_call::file,
                    ERROR_ACCESS_DENIED, L"Access was denied."},
        gerror_case{"copy to a full disk", io, G_IO_ERROR_NO_SPACE, "No space left on device", failed_call::file,
                    112, L"No space left on device"},
        gerror_case{"copy to a read-only disk", io, G_IO_ERROR_READ_ONLY, "Read-only file system",
                    failed_call::file, ERROR_GEN_FAILURE, L"Read-only file system"},
        gerror_case{"copy without support", io, G_IO_ERROR_NOT_SUPPORTED, "Operation not supported",
                    failed_call::file, ERROR_NOT_SUPPORTED, L"This request is not supported."},
        // Writing the autostart entry.
        gerror_case{"autostart folder gone", file, G_FILE_ERROR_NOENT, "No such file or directory",
                    failed_call::folder, ERROR_PATH_NOT_FOUND, L"The path could not be found."},
        gerror_case{"autostart folder refused", file, G_FILE_ERROR_ACCES, "Permission denied",
                    failed_call::folder, ERROR_ACCESS_DENIED, L"Access was denied."},
        gerror_case{"autostart on a full disk", file, G_FILE_ERROR_NOSPC,
                    "Failed to write file “zembra-background.desktop”: No space left on device",
                    failed_call::folder, 112,
                    L"Failed to write file “zembra-background.desktop”: No space left on device"},
        gerror_case{"autostart failed", file, G_FILE_ERROR_FAILED, "Failed to rename file", failed_call::folder,
                    ERROR_GEN_FAILURE, L"Failed to rename file"},
        // Nobody's domain: still the system's words.
        gerror_case{"another domain", other, 7, "Something else went wrong", failed_call::launch,
                    ERROR_GEN_FAILURE, L"Something else went wrong"},
        gerror_case{"no words at all", io, G_IO_ERROR_FAILED, "", failed_call::launch, ERROR_GEN_FAILURE,
                    L"The operation failed for an unspecified reason."}),
    zembra_test::row_name{});

// Like gerror_case, but an errno carries no message, so there is only the number and the call. The
// call again decides between close codes: ENOENT is ERROR_FILE_NOT_FOUND for a launch and
// ERROR_PATH_NOT_FOUND for a folder.
struct errno_case {
    const char* name;
    int e;
    failed_call call;
    DWORD expected_code;
    const wchar_t* expected_text; // the table's words; null for strerror's
};

// A fixture of its own, because TestWithParam is tied to one row type.
class SystemErrorOfErrno : public testing::TestWithParam<errno_case> {};

// Follows the same path as the GError test. With no message handed in, the words for a code
// outside the table have to be derived from the errno itself.
TEST_P(SystemErrorOfErrno, GivesTheCodeAndTheTrueText)
{
    const errno_case& c = GetParam();
    win32::set_last_error(win32::error_from_errno(c.e, c.call));
    EXPECT_EQ(GetLastError(), c.expected_code);
    const std::wstring text = shown_text();
    // The expected strerror text is fetched at run time, since it differs between C libraries and
    // locales. The null test must come first, because a std::wstring cannot be built from a null
    // pointer.
    EXPECT_EQ(text, c.expected_text ? std::wstring(c.expected_text) : win32::utf8_to_wide(g_strerror(c.e)));
    EXPECT_NE(text, broken_device);
}

// EROFS, EIO and EMFILE all end in ERROR_GEN_FAILURE, yet each must show its own strerror text, so
// the code alone is not enough to find the words. EEXIST appears twice because a folder gives
// ERROR_ALREADY_EXISTS and a file ERROR_FILE_EXISTS, each with different wording.
INSTANTIATE_TEST_SUITE_P(Table, SystemErrorOfErrno,
    testing::Values(
        errno_case{"program missing", ENOENT, failed_call::launch, ERROR_FILE_NOT_FOUND,
                   L"The file could not be found."},
        errno_case{"parent folder missing", ENOENT, failed_call::folder, ERROR_PATH_NOT_FOUND,
                   L"The path could not be found."},
        errno_case{"folder exists", EEXIST, failed_call::folder, ERROR_ALREADY_EXISTS,
                   L"The file cannot be created because it already exists."},
        errno_case{"file exists", EEXIST, failed_call::file, ERROR_FILE_EXISTS, L"The file exists."},
        errno_case{"fork out of processes", EAGAIN, failed_call::launch, ERROR_NOT_ENOUGH_MEMORY,
                   L"There is not enough memory to carry out this operation."},
        errno_case{"URL too long for exec", E2BIG, failed_call::launch, ERROR_FILENAME_EXCED_RANGE,
                   L"The file name or extension is too long."},
        errno_case{"program being written", ETXTBSY, failed_call::launch, 32, nullptr},
        errno_case{"disk full", ENOSPC, failed_call::folder, 112, nullptr},
        errno_case{"read-only folder", EROFS, failed_call::folder, ERROR_GEN_FAILURE, nullptr},
        errno_case{"input/output error", EIO, failed_call::launch, ERROR_GEN_FAILURE, nullptr},
        errno_case{"too many open files", EMFILE, failed_call::launch, ERROR_GEN_FAILURE, nullptr}),
    zembra_test::row_name{});

// The system's words belong to the failure that brought them: the next
// failure, or a call that formats another code, does not get them.
TEST(SystemErrorText, GoesWithItsFailureOnly)
{
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "GIO's own words");
    win32::set_last_error(win32::error_from_gerror(error, failed_call::launch));
    g_error_free(error);
    // Asking about another code gives that code's table text, and must not use up or clear the
    // stored words, which the next two checks still expect.
    EXPECT_EQ(zeph::system_error_text(ERROR_FILE_NOT_FOUND), L"The file could not be found.");
    EXPECT_EQ(zeph::system_error_text(ERROR_GEN_FAILURE), L"GIO's own words");
    // last_error_text gives only the stored words, and an empty string when there are none.
    // system_error_text is the one that chooses between them and the table.
    EXPECT_EQ(win32::last_error_text(ERROR_GEN_FAILURE), L"GIO's own words");

    // The code is the same as before, so comparing codes cannot tell the two failures apart. The
    // plain call itself has to make the old words stale.
    SetLastError(ERROR_GEN_FAILURE); // a later failure of the catch-all kind, without words
    EXPECT_EQ(win32::last_error_text(ERROR_GEN_FAILURE), L"");

    // Each thread keeps its own.
    error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "this thread's words");
    // Stores words again, since the SetLastError above left this thread with none to compare
    // against.
    win32::set_last_error(win32::error_from_gerror(error, failed_call::launch));
    g_error_free(error);
    std::wstring other_thread;
    // The join finishes within the statement, so other_thread outlives the lambda that writes to
    // it and is complete when read. Destroying the temporary thread without joining it would end
    // the process.
    std::thread([&] { other_thread = win32::last_error_text(ERROR_GEN_FAILURE); }).join();
    EXPECT_EQ(other_thread, L"");
    // The other thread's lookup must leave this thread's words in place.
    EXPECT_EQ(zeph::system_error_text(ERROR_GEN_FAILURE), L"this thread's words");
}

} // namespace
