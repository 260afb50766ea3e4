// What stands behind a predefined registry root on this platform. The three
// registry calls look up the store installed for the root they are given and
// hand out HKEYs of their own that name a key inside that store.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace win32 {

class registry_store {
public:
    virtual ~registry_store() = default;

    // Opens subkey (backslash-separated levels) below parent; a null parent is
    // the store's root. On success stores a non-null token in *key.
    virtual LSTATUS open_key(void* parent, const std::wstring& subkey, void** key) = 0;

    // RegQueryValueExW's contract for one key: type, data and size are each
    // optional; string data is UTF-16LE bytes.
    virtual LSTATUS query_value(void* key, const std::wstring& name, DWORD* type, BYTE* data, DWORD* size) = 0;

    virtual void close_key(void* key) = 0;
};

// Puts a store behind a predefined root (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// ...); null puts back what the platform has there by default. By default
// HKEY_CLASSES_ROOT is the desktop's file-type associations and the other
// roots are empty.
void install_registry_store(HKEY root, std::shared_ptr<registry_store> store);

// Hears of every key handle the registry calls hand out or take back, and of
// every RegCloseKey on a predefined root, which no store ever sees. It is
// called outside the calls' lock and may be called from any thread.
class registry_observer {
public:
    virtual ~registry_observer() = default;
    virtual void key_opened() = 0;
    virtual void key_closed() = 0;
    virtual void root_closed(HKEY root) = 0;
};

// Puts an observer in place (null: none). The observer must stay alive for
// as long as it is in place.
void observe_registry(registry_observer* observer);

// The read-only view of the desktop's associations (shared-mime-info, desktop
// entries and mimeapps.list through GIO).
std::shared_ptr<registry_store> make_classes_root_store();

} // namespace win32
